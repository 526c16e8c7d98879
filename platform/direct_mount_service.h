#pragma once

#include <string>

#include "platform/mount_service.h"

namespace pavek {

// Mounting without UDisks2, through libmount, for a program run as root (a server, a
// container): a medium is mounted at a fresh folder under mountRoot and unmounted again.
class DirectMountService : public MountService {
 public:
  explicit DirectMountService(std::string mountRoot = "/run/pavek/media")
      : mountRoot_(std::move(mountRoot)) {}

  std::string mount(const std::string& deviceNode, dev_t device) override;
  bool unmount(const std::string& deviceNode, dev_t device, const std::string& target) override;
  std::string lastError() const override { return lastError_; }

 private:
  std::string mountRoot_;
  std::string lastError_;
};

}  // namespace pavek
