#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pavek {

// The block devices the kernel shows in sysfs, read anew each time.
class BlockDevices {
 public:
  struct Device {
    std::string name;  // "sdb"
    dev_t device = 0;
    bool removable = false;
    bool hasMedium = false;               // a size above 0
    std::vector<std::string> partitions;  // "sdb1", ...
    std::vector<dev_t> partitionDevices;
  };

  explicit BlockDevices(std::string sysRoot = "/sys") : sys_(std::move(sysRoot)) {}

  // Drives with the removable flag (floppy drives, USB sticks, card readers) and loop devices
  // backed by an image of at most a 2.88 MB floppy's size, optical drives left out (no volume
  // can be written there), in name order.
  std::vector<Device> removable() const;
  // The device of a node such as /dev/sdb or /dev/sdb1, by its device number.
  std::optional<Device> byNumber(dev_t device) const;

 private:
  std::optional<Device> read(const std::filesystem::path& dir) const;
  std::string sys_;
};

}  // namespace pavek
