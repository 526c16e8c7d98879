#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/block_devices.h"
#include "platform/media_source.h"
#include "platform/mount_service.h"

namespace pavek {

// A removable drive: a device, not a path. Its medium is looked for in the mount table at every
// request, wherever the desktop (or the mount service) mounted it this time.
class RemovableDrive : public MediaSource {
 public:
  struct System {
    std::string sysRoot = "/sys";
    std::string mountTable = "/proc/self/mountinfo";
    std::string deviceRoot = "/dev";
    std::shared_ptr<MountService> mounter;  // none: the mount table is only read
  };

  // The nth removable drive present at each request (1 for the first), so a stick that is
  // swapped for another is still the same drive.
  static std::shared_ptr<RemovableDrive> nth(int n, System system);
  // The block device with that node, removable flag or not.
  static std::shared_ptr<RemovableDrive> device(std::string node, System system);
  // How many removable drives the machine has now.
  static int count(const std::string& sysRoot = "/sys");

  std::string locate(const DiskWanted& wanted) override;
  // A medium mounted by this drive is flushed and unmounted; one mounted by someone else (the
  // desktop, the user) is flushed and left mounted.
  void release() override { unmountOwn(); }
  bool handBack() override { return unmountOwn(); }
  std::string problem(bool writing) const override;

 private:
  RemovableDrive(int n, std::string node, System system)
      : index_(n), node_(std::move(node)), system_(std::move(system)) {}
  std::optional<BlockDevices::Device> find() const;
  bool unmountOwn();  // true when a medium this drive had mounted was unmounted

  int index_;         // 0 when a node is named
  std::string node_;  // empty when the drive is taken by its place
  System system_;
  std::string problem_;  // why the last locate found no usable medium
  std::string root_;     // where the last locate found it
  // Where this drive mounted a medium itself, by device: only those are unmounted.
  std::vector<std::pair<dev_t, std::string>> ownMounts_;
};

}  // namespace pavek
