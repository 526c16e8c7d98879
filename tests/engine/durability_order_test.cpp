#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desarchive_fixture.h"
#include "engine/archive.h"
#include "engine/set_journal.h"
#include "platform/drive_table.h"
#include "platform/durability.h"
#include "platform/shelf_drive.h"
#include "platform/unique_fd.h"
#include "test_directory.h"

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

// What the work file holds at one of its syncs: the disk in the drive, the entries and the
// volumes sealed.
struct Seen {
  int disk;
  std::size_t entries;
  std::vector<std::uint16_t> sealed;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  out << "disk " << s.disk << ", " << s.entries << " entries, sealed:";
  for (const auto n : s.sealed) out << " " << n;
  return out;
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

// The work file reaches the medium with each volume, so the entries on the volume are there
// with it at the disk request. A volume's seal (its length and checksum) is written only once the
// volume is on the medium, and reaches the medium with the next volume, or before the backup
// ends when the set is left unfinished: a stop can never leave a seal without its volume.
TEST_F(DurabilityOrder, AVolumesSealIsWrittenOnlyOnceTheVolumeIsOnTheMedium) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "disk 3 refused twice, the set unfinished" : "finished on disk 3");
    shelf = std::make_unique<DiskShelf>('a', 1457664, 512);
    DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, shelf->drive()}));
    ui = ScriptedUi();
    ui.onDiskRequest([this, refused](int volume, const std::string&) {
      if (refused && volume == 3) return Answer::Cancel;
      shelf->insert(volume);
      return Answer::Ok;
    });
    if (refused) {
      ui.expectMessage(
          "Le backup n'est pas terminé : le disk qui devait recevoir son catalogue a été refusé. "
          "Les fichiers déjà écrits pourront être sauvés au prochain démarrage, ou par pavek-cli "
          "recover.");
    }
    place.writeFile("one.bin", pattern(1 << 20, 5));
    place.writeFile("two.bin", pattern(2 << 20, 6));
    std::vector<Seen> seen;
    std::vector<int> volumeSyncs;
    recordSyncs([&](SyncKind kind, const std::string& path) {
      if (kind != SyncKind::FileData) return;
      if (path.ends_with(".catalogue")) {
        const auto set = SetJournal::read(path);
        ASSERT_TRUE(set);
        Seen s{shelf->current(), set->entries.size(), {}};
        for (const auto& [n, seal] : set->sealed) s.sealed.push_back(n);
        seen.push_back(s);
      } else {
        volumeSyncs.push_back(shelf->current());
      }
    });
    {
      Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 2});
      ASSERT_EQ(archive.AddFile("c:\\one.bin"), AddFileResult::Done);
      EXPECT_EQ(archive.AddFile("c:\\two.bin") == AddFileResult::Done, !refused);
      EXPECT_EQ(archive.Finish(), !refused);
    }
    recordSyncs({});
    EXPECT_TRUE(ui.allExpectationsMet());
    // Disk 1 holds one.bin and the start of two.bin, disk 2 more of it, disk 3 its end and the
    // catalogue. The first sync is the work file's making.
    std::vector<Seen> expected{{1, 0, {}}, {1, 1, {}}, {2, 1, {1}}};
    if (refused) {
      // two.bin, cut short, has no entry; the last seal reaches the medium before the end.
      expected.push_back({2, 1, {1, 2}});
      EXPECT_EQ(volumeSyncs, (std::vector<int>{1, 2}));
    } else {
      expected.push_back({3, 2, {1, 2}});
      EXPECT_EQ(volumeSyncs, (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(seen, expected);
  }
}

// A drive that keeps every volume in one folder (its disk changes take nothing out of the
// machine) and tells each sync of the volumes and the work file in order, with the volumes
// the work file calls sealed at its syncs.
class VolumesInOneFolder : public DurabilityOrder {
 protected:
  void SetUp() override {
    DurabilityOrder::SetUp();
    out = place.join("out");
    stays = std::make_shared<ShelfDrive>(out, ShelfLayout::OneFolder);
    ASSERT_TRUE(stays->ok());
    drive = stays->inDrive();
    DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}, Drive('a', stays, 1457664, 512)}));
    ui = ScriptedUi();
    ui.onDiskRequest([](int, const std::string&) { return Answer::Ok; });
    place.writeFile("big.bin", pattern(3 << 20, 5));
    recordSyncs([this](SyncKind kind, const std::string& path) {
      if (path.ends_with(".catalogue")) {
        const auto set = SetJournal::read(path);
        ASSERT_TRUE(set);
        std::string said = "work file, sealed:";
        for (const auto& [n, seal] : set->sealed) said += " " + std::to_string(n);
        told.push_back(said);
      } else if (kind == SyncKind::FileData) {
        told.push_back("data " + fs::path(path).filename().string());
      } else if (path == out || path == drive) {
        told.push_back(path == out ? "folder out" : "folder of the drive");
      }
    });
  }
  void TearDown() override {
    recordSyncs({});
    failSyncs({});
    DriveTable::setCurrent(DriveTable({Drive{'c', place.path()}}));
    stays.reset();
    DurabilityOrder::TearDown();
  }

  std::string out;
  std::string drive;
  std::shared_ptr<ShelfDrive> stays;
  std::vector<std::string> told;
};

// What the work file called sealed at the sync made with volume n's, and the folder synced
// with it: each round is told as one, rounds in any order.
struct RoundSeen {
  std::string folder;
  std::set<int> sealed;
};

std::optional<RoundSeen> roundOf(const std::vector<std::string>& told, int n) {
  const std::string data = "data pak.00" + std::to_string(n);
  const auto at = std::find(told.begin(), told.end(), data);
  if (at == told.end() || std::count(told.begin(), told.end(), data) != 1 || told.end() - at < 3 ||
      !at[2].starts_with("work file, sealed:")) {
    return std::nullopt;
  }
  RoundSeen seen{at[1], {}};
  std::istringstream seals(at[2].substr(std::string("work file, sealed:").size()));
  for (int v; seals >> v;) seen.sealed.insert(v);
  return seen;
}

// A volume's syncs are made while the next ones are written, once its disk was changed: its
// data and the folder it stays in, with the work file, once each. Its seal is written only once
// they answered, so the work file never calls it sealed at its own round; the seal of every
// volume two before is there. The last volume is waited for before the set ends.
TEST_F(VolumesInOneFolder, EachVolumeIsSyncedWhereItStaysAndSealedOnlyAfter) {
  place.writeFile("big.bin", pattern(5 << 20, 5));
  {
    Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1});
    ASSERT_EQ(archive.AddFile("c:\\big.bin"), AddFileResult::Done);
    EXPECT_TRUE(archive.Finish());
  }
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), "work file, sealed:");  // made
  EXPECT_EQ(told.size(), 1u + 4 * 3);
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("volume " + std::to_string(n));
    const auto seen = roundOf(told, n);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->folder, n < 4 ? "folder out" : "folder of the drive");
    for (const int v : seen->sealed) EXPECT_LT(v, n);
    for (int v = 1; v <= n - 2; ++v) EXPECT_TRUE(seen->sealed.contains(v)) << v;
  }
  EXPECT_EQ(roundOf(told, 4)->sealed, (std::set<int>{1, 2, 3}));
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(fs::exists(out + "/pak.003"));
}

// A volume whose data does not reach the medium is told as a volume's end tells it, before the
// next disk is asked for once it is known, and the work file never calls it sealed; from then
// on every volume is waited for at its end.
TEST_F(VolumesInOneFolder, AVolumeThatFailsToReachTheMediumIsToldAndNeverSealed) {
  place.writeFile("big.bin", pattern(8 << 20, 5));
  failSyncs([](SyncKind kind, const std::string& path) {
    return kind == SyncKind::FileData && path.ends_with("pak.002");
  });
  ui.expectMessage("Erreur d'écriture sur le disk.");
  ui.expectMessage("Erreur d'écriture sur le disk 5.");
  bool finished = false;
  {
    Archive archive(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .fileCount = 1});
    EXPECT_EQ(archive.AddFile("c:\\big.bin"), AddFileResult::Done);
    finished = archive.Finish();
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(ui.allExpectationsMet());
  // Told at the end of volume 4, before disk 5 is asked for; the stored form being written,
  // which has bytes on volume 2, is written again from the disk after the next, as at a
  // volume's end.
  const auto& prompts = ui.prompts();
  const auto told2 = std::find_if(prompts.begin(), prompts.end(), [](const Prompt& p) {
    return p.text == "Erreur d'écriture sur le disk.";
  });
  const auto disk5 = std::find_if(prompts.begin(), prompts.end(), [](const Prompt& p) {
    return p.kind == Prompt::Kind::Disk && p.volume == 5;
  });
  EXPECT_LT(told2, disk5);
  ASSERT_FALSE(ui.notices().empty());
  EXPECT_EQ(ui.notices().front().notice.kind, NoticeKind::VolumeWriteFailed);
  EXPECT_EQ(ui.notices().front().notice.volume, 2);
  for (const auto& t : told) {
    if (t.starts_with("work file")) {
      EXPECT_EQ((t + " ").find(" 2 "), std::string::npos) << t;
    }
  }
  // From then on each volume is waited for before its disk is changed.
  for (const int n : {4, 5, 6}) {
    const auto seen = roundOf(told, n);
    ASSERT_TRUE(seen) << n;
    EXPECT_EQ(seen->folder, "folder of the drive") << n;
  }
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

// Syncs made together are each made and answered in the order given, and told to a recorder in
// that order; one that fails (a refusing medium, a descriptor of no file) fails alone.
// Counted, every one answers success.
TEST(DurabilitySeam, SyncsMadeTogetherAreAnsweredAndToldInTheOrderGiven) {
  const TestDirectory dir;
  const std::string a = dir.writeFile("a", "first");
  const std::string b = dir.writeFile("b", "second");
  const UniqueFd fa(::open(a.c_str(), O_RDWR | O_CLOEXEC));
  const UniqueFd fb(::open(b.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(fa && fb);
  const std::vector<SyncJob> jobs{
      {SyncKind::FileData, fa.get(), a}, directorySyncOf(a), {SyncKind::FileData, fb.get(), b}};
  EXPECT_EQ(jobs[1].path, dir.path());
  std::vector<std::string> told;
  recordSyncs([&](SyncKind, const std::string& path) { told.push_back(path); });
  EXPECT_EQ(syncTogether(jobs), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(told, (std::vector<std::string>{a, dir.path(), b}));

  told.clear();
  failSyncs([&](SyncKind, const std::string& path) { return path == a; });
  EXPECT_EQ(syncTogether(jobs), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(told, (std::vector<std::string>{dir.path(), b})) << "a refused sync is not made";
  failSyncs({});
  recordSyncs({});

  std::vector<SyncJob> noFile = jobs;
  noFile[2].fd = -1;
  countSyncsOnly(false);
  EXPECT_EQ(syncTogether(noFile), (std::vector<bool>{true, true, false}));
  countSyncsOnly(true);
  const std::uint64_t before = syncsCounted();
  EXPECT_EQ(syncTogether(noFile), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(syncsCounted(), before + 3);
  const char* mode = std::getenv("PAVEK_TEST_SYNCS");
  countSyncsOnly(mode != nullptr && std::string(mode) == "count");
}

// The work file's sync job covers the records put before it was given, not those put while
// it is made (the next volume's, as its syncs run in the background): they wait for a sync of
// their own, which the end of an unfinished set makes.
TEST(WorkFileSync, ARecordPutWhileItsSyncIsMadeWaitsForTheNext) {
  SetJournal journal;
  ASSERT_TRUE(journal.begin("a:\\pak.", 0x1234, ""));
  journal.volumeCreated(1, "/somewhere/pak.001");
  EXPECT_TRUE(journal.unsynced());
  ASSERT_TRUE(journal.syncJob());
  journal.volumeCreated(2, "/somewhere/pak.002");
  journal.synced(true);
  EXPECT_TRUE(journal.unsynced());
  ASSERT_TRUE(journal.syncJob());
  journal.synced(true);
  EXPECT_FALSE(journal.unsynced());
  // Two jobs under way at once, answered the older first: each covers only its own reach.
  journal.volumeCreated(3, "/somewhere/pak.003");
  ASSERT_TRUE(journal.syncJob());
  const std::uint64_t first = journal.jobReach();
  journal.volumeCreated(4, "/somewhere/pak.004");
  ASSERT_TRUE(journal.syncJob());
  const std::uint64_t second = journal.jobReach();
  journal.volumeCreated(5, "/somewhere/pak.005");
  journal.synced(true, first);
  EXPECT_TRUE(journal.unsynced());
  journal.synced(true, second);
  EXPECT_TRUE(journal.unsynced());
  ASSERT_TRUE(journal.syncJob());
  journal.synced(true);
  EXPECT_FALSE(journal.unsynced());
  journal.finished();
}

}  // namespace
}  // namespace pavek::test
