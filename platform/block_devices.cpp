/*
 * Builds Device records from the small text files sysfs keeps for each block device. Both public
 * calls end in read(), which takes one device directory: removable() tries each entry under block
 * and keeps the removable ones, while byNumber() follows the link named after the device number.
 * Nothing is cached, so a result describes the moment of the call.
 */
#include "platform/block_devices.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace pavek {

namespace fs = std::filesystem;

namespace {

// A 2.88 MB floppy, in the 512-byte sectors sysfs counts in.
constexpr std::uint64_t kLargestFloppySectors = 5760;

// A file that is missing or cannot be opened gives an empty string, which callers take as "no
// value".
std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// "8:17" -> the device number; 0 when the text is not one.
dev_t parseDevice(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return 0;
  // std::stoul throws when it finds no number or one out of range; both end as device 0.
  try {
    const unsigned long major = std::stoul(text.substr(0, colon));
    const unsigned long minor = std::stoul(text.substr(colon + 1));
    return makedev(static_cast<unsigned>(major), static_cast<unsigned>(minor));
  } catch (...) {
    return 0;
  }
}

// Shorter names come first, so sdz sorts before sdaa.
bool byName(const BlockDevices::Device& a, const BlockDevices::Device& b) {
  return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
}

}  // namespace

std::optional<BlockDevices::Device> BlockDevices::read(const fs::path& dir) const {
  const std::string name = dir.filename().string();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  Device d;
  d.name = name;
  d.device = parseDevice(firstLine(dir / "dev"));
  d.removable = firstLine(dir / "removable") == "1";
  const std::string size = firstLine(dir / "size");
  // A loop device is how a desktop attaches a disk image: one of floppy size is a floppy.
  if (!d.removable && name.rfind("loop", 0) == 0 && fs::exists(dir / "loop" / "backing_file", ec)) {
    std::uint64_t sectors = 0;
    for (char c : size) {
      // Stopping once the limit is passed keeps the number from overflowing without changing the
      // verdict: "2880" is read whole and counts as a floppy, "204800" stops at 20480 and does
      // not.
      if (c < '0' || c > '9' || sectors > kLargestFloppySectors) break;
      sectors = sectors * 10 + static_cast<std::uint64_t>(c - '0');
    }
    d.removable = sectors > 0 && sectors <= kLargestFloppySectors;
  }
  d.hasMedium = !size.empty() && size != "0";
  std::vector<std::string> partitionNames;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // In sysfs a file named partition marks a partition's directory, setting it apart from others
    // such as queue.
    if (fs::exists(entry.path() / "partition"))
      partitionNames.push_back(entry.path().filename().string());
  }
  // By length first, so sdb2 comes before sdb10.
  std::sort(partitionNames.begin(), partitionNames.end(),
            [](const std::string& a, const std::string& b) {
              return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
  for (const auto& p : partitionNames) {
    d.partitions.push_back(p);
    // Pushed in step with the name, so the same index in both vectors means the same partition.
    d.partitionDevices.push_back(parseDevice(firstLine(dir / p / "dev")));
  }
  return d;
}

std::vector<BlockDevices::Device> BlockDevices::removable() const {
  std::vector<Device> found;
  std::error_code ec;
  // With ec given, a block directory that cannot be opened yields no entries and so an empty
  // result.
  for (const auto& entry : fs::directory_iterator(fs::path(sys_) / "block", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("sr", 0) == 0) continue;
    if (auto d = read(entry.path()); d && d->removable) found.push_back(std::move(*d));
  }
  std::sort(found.begin(), found.end(), byName);
  return found;
}

std::optional<BlockDevices::Device> BlockDevices::byNumber(dev_t device) const {
  const fs::path link = fs::path(sys_) / "dev" / "block" /
                        (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  std::error_code ec;
  // The link is named like 8:17; resolving it gives a directory whose last part is the kernel's
  // name, which read() takes as the device name.
  const fs::path real = fs::canonical(link, ec);
  if (ec) return std::nullopt;
  return read(real);  // a whole device, or a partition of one
}

}  // namespace pavek
