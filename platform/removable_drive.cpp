#include "platform/removable_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/durability.h"
#include "platform/mount_table.h"

namespace pavek {

namespace {

struct Member {
  std::string node;
  dev_t device;
};

// The partitions first, then the whole device (a floppy or a stick without a partition table).
std::vector<Member> members(const BlockDevices::Device& d, const std::string& deviceRoot) {
  std::vector<Member> out;
  for (std::size_t i = 0; i < d.partitions.size(); ++i) {
    out.push_back({deviceRoot + "/" + d.partitions[i], d.partitionDevices[i]});
  }
  out.push_back({deviceRoot + "/" + d.name, d.device});
  return out;
}

void flushFileSystem(const std::string& target) {
  syncFileSystem(target);
}

}  // namespace

std::shared_ptr<RemovableDrive> RemovableDrive::nth(int n, System system) {
  return std::shared_ptr<RemovableDrive>(new RemovableDrive(n, {}, std::move(system)));
}

std::shared_ptr<RemovableDrive> RemovableDrive::device(std::string node, System system) {
  return std::shared_ptr<RemovableDrive>(new RemovableDrive(0, std::move(node), std::move(system)));
}

int RemovableDrive::count(const std::string& sysRoot) {
  return static_cast<int>(BlockDevices(sysRoot).removable().size());
}

std::optional<BlockDevices::Device> RemovableDrive::find() const {
  const BlockDevices devices(system_.sysRoot);
  if (!node_.empty()) {
    struct stat st {};
    if (::stat(node_.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
    return devices.byNumber(st.st_rdev);
  }
  auto all = devices.removable();
  if (index_ < 1 || static_cast<std::size_t>(index_) > all.size()) return std::nullopt;
  return all[static_cast<std::size_t>(index_ - 1)];
}

std::string RemovableDrive::locate(const DiskWanted& wanted) {
  const auto d = find();
  if (!d || !d->hasMedium) return {};
  const auto table = MountTable::read(system_.mountTable);
  const auto devices = members(*d, system_.deviceRoot);
  for (const auto& m : devices) {
    if (std::string target = MountTable::targetOf(table, m.device); !target.empty()) {
      return target;
    }
  }
  if (!wanted.mount || !system_.mounter) return {};
  for (const auto& m : devices) {
    if (std::string target = system_.mounter->mount(m.node, m.device); !target.empty()) {
      ownMounts_.emplace_back(m.device, target);
      return target;
    }
  }
  return {};
}

bool RemovableDrive::unmountOwn() {
  const auto d = find();
  if (!d) {
    ownMounts_.clear();  // the device is gone, and its mounts with it
    return false;
  }
  bool handedBack = false;
  const auto table = MountTable::read(system_.mountTable);
  for (const auto& m : members(*d, system_.deviceRoot)) {
    const std::string target = MountTable::targetOf(table, m.device);
    if (target.empty()) continue;
    flushFileSystem(target);
    const auto own =
        std::find(ownMounts_.begin(), ownMounts_.end(), std::make_pair(m.device, target));
    if (own == ownMounts_.end() || !system_.mounter) continue;
    if (system_.mounter->unmount(m.node, m.device, target)) {
      ownMounts_.erase(own);
      handedBack = true;
    }
  }
  // A mount of ours that is no longer in the table was undone by someone else.
  std::erase_if(ownMounts_, [&](const auto& own) {
    return MountTable::targetOf(table, own.first) != own.second;
  });
  return handedBack;
}

}  // namespace pavek
