#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mount_service.h"
#include "platform/removable_drive.h"
#include "test_directory.h"

namespace pavek::test {

// A machine with one removable drive (sdb), seen through a sysfs tree and a mount table of its
// own. Each disk is a folder; a mounted disk lives at a new mount point every time, as a
// desktop mounts each medium at a path of its own, and the mount point is gone once the disk
// is unmounted.
class FakeMedia {
 public:
  enum class Mounting { ByDesktop, Nobody };

  FakeMedia();

  // Puts disk n into the drive (taking out the one there), mounted at once or not at all.
  void insert(int disk, Mounting mounting);
  void eject();
  int inDrive() const { return disk_; }
  const std::string& mountPoint() const { return mountPoint_; }  // empty when not mounted
  int mounts() const { return mounts_; }
  const std::vector<std::string>& mountPoints() const { return points_; }  // every one used
  int unmounts() const { return unmounts_; }
  std::string diskFolder(int disk) const;  // where disk n's files are now

  // The drive as the program sees it; with a mount service that mounts through this machine,
  // or with none (the mount table is only read).
  std::shared_ptr<RemovableDrive> drive(bool withService);
  RemovableDrive::System system() const;

  // What the mount service and the desktop do.
  std::string mount();
  bool unmount();
  // The mount service fails from now on, saying why (a file system the kernel cannot mount).
  void refuseMounts(std::string error) { mountRefusal_ = std::move(error); }
  const std::string& mountRefusal() const { return mountRefusal_; }
  // The disk is mounted by a FUSE file system: a device number of its own, the device named
  // as its source.
  std::string mountByFuse();

 private:
  void writeMountTable() const;
  void writeSize(bool medium) const;

  TestDirectory dir_;
  int disk_ = 0;
  std::string mountPoint_;
  int mounts_ = 0;
  int unmounts_ = 0;
  int names_ = 0;
  std::vector<std::string> points_;
  std::string mountRefusal_;
  bool fuse_ = false;
};

}  // namespace pavek::test
