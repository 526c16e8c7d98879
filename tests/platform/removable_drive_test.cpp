#include "platform/removable_drive.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "fake_media.h"
#include "platform/block_devices.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/mount_table.h"
#include "test_directory.h"

namespace pavek {
namespace {

namespace fs = std::filesystem;
using test::FakeMedia;

const DiskWanted kRequest{2, false, "pak.002", true};
const DiskWanted kLookOnly{DiskWanted::kAsItIs, false, {}, false};

TEST(RemovableDrive, OnlyDrivesWithTheRemovableFlagCountOpticalOnesLeftOut) {
  FakeMedia media;
  EXPECT_EQ(RemovableDrive::count(media.system().sysRoot), 1);
}

TEST(RemovableDrive, AnEmptyDriveHasNoRoot) {
  FakeMedia media;
  EXPECT_EQ(media.drive(false)->locate(kRequest), "");
  EXPECT_EQ(media.drive(true)->locate(kRequest), "");
  EXPECT_EQ(media.mounts(), 0);
}

TEST(RemovableDrive, FollowsTheMediumToEachNewMountPoint) {
  // Without a mount service: the table is read again at every request.
  FakeMedia media;
  auto drive = media.drive(false);
  media.insert(1, FakeMedia::Mounting::ByDesktop);
  const std::string first = drive->locate(kRequest);
  EXPECT_EQ(first, media.mountPoint());
  media.insert(2, FakeMedia::Mounting::ByDesktop);
  const std::string second = drive->locate(kRequest);
  EXPECT_EQ(second, media.mountPoint());
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(first));
}

TEST(RemovableDrive, AMediumNotMountedIsMountedOnlyWhenAskedAndByTheService) {
  FakeMedia media;
  media.insert(1, FakeMedia::Mounting::Nobody);
  EXPECT_EQ(media.drive(false)->locate(kRequest), "");  // nobody can mount it
  auto drive = media.drive(true);
  EXPECT_EQ(drive->locate(kLookOnly), "");
  EXPECT_EQ(media.mounts(), 0);
  const std::string root = drive->locate(kRequest);
  EXPECT_EQ(media.mounts(), 1);
  EXPECT_EQ(root, media.mountPoint());
  EXPECT_TRUE(fs::is_directory(root));
}

// Only a medium the drive mounted itself is unmounted, before a request as at the end of a
// job; one the desktop or the user mounted is flushed and left where it is.
TEST(RemovableDrive, ReleaseUnmountsOnlyWhatTheDriveMounted) {
  FakeMedia media;
  media.insert(1, FakeMedia::Mounting::ByDesktop);
  media.drive(false)->release();  // flushed, but nothing can unmount it
  EXPECT_FALSE(media.mountPoint().empty());
  auto drive = media.drive(true);
  EXPECT_EQ(drive->locate(kRequest), media.mountPoint());
  drive->release();
  EXPECT_FALSE(drive->handBack());
  EXPECT_EQ(media.unmounts(), 0);
  EXPECT_FALSE(media.mountPoint().empty());  // it was the desktop's

  media.insert(2, FakeMedia::Mounting::Nobody);  // the desktop's mount goes with disk 1
  const std::string point = drive->locate(kRequest);
  EXPECT_EQ(media.mounts(), 2);  // the desktop's, then the drive's own
  const int unmounted = media.unmounts();
  EXPECT_TRUE(drive->handBack());
  EXPECT_EQ(media.unmounts(), unmounted + 1);
  EXPECT_TRUE(media.mountPoint().empty());
  EXPECT_FALSE(fs::exists(point));
  EXPECT_FALSE(drive->handBack());  // nothing more to hand back

  // The drive's own mount undone by a swap, the next disk mounted by the desktop: left mounted.
  media.insert(3, FakeMedia::Mounting::Nobody);
  drive->locate(kRequest);
  media.insert(4, FakeMedia::Mounting::ByDesktop);
  const int swapped = media.unmounts();
  drive->release();
  EXPECT_FALSE(drive->handBack());
  EXPECT_EQ(media.unmounts(), swapped);
  EXPECT_FALSE(media.mountPoint().empty());
}

TEST(RemovableDrive, PathsOnTheDriveFollowAMediumPutInOrTakenOutSinceItWasFound) {
  FakeMedia media;
  const DriveTable saved = DriveTable::current();
  DriveTable::setCurrent(DriveTable({Drive{'a', media.drive(false)}}));
  EXPECT_EQ(DosPath::toHost("a:\\pak.001"), std::nullopt);  // no medium: the drive is not ready
  media.insert(1, FakeMedia::Mounting::ByDesktop);
  EXPECT_EQ(DosPath::toHost("a:\\pak.001"), media.mountPoint() + "/pak.001");
  media.insert(2, FakeMedia::Mounting::ByDesktop);
  EXPECT_EQ(DosPath::toHost("a:\\pak.002"), media.mountPoint() + "/pak.002");
  media.eject();
  EXPECT_EQ(DosPath::toHost("a:\\pak.002"), std::nullopt);
  DriveTable::setCurrent(saved);
}

TEST(BlockDevices, PartitionsAndMediaFromSysfs) {
  test::TestDirectory sys;
  auto put = [&](const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(sys.join(file)).parent_path());
    std::ofstream(sys.join(file)) << text << '\n';
  };
  put("block/sdc/dev", "8:32");
  put("block/sdc/removable", "1");
  put("block/sdc/size", "15728640");
  put("block/sdc/sdc2/partition", "2");
  put("block/sdc/sdc2/dev", "8:34");
  put("block/sdc/sdc1/partition", "1");
  put("block/sdc/sdc1/dev", "8:33");
  put("block/fd0/dev", "2:0");
  put("block/fd0/removable", "1");
  put("block/fd0/size", "0");
  const auto found = BlockDevices(sys.path()).removable();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "fd0");
  EXPECT_FALSE(found[0].hasMedium);
  EXPECT_EQ(found[1].name, "sdc");
  EXPECT_TRUE(found[1].hasMedium);
  EXPECT_EQ(found[1].partitions, (std::vector<std::string>{"sdc1", "sdc2"}));
  EXPECT_EQ(found[1].partitionDevices, (std::vector<dev_t>{makedev(8, 33), makedev(8, 34)}));

  // A node names a device by its number, a partition as well as a whole device.
  put("block/sdc/sdc1/size", "2048");
  fs::create_directories(sys.join("dev/block"));
  fs::create_directory_symlink("../../block/sdc/sdc1", sys.join("dev/block/8:33"));
  fs::create_directory_symlink("../../block/sdc", sys.join("dev/block/8:32"));
  const auto partition = BlockDevices(sys.path()).byNumber(makedev(8, 33));
  ASSERT_TRUE(partition);
  EXPECT_EQ(partition->name, "sdc1");
  EXPECT_TRUE(partition->hasMedium);
  EXPECT_TRUE(partition->partitions.empty());
  ASSERT_TRUE(BlockDevices(sys.path()).byNumber(makedev(8, 32)));
  EXPECT_EQ(BlockDevices(sys.path()).byNumber(makedev(8, 32))->partitions.size(), 2u);
  EXPECT_FALSE(BlockDevices(sys.path()).byNumber(makedev(8, 48)));
}

TEST(MountTable, ReadsMountinfoByDeviceNumber) {
  test::TestDirectory dir;
  const std::string table = dir.writeFile(
      "mountinfo",
      "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "95 22 8:33 / /media/alice/1A2B-3C4D rw,nosuid,nodev shared:50 - vfat /dev/sdc1 rw\n");
  const auto entries = MountTable::read(table);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].source, "/dev/sdc1");
  EXPECT_EQ(MountTable::targetOf(entries, makedev(8, 33)), "/media/alice/1A2B-3C4D");
  EXPECT_EQ(MountTable::targetOf(entries, makedev(8, 34)), "");
  EXPECT_FALSE(MountTable::read().empty());  // this process's own table
}

}  // namespace
}  // namespace pavek
