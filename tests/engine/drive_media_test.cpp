#include <filesystem>
#include <set>

#include "engine/backup_run.h"
#include "engine/opened_set.h"
#include "fake_media.h"
#include "media_round_trip.h"
#include "platform/shelf_drive.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

std::string volumeFile(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "pak.%03d", n);
  return name;
}

// With a mount service each disk is inserted unmounted and the program mounts it; without one
// (no system bus) the desktop mounts it and the program reads the mount table again.
class RemovableDriveRoundTrip : public MediaRoundTrip, public ::testing::WithParamInterface<bool> {
 protected:
  bool withService() const { return GetParam(); }
  FakeMedia::Mounting mounting() const {
    return withService() ? FakeMedia::Mounting::Nobody : FakeMedia::Mounting::ByDesktop;
  }
  void useDrive() {
    DriveTable::setCurrent(
        DriveTable({Drive{'c', place.path()}, Drive{'a', media.drive(withService()), 16384, 512}}));
  }
  // Swaps disks as a person does: the old medium out, disk n in; records every mount point.
  Answer swap(int disk) {
    if (withService()) {
      EXPECT_TRUE(media.mountPoint().empty()) << "still mounted at a request";
    }
    media.insert(disk, mounting());
    return Answer::Ok;
  }

  FakeMedia media;
};

TEST_P(RemovableDriveRoundTrip, ThreeDisksAndBackWithTheMountPointChangingAtEverySwap) {
  makeSources({9000, 12000, 7000, 10000});
  media.insert(1, mounting());
  useDrive();
  {
    ScriptedUi ui;
    ui.onDiskRequest([&](int volume, const std::string&) { return swap(volume); });
    backup(ui);
  }
  const std::vector<std::string> points = media.mountPoints();
  const int disks = media.inDrive();
  ASSERT_GE(disks, 3);
  for (int d = 1; d <= disks; ++d) {
    EXPECT_TRUE(fs::exists(media.diskFolder(d) + "/" + volumeFile(d))) << "disk " << d;
  }
  EXPECT_EQ(std::set<std::string>(points.begin(), points.end()).size(), points.size());
  EXPECT_EQ(static_cast<int>(points.size()), disks);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) EXPECT_FALSE(fs::exists(points[i]));
  if (withService()) {
    EXPECT_EQ(media.unmounts(), disks - 1);
  }

  media.eject();
  ScriptedUi ui;
  ui.onDiskRequest([&](int volume, const std::string&) {
    return swap(volume == UiServices::kLastDisk ? disks : volume);
  });
  restoreAndCompare(ui);
  EXPECT_EQ(diskRequests(ui), disks + 1);  // the last disk, then every disk from the first
}

// At the end of a backup the last disk is handed back: unmounted when the program mounted it
// (and the person told), flushed and left mounted when the desktop did; so is every drive on
// Quit.
TEST_P(RemovableDriveRoundTrip, TheLastDiskIsHandedBackAtTheEndOfTheJob) {
  makeSources({9000, 12000});
  media.insert(1, mounting());
  useDrive();
  ScriptedUi ui;
  ui.onDiskRequest([&](int volume, const std::string&) { return swap(volume); });
  std::vector<std::string> items;
  for (const auto& [name, bytes] : sources) {
    std::string dos = "c:\\" + name;
    for (char& c : dos) c = c == '/' ? '\\' : c;
    items.push_back(dos);
  }
  BackupRun run(ui, {.basePath = "a:\\pak.", .driveLetter = 'a', .tree = true});
  const BackupOutcome outcome = run.run(items);
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.mediumOut, withService());
  EXPECT_EQ(media.mountPoint().empty(), withService());
  EXPECT_TRUE(fs::exists(media.diskFolder(media.inDrive()) + "/" + volumeFile(media.inDrive())));

  // Quit: what the program mounted to look at it goes too.
  const int disk = media.inDrive();
  media.eject();
  media.insert(disk, mounting());
  DriveTable::resolve('a', {DiskWanted::kLastDisk, false, {}, true});
  EXPECT_FALSE(media.mountPoint().empty());
  EXPECT_EQ(DriveTable::handBackAll(), withService());
  EXPECT_EQ(media.mountPoint().empty(), withService());
}

INSTANTIATE_TEST_SUITE_P(MountService, RemovableDriveRoundTrip, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "Mounted" : "MountTableOnly");
                         });

TEST_F(MediaRoundTrip, ADriveWithNoMediumAtARequestIsAskedForAgain) {
  FakeMedia media;
  makeSources({9000, 9000});
  media.insert(1, FakeMedia::Mounting::Nobody);
  DriveTable::setCurrent(
      DriveTable({Drive{'c', place.path()}, Drive{'a', media.drive(true), 16384, 512}}));
  ScriptedUi ui;
  ui.expectDisk("Veuillez insérer le disk 2.", Answer::Ok, [&] { media.eject(); });
  ui.expectMessage("Impossible de créer le fichier a:\\pak.002 sur ce disk.");
  ui.expectDisk("Veuillez insérer le disk 2.", Answer::Ok,
                [&] { media.insert(2, FakeMedia::Mounting::Nobody); });
  backup(ui);
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(fs::exists(media.diskFolder(2) + "/pak.002"));
}

// A disk the system cannot mount is named with what to do before it is asked for again, so
// the person changes the disk or stops instead of pressing OK forever.
TEST_F(MediaRoundTrip, ADiskThatCannotBeMountedIsNamedBeforeItIsAskedAgain) {
  FakeMedia media;
  makeSources({9000, 9000});
  media.insert(1, FakeMedia::Mounting::Nobody);
  DriveTable::setCurrent(
      DriveTable({Drive{'c', place.path()}, Drive{'a', media.drive(true), 16384, 512}}));
  ScriptedUi ui;
  ui.expectDisk("Veuillez insérer le disk 2.", Answer::Ok, [&] {
    media.insert(2, FakeMedia::Mounting::Nobody);
    media.refuseMounts("wrong fs type");
  });
  ui.expectMessage("Impossible de créer le fichier a:\\pak.002 sur ce disk.");
  ui.expectMessage(
      "Le disk de /dev/sdb ne peut être monté (wrong fs type) : ce système ne sait pas lire son "
      "système de fichiers. Prenez un disk formaté en FAT ou ext2, ou formatez celui-ci, puis "
      "réessayez.");
  ui.expectDisk("Veuillez insérer le disk 2.", Answer::Ok, [&] { media.refuseMounts(""); });
  backup(ui);
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_TRUE(fs::exists(media.diskFolder(2) + "/pak.002"));
}

// The same at the start of a restore: the last disk cannot be read, and the person is told why
// before being offered to pick a file.
TEST_F(MediaRoundTrip, ALastDiskThatCannotBeMountedIsNamed) {
  FakeMedia media;
  media.insert(1, FakeMedia::Mounting::Nobody);
  media.refuseMounts("unknown filesystem type 'ntfs3'");
  DriveTable::setCurrent(DriveTable({Drive{'a', media.drive(true)}}));
  ScriptedUi ui;
  ui.expectDisk("Veuillez insérer le dernier disk du backup.");
  ui.expectMessage(
      "Le disk de /dev/sdb ne peut être monté (unknown filesystem type 'ntfs3') : ce système ne "
      "sait pas lire son système de fichiers. Prenez un disk formaté en FAT ou ext2, ou "
      "formatez celui-ci, puis réessayez.");
  ui.expectOpenFile(std::nullopt);
  OpenedSet set(ui, 'a');
  EXPECT_FALSE(set.isOpen());
  EXPECT_TRUE(ui.allExpectationsMet());
}

// The default drive without removable media: nothing but OK at every request.
TEST_F(MediaRoundTrip, FiveMegabytesAcrossFloppiesOfTheShelfWithOnlyOkPressed) {
  constexpr std::size_t kMiB = 1 << 20;
  makeSources({kMiB, kMiB, kMiB, kMiB, kMiB});
  TestDirectory home;
  const std::string folder = home.join("shelf");
  DriveTable::setCurrent(
      DriveTable({Drive{'c', place.path()},
                  Drive{'a', std::make_shared<ShelfDrive>(folder, ShelfLayout::FolderPerDisk),
                        1457664, 512}}));
  auto onlyOk = [](int, const std::string&) { return Answer::Ok; };
  {
    ScriptedUi ui;
    ui.onDiskRequest(onlyOk);
    backup(ui);
    EXPECT_EQ(diskRequests(ui), 3);
  }
  for (int d = 1; d <= 4; ++d) {
    const std::string disk = folder + "/disk-00" + std::to_string(d);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(disk)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{volumeFile(d)}) << disk;
  }
  EXPECT_FALSE(fs::exists(folder + "/disk-005"));

  // A program started anew finds the last disk in the drive.
  DriveTable::setCurrent(
      DriveTable({Drive{'c', place.path()},
                  Drive{'a', std::make_shared<ShelfDrive>(folder, ShelfLayout::FolderPerDisk),
                        1457664, 512}}));
  ScriptedUi ui;
  ui.onDiskRequest(onlyOk);
  restoreAndCompare(ui);
  EXPECT_EQ(diskRequests(ui), 5);
}

}  // namespace
}  // namespace pavek::test
