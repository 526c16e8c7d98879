#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pavek {

// The mounts of the system as libmount reads them, read anew each time.
class MountTable {
 public:
  struct Entry {
    dev_t device = 0;
    std::string source;  // "/dev/sdb1"
    std::string target;  // "/media/alice/1A2B-3C4D"
  };

  // path: a mountinfo file (the process's own by default) or an fstab-like table.
  static std::vector<Entry> read(const std::string& path = "/proc/self/mountinfo");
  // Where a device is mounted (its first mount), empty when it is not.
  static std::string targetOf(const std::vector<Entry>& table, dev_t device);
};

}  // namespace pavek
