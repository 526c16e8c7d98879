/*
 * Imitates a machine's block devices with plain files: a sysfs tree, a mount table and one folder
 * per disk. Inserting, mounting and unmounting rename the disk's folder and rewrite these files,
 * which the drive object is pointed at. disk_ and mountPoint_ hold the state that decides where a
 * disk's files are, so the order in which they change matters.
 */
#include "fake_media.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

namespace pavek::test {

namespace fs = std::filesystem;

namespace {

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::trunc) << text << '\n';
}

class FakeMountService : public MountService {
 public:
  explicit FakeMountService(FakeMedia& media) : media_(media) {}
  std::string mount(const std::string& node, dev_t device) override {
    // Only the last path component is compared, and a name without a slash is compared whole. The
    // device must match the 8:16 written for sdb.
    if (node.substr(node.rfind('/') + 1) != "sdb" || device != makedev(8, 16)) return {};
    // The refusal is tested here and not in FakeMedia::mount, so a disk inserted as mounted by the
    // desktop still mounts.
    if (!media_.mountRefusal().empty()) return {};
    return media_.mount();
  }
  std::string lastError() const override { return media_.mountRefusal(); }
  bool unmount(const std::string&, dev_t, const std::string& target) override {
    // A target other than the present mount point fails before anything is unmounted.
    return target == media_.mountPoint() && media_.unmount();
  }

 private:
  FakeMedia& media_;
};

}  // namespace

FakeMedia::FakeMedia() {
  const std::string block = dir_.join("sys/block");
  writeText(block + "/vda/dev", "254:0");  // the system disk: not removable
  writeText(block + "/vda/removable", "0");
  writeText(block + "/vda/size", "41943040");
  writeText(block + "/sr0/dev", "11:0");  // an optical drive: no volume can be written there
  writeText(block + "/sr0/removable", "1");
  writeText(block + "/sr0/size", "0");
  writeText(block + "/sdb/dev", "8:16");
  writeText(block + "/sdb/removable", "1");
  writeSize(false);
  fs::create_directories(dir_.join("disks"));
  fs::create_directories(dir_.join("media/alice"));
  writeMountTable();
}

RemovableDrive::System FakeMedia::system() const {
  return {dir_.join("sys"), dir_.join("mountinfo"), "/dev", nullptr};
}

std::shared_ptr<RemovableDrive> FakeMedia::drive(bool withService) {
  RemovableDrive::System s = system();
  // The service keeps a reference to this object, so FakeMedia must outlive the returned drive.
  if (withService) s.mounter = std::make_shared<FakeMountService>(*this);
  return RemovableDrive::nth(1, s);
}

std::string FakeMedia::diskFolder(int disk) const {
  if (disk == disk_ && !mountPoint_.empty()) return mountPoint_;
  return dir_.join("disks/" + std::to_string(disk));
}

void FakeMedia::writeSize(bool medium) const {
  writeText(dir_.join("sys/block/sdb/size"), medium ? "2880" : "0");
}

void FakeMedia::writeMountTable() const {
  std::ofstream out(dir_.join("mountinfo"), std::ios::trunc);
  out << "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n";
  // A FUSE mount is listed under 0:55 instead of the disk's 8:16, so only the source /dev/sdb ties
  // it to the drive.
  if (!mountPoint_.empty() && fuse_) {
    out << "95 22 0:55 / " << mountPoint_
        << " rw,nosuid,nodev,relatime shared:50 - fuse.fusefat /dev/sdb rw,user_id=1000\n";
  } else if (!mountPoint_.empty()) {
    out << "95 22 8:16 / " << mountPoint_
        << " rw,nosuid,nodev,relatime shared:50 - vfat /dev/sdb rw,uid=1000\n";
  }
}

void FakeMedia::insert(int disk, Mounting mounting) {
  // The old disk must leave first, while disk_ still holds its number.
  eject();
  disk_ = disk;
  fs::create_directories(diskFolder(disk));  // a disk never used is empty
  writeSize(true);
  if (mounting == Mounting::ByDesktop) mount();
}

void FakeMedia::eject() {
  if (disk_ == 0) return;
  // Must come before disk_ is cleared: unmount uses the number to pick the folder the files return
  // to, and would otherwise move them to disks/0.
  unmount();
  disk_ = 0;
  writeSize(false);
}

std::string FakeMedia::mount() {
  if (disk_ == 0 || !mountPoint_.empty()) return mountPoint_;
  // Named after the medium and never the same twice.
  const std::string point =
      dir_.join("media/alice/DISK" + std::to_string(disk_) + "-" + std::to_string(++names_));
  // Done while mountPoint_ is still empty, so diskFolder gives the folder under disks; afterwards
  // it would give the new point itself.
  fs::rename(diskFolder(disk_), point);
  mountPoint_ = point;
  points_.push_back(point);
  ++mounts_;
  writeMountTable();
  return point;
}

std::string FakeMedia::mountByFuse() {
  // Set before mounting because mount writes the table. If the disk is already mounted, mount
  // returns early and the table keeps its old line.
  fuse_ = true;
  return mount();
}

bool FakeMedia::unmount() {
  if (mountPoint_.empty()) return false;
  fuse_ = false;
  const std::string point = mountPoint_;
  // Cleared before diskFolder is called, so that it names the folder under disks and not the mount
  // point; the copy keeps the source path.
  mountPoint_.clear();
  fs::rename(point, diskFolder(disk_));
  ++unmounts_;
  writeMountTable();
  return true;
}

}  // namespace pavek::test
