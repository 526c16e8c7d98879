#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace pavek {

// Mounts and unmounts the media of removable drives.
class MountService {
 public:
  virtual ~MountService() = default;

  // Mounts the file system on a block device; answers where, empty when it could not.
  virtual std::string mount(const std::string& deviceNode, dev_t device) = 0;
  // Unmounts it from target, after what was written has reached the medium.
  virtual bool unmount(const std::string& deviceNode, dev_t device, const std::string& target) = 0;
  // Why the last mount failed, as the service said it; empty when unknown.
  virtual std::string lastError() const { return {}; }

  // The service of this machine, looked for once: UDisks2 on the system bus, as the desktop's
  // file managers use it; without it, mounting through libmount when the program runs as root;
  // else none (the mount table is only read, at every request).
  static std::shared_ptr<MountService> system();
};

}  // namespace pavek
