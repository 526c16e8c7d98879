/*
 * Runs whole backups onto small simulated disks and checks where the bytes end up when a set needs
 * several disks or a disk cannot take its volume. Three tests feed the same contents, in the same
 * order, to a SetModel and compare its volumes with those on the shelf; the two quick-clear tests
 * look at file names and sizes instead. The model needs the set's identifier, so that is taken
 * while the Archive lives, and the volumes are read only after the Archive's scope has closed.
 */
#include <sys/stat.h>

#include <filesystem>

#include "archive_fixture.h"
#include "engine/archive.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

using ArchiveSpanning = ArchiveFixture;

// 4096-byte disks in 512-byte clusters hold 3584 bytes after the identifier: a.bin and b.bin
// fill disk 1 to 3502 bytes, c.bin's first block does not fit, the catalogue's neither, and
// the end record goes alone onto disk 3.
struct ThreeDisks {
  // Behind the 2-byte identifier a.bin takes offsets 2 to 1001 and b.bin 1002 to 3501, so changing
  // a size here moves the places spelled out in the tests below.
  Bytes a = pattern(1000, 1);
  Bytes b = pattern(2500, 2);
  Bytes c = pattern(3500, 3);
};

TEST_F(ArchiveSpanning, RawSetOverThreeDisksIsLaidOutBlockByBlock) {
  useDisks(4096, 512);
  ThreeDisks d;
  const auto pa = file("a.bin", d.a), pb = file("b.bin", d.b), pc = file("c.bin", d.c);
  std::uint16_t id = 0;
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 3, .checksums = false});
    id = archive.setIdentifier();
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pc), AddFileResult::Done);
  }
  // The model is filled in AddFile order because each place follows from the lengths before it: 2
  // + 1000 = 1002, then 1002 + 2500 = 3502.
  SetModel model(4096, 512, id);
  const Where wa = model.add(d.a, 0), wb = model.add(d.b, 0), wc = model.add(d.c, 0);
  EXPECT_EQ(wa, (Where{1, 2, 1000, 0}));
  EXPECT_EQ(wb, (Where{1, 1002, 2500, 0}));
  EXPECT_EQ(wc, (Where{1, 3502, 3500, 0}));  // names the end of volume 1
  Bytes catalogue = entryBytes("a.bin", wa, status(pa));
  for (const Bytes& e :
       {entryBytes("b.bin", wb, status(pb)), entryBytes("c.bin", wc, status(pc))}) {
    catalogue.insert(catalogue.end(), e.begin(), e.end());
  }
  const Where wcat = model.add(catalogue, 0);
  // Offset 3502 on volume 2 is the 2-byte identifier plus the 3500 bytes of c.bin, and 144 is the
  // length of the three entries together.
  EXPECT_EQ(wcat, (Where{2, 3502, 144, 0}));
  model.end({}, wcat, Bytes(30, 0), 3);

  auto actual = volumes();
  ASSERT_EQ(model.volumes.size(), 3u);
  EXPECT_EQ(model.volumes[2].size(), 2u + 53);  // identifier and end record only
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
  EXPECT_EQ(diskRequests(), (std::vector<std::string>{"Veuillez insérer le disk 2.",
                                                      "Veuillez insérer le disk 3."}));
  for (int disk = 1; disk <= 3; ++disk) {
    EXPECT_EQ(shelf->fileNames(disk).size(), 1u) << disk;
  }
}

TEST_F(ArchiveSpanning, A360KDiskNeverReceivesMoreThanItHolds) {
  // 354 clusters of 1024 bytes, so the disk ends on a cluster boundary.
  constexpr std::uint64_t k360 = 362496;
  useDisks(k360, 1024);
  std::vector<Bytes> contents;
  std::vector<std::string> paths;
  // The seven sizes run from 150000 to 151998 bytes and add up to 1056993, more than two disks of
  // 362496 can take, hence the three volumes expected at the end.
  for (int i = 0; i < 7; ++i) {
    contents.push_back(pattern(150000 + 333 * i, 10 + i));
    paths.push_back(file("f" + std::to_string(i) + ".dat", contents.back()));
  }
  std::uint16_t id = 0;
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 7, .checksums = false});
    id = archive.setIdentifier();
    for (const auto& p : paths) EXPECT_EQ(archive.AddFile(p), AddFileResult::Done);
  }
  SetModel model(k360, 1024, id);
  Bytes catalogue;
  for (int i = 0; i < 7; ++i) {
    const Where w = model.add(contents[i], 0);
    const Bytes e = entryBytes("f" + std::to_string(i) + ".dat", w, status(paths[i]));
    catalogue.insert(catalogue.end(), e.begin(), e.end());
  }
  model.end({}, model.add(catalogue, 0), Bytes(30, 0), 7);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
  EXPECT_GE(actual.size(), 3u);
  // A file takes up whole clusters, so its size is rounded up before it is held against the disk:
  // 150000 bytes would count as 147 clusters, or 150528 bytes.
  for (const auto& v : actual) EXPECT_LE((v.size() + 1023) / 1024 * 1024, k360);
}

TEST_F(ArchiveSpanning, QuickClearEmptiesEveryDiskIncludingTheEndRecordDisk) {
  useDisks(4096, 512);
  ThreeDisks d;
  const auto pa = file("a.bin", d.a), pb = file("b.bin", d.b), pc = file("c.bin", d.c);
  // Disk 3 is filled too, although it gets only the end record. The old files include a read-only
  // one and one two folders down, so clearing meets both.
  for (int disk = 1; disk <= 3; ++disk) {
    shelf->writeFile(disk, "old.txt", Bytes(300, 'x'));
    shelf->writeFile(disk, "sub/deeper/inner.txt", Bytes(10, 'y'));
    ::chmod((shelf->diskFolder(disk) + "/old.txt").c_str(), 0444);
  }
  {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = 3,
                         .quickClear = true,
                         .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pc), AddFileResult::Done);
  }
  ASSERT_EQ(shelf->highest(), 3);
  EXPECT_EQ(shelf->fileNames(1), std::vector<std::string>{"pak.001"});
  EXPECT_EQ(shelf->fileNames(2), std::vector<std::string>{"pak.002"});
  EXPECT_EQ(shelf->fileNames(3), std::vector<std::string>{"pak.003"});
  EXPECT_EQ(volumes()[2].size(), 55u);
}

TEST_F(ArchiveSpanning, QuickClearKeepsEarlierVolumesOfTheSameSet) {
  // The request for disk 2 is answered without changing the disk: clearing must not take
  // volume 1 away. The disk is still full, so disk 2 is asked for again.
  useDisks(4096, 512);
  ThreeDisks d;
  const auto pa = file("a.bin", d.a), pb = file("b.bin", d.b), pc = file("c.bin", d.c);
  ui.expectDisk("Veuillez insérer le disk 2.");
  {
    Archive archive(ui, {.basePath = "a:\\pak.",
                         .driveLetter = 'a',
                         .fileCount = 3,
                         .quickClear = true,
                         .checksums = false});
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pb), AddFileResult::Done);
    EXPECT_EQ(archive.AddFile(pc), AddFileResult::Done);
  }
  ASSERT_EQ(shelf->fileNames(1).size(), 2u);  // pak.001 and the useless pak.002 beside it
  EXPECT_EQ(shelf->fileNames(1)[0], "pak.001");
  const Bytes first = shelf->readFile(1, "pak.001");
  // 2 + 1000 + 2500: volume 1 is as long as when the disk is changed at the first request.
  EXPECT_EQ(first.size(), 3502u);
  EXPECT_TRUE(std::equal(d.a.begin(), d.a.end(), first.begin() + 2));
  EXPECT_EQ(diskRequests(),
            (std::vector<std::string>{"Veuillez insérer le disk 2.", "Veuillez insérer le disk 2.",
                                      "Veuillez insérer le disk 3."}));
}

TEST_F(ArchiveSpanning, AVolumeThatCannotBeCreatedIsReportedAndAnotherDiskAskedFor) {
  useDisks(1 << 20);
  const auto pa = file("a.bin", pattern(3000, 4));
  // A directory in the way of the volume file, as on a disk that cannot take it.
  fs::create_directories(shelf->driveRoot() + "/pak.001");
  ui.expectMessage("Impossible de créer le fichier a:\\pak.001 sur ce disk.");
  // The directory is removed while the request is being answered, so the second try at volume 1
  // can succeed; otherwise it would still block the name.
  ui.expectDisk("Veuillez insérer le disk 1.", Answer::Ok,
                [&] { fs::remove(shelf->driveRoot() + "/pak.001"); });
  std::uint16_t id = 0;
  {
    Archive archive(
        ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1, .checksums = false});
    id = archive.setIdentifier();
    EXPECT_EQ(archive.AddFile(pa), AddFileResult::Done);
  }
  SetModel model(1 << 20, 512, id);
  // The failed try leaves no trace in the layout: a.bin is still on volume 1, right behind the
  // identifier.
  const Where w = model.add(pattern(3000, 4), 0);
  EXPECT_EQ(w, (Where{1, 2, 3000, 0}));
  model.end({}, model.add(entryBytes("a.bin", w, status(pa)), 0), Bytes(30, 0), 1);
  auto actual = volumes();
  adoptEndStatus(model.volumes, actual, 0);
  expectVolumes(actual, model.volumes);
}

}  // namespace
}  // namespace pavek::test
