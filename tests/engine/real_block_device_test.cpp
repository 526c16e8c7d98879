#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "media_round_trip.h"
#include "platform/block_devices.h"
#include "platform/direct_mount_service.h"
#include "platform/mount_table.h"
#include "platform/removable_drive.h"

namespace pavek::test {
namespace {

namespace fs = std::filesystem;

// Standard output of a shell command, without the final line feed; nullopt when it failed.
std::optional<std::string> run(const std::string& command) {
  std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (::pclose(pipe) != 0) return std::nullopt;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool kernelHas(const std::string& fileSystem) {
  std::ifstream in("/proc/filesystems");
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() >= fileSystem.size() &&
        line.compare(line.size() - fileSystem.size(), fileSystem.size(), fileSystem) == 0) {
      return true;
    }
  }
  return false;
}

bool mounted(const std::string& node) {
  struct stat st {};
  if (::stat(node.c_str(), &st) != 0) return false;
  return !MountTable::targetOf(MountTable::read(), st.st_rdev).empty();
}

// Floppy images on a loop device, mounted and unmounted by the program between volumes
// through the same code as a USB floppy drive. Needs root and loop devices; FAT where the
// kernel has it, else ext2.
class RealBlockDevice : public MediaRoundTrip {
 protected:
  void SetUp() override {
    MediaRoundTrip::SetUp();
    if (::geteuid() != 0 || !fs::exists("/dev/loop-control") || !run("command -v losetup")) {
      GTEST_SKIP() << "needs root and loop devices";
    }
    if (kernelHas("vfat") && run("command -v mkfs.fat")) {
      format_ = "mkfs.fat -C -n PAVEKDISK ";
    } else if (kernelHas("ext2") && run("command -v mkfs.ext2")) {
      format_ = "mkfs.ext2 -q -F ";
    } else {
      GTEST_SKIP() << "no FAT or ext2 file system to make and mount";
    }
    for (int d = 1; d <= kDisks; ++d) {
      const std::string image = image_(d);
      if (format_.rfind("mkfs.fat", 0) == 0) {
        ASSERT_TRUE(run(format_ + image + " 1440")) << image;
      } else {
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, 1440 * 1024);
        ASSERT_TRUE(run(format_ + image)) << image;
      }
    }
    // removable:N counts the machine's drives, so a loop disk another test attaches or
    // detaches meanwhile would move ours: one such test at a time, across processes.
    lock_ = ::open("/tmp/pavek-real-block-device.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock_, 0);
    ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
    auto node = run("losetup -f --show " + image_(1));
    if (!node) GTEST_SKIP() << "no free loop device";
    node_ = *node;
    service_ = std::make_shared<DirectMountService>(images_.join("media"));
  }
  void TearDown() override {
    if (!node_.empty()) {
      struct stat st {};
      if (::stat(node_.c_str(), &st) == 0) {
        const std::string target = MountTable::targetOf(MountTable::read(), st.st_rdev);
        if (!target.empty()) service_->unmount(node_, st.st_rdev, target);
      }
      run("losetup -d " + node_);
    }
    if (lock_ >= 0) ::close(lock_);
    MediaRoundTrip::TearDown();
  }

  int lock_ = -1;
  std::string image_(int d) const { return images_.join("disk" + std::to_string(d) + ".img"); }
  // Takes the disk out (the program must have unmounted it) and puts disk d in.
  Answer swap(int d) {
    EXPECT_FALSE(mounted(node_)) << "the medium is still mounted at the request";
    EXPECT_TRUE(run("losetup -d " + node_ + " && losetup " + node_ + " " + image_(d)));
    inDrive_ = d;
    return Answer::Ok;
  }

  static constexpr int kDisks = 4;
  TestDirectory images_;
  std::string format_;
  std::string node_;
  std::shared_ptr<DirectMountService> service_;
  int inDrive_ = 1;
};

TEST_F(RealBlockDevice, ABackupAcrossLoopDisksAndItsRestore) {
  makeSources({800000, 800000, 800000, 800000});
  DriveTable::setCurrent(
      DriveTable({Drive{'c', place.path()},
                  Drive{'a', RemovableDrive::device(
                                 node_, {"/sys", "/proc/self/mountinfo", "/dev", service_})}}));
  {
    ScriptedUi ui;
    ui.onDiskRequest([&](int volume, const std::string&) { return swap(volume); });
    backup(ui);
  }
  const int disks = inDrive_;
  ASSERT_GE(disks, 3);
  ASSERT_LE(disks, kDisks);

  ScriptedUi ui;
  ui.onDiskRequest([&](int volume, const std::string&) {
    return swap(volume == UiServices::kLastDisk ? disks : volume);
  });
  restoreAndCompare(ui);
}

// The loop disk of a floppy image is one of the machine's removable drives, so removable:N
// finds it and mounts its medium like any USB floppy drive's.
TEST_F(RealBlockDevice, AFloppySizedLoopDiskIsARemovableDrive) {
  const std::string name = fs::path(node_).filename().string();
  const auto removable = BlockDevices("/sys").removable();
  int n = 0;
  for (std::size_t i = 0; i < removable.size(); ++i) {
    if (removable[i].name == name) n = static_cast<int>(i) + 1;
  }
  ASSERT_NE(n, 0) << name << " is not counted as removable";
  auto drive = RemovableDrive::nth(n, {"/sys", "/proc/self/mountinfo", "/dev", service_});
  const std::string root = drive->locate({1, false, {}, true});
  EXPECT_FALSE(root.empty()) << drive->problem(false);
  EXPECT_TRUE(mounted(node_));
  EXPECT_TRUE(drive->handBack());
  EXPECT_FALSE(mounted(node_));
}

}  // namespace
}  // namespace pavek::test
