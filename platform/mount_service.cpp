/*
 * Chooses the mount service on the first call and hands the same shared object, or the same null
 * pointer when neither choice applies, to later callers.
 */
#include "platform/mount_service.h"

#include <unistd.h>

#include <mutex>

#include "platform/direct_mount_service.h"
#include "platform/udisks_mount_service.h"

namespace pavek {

std::shared_ptr<MountService> MountService::system() {
  static std::once_flag once;
  static std::shared_ptr<MountService> service;
  std::call_once(once, [] {
    if (auto udisks = UdisksMountService::connect()) {
      service = std::move(udisks);
    } else if (::geteuid() == 0) {
      service = std::make_shared<DirectMountService>();
    }
  });
  return service;
}

}  // namespace pavek
