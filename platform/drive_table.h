#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavek {

// One drive letter mapped to a host directory, optionally with a simulated capacity.
struct Drive {
  Drive() = default;
  Drive(char driveLetter, std::string hostRoot, std::optional<std::uint64_t> simulatedCapacity = {},
        std::uint32_t clusterBytes = 512)
      : letter(driveLetter),
        root(std::move(hostRoot)),
        capacity(simulatedCapacity),
        clusterSize(clusterBytes) {}

  char letter = 'a';  // lower case
  std::string root;   // host directory, absolute, without a trailing slash (except "/")
  std::optional<std::uint64_t> capacity;  // simulated free space of the empty disk, in bytes
  std::uint32_t clusterSize = 512;        // bytes per cluster of a simulated drive
};

// The drives of the machine, from PAVEK_DRIVES or the defaults.
class DriveTable {
 public:
  DriveTable() = default;
  explicit DriveTable(std::vector<Drive> drives);

  // "a=/media/alice/STICK;c=/home/alice;b=/home/alice/floppy@1.44M". Answers nullopt and an
  // explanation in *error for a malformed text.
  static std::optional<DriveTable> parse(std::string_view text, std::string* error = nullptr);
  // Sizes: a byte count, or 360K, 720K, 1.2M, 1.44M, 2.88M (free space of a formatted disk and
  // its cluster size).
  static std::optional<std::pair<std::uint64_t, std::uint32_t>> parseSize(std::string_view text);
  // PAVEK_DRIVES when set and valid, else c: the home directory and a:/b: the removable media
  // mounted, or a: a 1.44 MB disk folder under the user's data directory.
  static DriveTable fromEnvironment(std::string* error = nullptr);

  const Drive* find(char letter) const;  // either case; nullptr for an unknown drive
  const std::vector<Drive>& drives() const { return drives_; }
  // "[-a-]", "[-c-]", ... sorted by letter.
  std::vector<std::string> driveEntries() const;

  // The table the file services use. Set once at start-up (tests set their own).
  static const DriveTable& current();
  static void setCurrent(DriveTable table);

 private:
  std::vector<Drive> drives_;  // sorted by letter, one per letter
};

}  // namespace pavek
