#include "platform/shelf_drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;

DiskWanted fresh(int volume) {
  return {volume, true, {}, true};
}
DiskWanted reading(int volume, std::string file) {
  return {volume, false, std::move(file), true};
}

void put(const std::string& folder, const std::string& name) {
  std::ofstream(folder + "/" + name) << "x";
}

std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ShelfDrive, EveryNewVolumeGetsAFreshDiskAndTheDriveIsRemembered) {
  test::TestDirectory dir;
  const std::string shelfFolder = dir.join("shelf");
  {
    ShelfDrive shelf(shelfFolder, ShelfLayout::FolderPerDisk);
    ASSERT_TRUE(shelf.ok());
    const std::string one = shelf.locate(fresh(1));
    EXPECT_EQ(one, shelfFolder + "/disk-001");
    put(one, "pak.001");
    const std::string two = shelf.locate(fresh(2));
    EXPECT_EQ(two, shelfFolder + "/disk-002");
    EXPECT_TRUE(fs::is_empty(two));
    put(two, "pak.002");
    EXPECT_EQ(shelf.locate({}), two);  // looking changes no disk
  }
  ShelfDrive again(shelfFolder, ShelfLayout::FolderPerDisk);
  EXPECT_EQ(again.inDrive(), shelfFolder + "/disk-002");
  EXPECT_EQ(again.disks().size(), 2u);
}

TEST(ShelfDrive, ARestoreFindsTheDiskHoldingTheVolume) {
  test::TestDirectory dir;
  ShelfDrive shelf(dir.join("shelf"), ShelfLayout::FolderPerDisk);
  // Two sets: disks 1-2 and disks 3-4, both named pak.
  for (int d = 1; d <= 4; ++d)
    put(shelf.locate(fresh(d)), "pak.00" + std::to_string((d - 1) % 2 + 1));
  const std::string disk1 = dir.join("shelf/disk-001");
  const std::string disk3 = dir.join("shelf/disk-003");
  EXPECT_EQ(shelf.locate(reading(0, {})), dir.join("shelf/disk-004"));  // the disk in the drive
  // The newest disk first; asked again for the same volume, the next one that holds it.
  EXPECT_EQ(shelf.locate(reading(1, "pak.001")), disk3);
  EXPECT_EQ(shelf.locate(reading(1, "pak.001")), disk1);
  EXPECT_EQ(shelf.locate(reading(1, "pak.001")), disk3);
  EXPECT_EQ(shelf.locate(reading(2, "pak.002")), dir.join("shelf/disk-004"));
  // A disk already in the drive that holds it stays; names match ignoring case.
  EXPECT_EQ(shelf.locate(reading(1, "PAK.001")), disk3);
  EXPECT_EQ(shelf.locate(reading(1, "pak.009")), disk3);  // no disk holds it: nothing moves
}

TEST(ShelfDrive, TheLastDiskIsTheNewestHoldingAVolumeWhenTheDriveHoldsNone) {
  test::TestDirectory dir;
  ShelfDrive shelf(dir.join("shelf"), ShelfLayout::FolderPerDisk);
  put(shelf.locate(fresh(1)), "pak.001");
  shelf.locate(fresh(2));  // left empty
  EXPECT_EQ(shelf.locate(reading(0, {})), dir.join("shelf/disk-001"));
}

TEST(ShelfDrive, OneFolderEmptiesEachDiskIntoTheFolderAndGoesAway) {
  test::TestDirectory dir;
  {
    ShelfDrive shelf(dir.path(), ShelfLayout::OneFolder);
    ASSERT_TRUE(shelf.ok());
    const std::string drive = shelf.locate(fresh(1));
    EXPECT_EQ(fs::path(drive).parent_path(), dir.path());
    put(drive, "pak.001");
    EXPECT_EQ(shelf.locate(fresh(2)), drive);
    EXPECT_TRUE(fs::is_empty(drive));
    put(drive, "pak.002");
  }
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"pak.001", "pak.002"}));
}

// A killed run's drive holding a volume is kept for recover, an empty one goes; the drive of a
// run still going is never touched.
TEST(ShelfDrive, TheEmptyDriveOfAKilledRunIsRemovedOneHoldingAVolumeKept) {
  test::TestDirectory dir;
  dir.writeFile(".pavek-disk-killed/pak.003", "partial");
  dir.makeDirectory(".pavek-disk-emptied");
  ShelfDrive running(dir.path(), ShelfLayout::OneFolder);
  const std::string runningDrive = running.inDrive();
  EXPECT_FALSE(fs::exists(dir.join(".pavek-disk-emptied")));
  EXPECT_EQ(test::TestDirectory::readFile(dir.join(".pavek-disk-killed/pak.003")),
            (std::vector<std::uint8_t>{'p', 'a', 'r', 't', 'i', 'a', 'l'}));
  put(runningDrive, "pak.001");
  ShelfDrive next(dir.path(), ShelfLayout::OneFolder);
  EXPECT_TRUE(fs::is_directory(runningDrive));
  EXPECT_TRUE(fs::exists(runningDrive + "/pak.001"));
  EXPECT_NE(next.inDrive(), runningDrive);
}

}  // namespace
}  // namespace pavek
