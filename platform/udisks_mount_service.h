#pragma once

#include <memory>

#include "platform/mount_service.h"

typedef struct _UDisksClient UDisksClient;

namespace pavek {

// Mounting as the desktop's file managers do it: through the UDisks2 service on the system
// bus, which mounts a medium for the user at /media/USER/LABEL (or /run/media/USER/LABEL).
class UdisksMountService : public MountService {
 public:
  // nullptr when there is no system bus or no UDisks2 on it.
  static std::shared_ptr<UdisksMountService> connect();
  ~UdisksMountService() override;
  UdisksMountService(const UdisksMountService&) = delete;
  UdisksMountService& operator=(const UdisksMountService&) = delete;

  std::string mount(const std::string& deviceNode, dev_t device) override;
  bool unmount(const std::string& deviceNode, dev_t device, const std::string& target) override;
  std::string lastError() const override { return lastError_; }

 private:
  explicit UdisksMountService(UDisksClient* client) : client_(client) {}
  UDisksClient* client_;
  std::string lastError_;
};

}  // namespace pavek
