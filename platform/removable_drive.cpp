/*
 * Finds where the medium of a drive is mounted, and mounts it when the caller wants that and a
 * mounter is there. Each request looks the device up again and reads the mount table afresh, so a
 * swapped stick is noticed. locate leaves its outcome in root_ and problem_, which problem reads
 * afterwards, and notes its own mounts in ownMounts_. unmountOwn uses that list to flush what it
 * finds mounted but to unmount only what this drive mounted itself.
 */
#include "platform/removable_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/durability.h"
#include "platform/medium_problem.h"
#include "platform/mount_table.h"
#include "platform/ui_text.h"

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
  // The device itself is added in any case, so the list is never empty and locate can take its
  // front. A stick sdb with one partition sdb1 gives /dev/sdb1, then /dev/sdb.
  out.push_back({deviceRoot + "/" + d.name, d.device});
  return out;
}

// "/dev/sdb" and "/dev/disk/by-id/usb-...": the same node once links are followed.
bool sameNode(const std::string& source, const std::string& node) {
  // Sources such as tmpfs or proc are no paths and are turned away without a stat.
  if (source.empty() || source.front() != '/') return false;
  if (source == node) return true;
  struct stat a {};
  struct stat b {};
  // st_rdev is the device a node stands for; st_dev would only tell which file system holds the
  // node.
  return ::stat(source.c_str(), &a) == 0 && ::stat(node.c_str(), &b) == 0 && S_ISBLK(a.st_mode) &&
         S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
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
  // Places count from 1: with one drive present, 2 finds nothing.
  if (index_ < 1 || static_cast<std::size_t>(index_) > all.size()) return std::nullopt;
  return all[static_cast<std::size_t>(index_ - 1)];
}

std::string RemovableDrive::locate(const DiskWanted& wanted) {
  // A look that mounts nothing keeps what the last mount attempt found out.
  std::string previous = std::move(problem_);
  // A moved-from string has no promised content, hence the clear.
  problem_.clear();
  root_.clear();
  const auto d = find();
  if (!d) {
    problem_ =
        node_.empty()
            ? fillIn(
                  tx("Aucun lecteur amovible n° %1 n'est branché : branchez-le, puis réessayez."),
                  index_)
            : fillIn(
                  tx("Le périphérique %1 est introuvable : branchez le lecteur, puis réessayez."),
                  node_);
    return {};
  }
  // problem_ stays empty here, so problem hands the question to mediumProblem with an empty root_.
  if (!d->hasMedium) return {};
  const auto table = MountTable::read(system_.mountTable);
  const auto devices = members(*d, system_.deviceRoot);
  for (const auto& m : devices) {
    if (std::string target = MountTable::targetOf(table, m.device); !target.empty()) {
      root_ = target;
      return target;
    }
  }
  // A FUSE file system (fusefat, ...) has a device number of its own; its source still names
  // the device.
  for (const auto& m : devices) {
    for (const auto& e : table) {
      if (!e.target.empty() && sameNode(e.source, m.node)) {
        root_ = e.target;
        return e.target;
      }
    }
  }
  const std::string node = devices.front().node;
  if (!wanted.mount) {
    problem_ = std::move(previous);
    return {};
  }
  if (!system_.mounter) {
    problem_ = fillIn(tx("Le disk de %1 n'est monté nulle part et PAVEK ne peut le monter (ni "
                         "UDisks2 sur le bus système, ni droits root) : montez-le (gestionnaire de "
                         "fichiers, ou udisksctl mount -b %1), puis réessayez."),
                      node);
    return {};
  }
  std::string error;
  for (const auto& m : devices) {
    if (std::string target = system_.mounter->mount(m.node, m.device); !target.empty()) {
      // Kept with its target, because unmountOwn must tell this mount from one made elsewhere for
      // the same device.
      ownMounts_.emplace_back(m.device, target);
      root_ = target;
      return target;
    }
    // The first error text is kept, since the message names the first node tried; a later one only
    // fills in when there was none.
    if (error.empty()) error = system_.mounter->lastError();
  }
  problem_ = fillIn(tx("Le disk de %1 ne peut être monté%2 : ce système ne sait pas lire son "
                       "système de fichiers. Prenez un disk formaté en FAT ou ext2, ou formatez "
                       "celui-ci, puis réessayez."),
                    node, error.empty() ? std::string() : " (" + error + ")");
  return {};
}

std::string RemovableDrive::problem(bool writing) const {
  if (!problem_.empty()) return problem_;
  return mediumProblem(root_, writing).value_or(std::string());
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
    // Both device and target must match, so a medium that someone remounted at another path is
    // flushed but left mounted.
    if (own == ownMounts_.end() || !system_.mounter) continue;
    if (system_.mounter->unmount(m.node, m.device, target)) {
      ownMounts_.erase(own);
      handedBack = true;
    }
  }
  // A mount of ours that is no longer in the table was undone by someone else.
  std::erase_if(ownMounts_, [&](const auto& own) {
    // The table was read before the unmounts above, so an entry whose unmount failed still matches
    // and is kept for a later call.
    return MountTable::targetOf(table, own.first) != own.second;
  });
  return handedBack;
}

}  // namespace pavek
