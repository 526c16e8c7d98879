#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desarchive_fixture.h"
#include "engine/archive.h"
#include "platform/durability.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

struct Sync {
  SyncKind kind;
  std::string path;
  int disk;  // the disk in the drive when it was made
  bool operator==(const Sync&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sync& s) {
  const char* kind = s.kind == SyncKind::FileData    ? "data"
                     : s.kind == SyncKind::Directory ? "directory"
                                                     : "file system";
  return out << kind << " " << s.path << " (disk " << s.disk << ")";
}

// Records every real flush to the medium while the test runs.
class DurabilityOrder : public DesarchiveFixture {
 protected:
  void SetUp() override {
    DesarchiveFixture::SetUp();
    recordSyncs([this](SyncKind kind, const std::string& path) {
      made.push_back({kind, path, shelf ? shelf->current() : 0});
    });
  }
  void TearDown() override {
    recordSyncs({});
    DesarchiveFixture::TearDown();
  }

  std::vector<Sync> madeUnder(const std::string& folder) const {
    std::vector<Sync> out;
    for (const auto& s : made) {
      if (s.path.rfind(folder, 0) == 0) out.push_back(s);
    }
    return out;
  }

  std::vector<Sync> made;
};

// Each volume's data, then its directory, reach the medium while its disk is still in the
// drive: once each, and nothing else on the disks.
TEST_F(DurabilityOrder, EachVolumeThenItsDirectoryBeforeTheNextDisk) {
  shelf = std::make_unique<DiskShelf>('a', 1457664, 512);
  DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
  shelf->attach(ui);
  place.writeFile("big.bin", pattern(3 << 20, 5));
  {
    Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1});
    ASSERT_EQ(archive.AddFile("c:\\big.bin"), AddFileResult::Done);
  }
  ASSERT_EQ(shelf->highest(), 3);
  const std::string root = shelf->driveRoot();
  std::vector<Sync> expected;
  for (int disk = 1; disk <= 3; ++disk) {
    expected.push_back({SyncKind::FileData, root + "/pak.00" + std::to_string(disk), disk});
    expected.push_back({SyncKind::Directory, root, disk});
  }
  EXPECT_EQ(madeUnder(root), expected);
  // The work file of the backup: its data once per volume, besides its name when made.
  const std::vector<Sync> journal = madeUnder(ownStateHome());
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const Sync& s) { return s.kind == SyncKind::FileData; }),
            1 + 3);
}

// A restored file that replaces one is on the medium before it takes the place, and its
// directory after; a file that replaces nothing waits for no medium.
TEST_F(DurabilityOrder, ARestoredFileThatReplacesOneThenItsDirectory) {
  place.writeFile("one.txt", "the new text");
  place.writeFile("two.txt", "another");
  {
    ScriptedUi writerUi;
    shelf->attach(writerUi);
    Archive archive(writerUi, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2});
    ASSERT_EQ(archive.AddFile("c:\\one.txt"), AddFileResult::Done);
    ASSERT_EQ(archive.AddFile("c:\\two.txt"), AddFileResult::Done);
  }
  shelf->attach(ui);
  place.writeFile("dest/one.txt", "the former text");
  Desarchive reader(ui, 'a');
  ASSERT_EQ(reader.refused, 0);
  const auto entries = readAll(reader);
  ASSERT_EQ(entries.size(), 2u);
  made.clear();
  reader.ShowProgress();
  for (const auto& e : entries) EXPECT_EQ(extract(reader, e, 0), ExtractResult::Done);
  reader.HideProgress();
  EXPECT_EQ(restored("one.txt"), bytesOf("the new text"));
  EXPECT_EQ(restored("two.txt"), bytesOf("another"));
  const std::vector<Sync> expected{{SyncKind::FileData, destPath("one.txt"), 1},
                                   {SyncKind::Directory, place.join("dest"), 1}};
  EXPECT_EQ(madeUnder(place.join("dest")), expected);
}

// Counted, a sync answers success without being made (a real one of no file would fail).
TEST(DurabilitySeam, ACountedSyncIsNotMadeAndAnswersSuccess) {
  countSyncsOnly(true);
  const std::uint64_t before = syncsCounted();
  EXPECT_TRUE(syncFileData(-1, "no file"));
  EXPECT_TRUE(syncDirectory("/no/such/folder"));
  EXPECT_EQ(syncsCounted(), before + 2);
  countSyncsOnly(false);
  EXPECT_FALSE(syncFileData(-1, "no file"));
  EXPECT_EQ(syncsCounted(), before + 3);
  const char* mode = std::getenv("PAVEK_TEST_SYNCS");
  countSyncsOnly(mode != nullptr && std::string(mode) == "count");
}

}  // namespace
}  // namespace pavek::test
