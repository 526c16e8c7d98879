#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/media_source.h"

namespace pavek {

// One drive letter mapped to a host directory, optionally with a simulated capacity. A drive
// with a media source is found anew at every disk request (root is where its medium is now,
// empty while it holds none).
struct Drive {
  Drive() = default;
  Drive(char driveLetter, std::string hostRoot, std::optional<std::uint64_t> simulatedCapacity = {},
        std::uint32_t clusterBytes = 512)
      : letter(driveLetter),
        root(std::move(hostRoot)),
        capacity(simulatedCapacity),
        clusterSize(clusterBytes) {}
  Drive(char driveLetter, std::shared_ptr<MediaSource> source,
        std::optional<std::uint64_t> simulatedCapacity = {}, std::uint32_t clusterBytes = 512)
      : letter(driveLetter),
        capacity(simulatedCapacity),
        clusterSize(clusterBytes),
        media(std::move(source)) {}

  char letter = 'a';  // lower case
  std::string root;   // host directory, absolute, without a trailing slash (except "/")
  std::optional<std::uint64_t> capacity;  // simulated free space of the empty disk, in bytes
  std::uint32_t clusterSize = 512;        // bytes per cluster of a simulated drive
  std::shared_ptr<MediaSource> media;     // removable drive or disk shelf; none for a folder
};

// The drives of the machine, from PAVEK_DRIVES or the defaults.
class DriveTable {
 public:
  DriveTable() = default;
  explicit DriveTable(std::vector<Drive> drives);

  // "a=/media/alice/STICK;c=/home/alice;b=/home/alice/floppy@1.44M". Besides a folder, an
  // entry may name "removable:N" (the Nth removable drive of the machine, from 1),
  // "device:/dev/sdb" (that block device), "shelf:/folder[@size]" (a shelf of simulated
  // disks, 1.44M by default) or "images:/folder[@size]" (floppy image files as disks, of a
  // floppy format, 1.44M by default). Answers nullopt and an explanation in *error for a
  // malformed text.
  static std::optional<DriveTable> parse(std::string_view text, std::string* error = nullptr);
  // Sizes: 360K, 720K, 1.2M, 1.44M, 2.88M (free space of a formatted disk and its cluster
  // size), or a whole number of bytes, of KiB (64K) or of MiB (2M).
  static std::optional<std::pair<std::uint64_t, std::uint32_t>> parseSize(std::string_view text);
  // PAVEK_DRIVES when set and valid, else c: the home directory, a: and b: the first two
  // removable drives, and the first of a: and b: left a shelf of 1.44 MB disks in the user's
  // data directory.
  static DriveTable fromEnvironment(std::string* error = nullptr);

  const Drive* find(char letter) const;  // either case; nullptr for an unknown drive
  const std::vector<Drive>& drives() const { return drives_; }
  // "[-a-]", "[-c-]", ... sorted by letter.
  std::vector<std::string> driveEntries() const;

  // The table the file services use. Set once at start-up (tests set their own).
  static const DriveTable& current();
  static void setCurrent(DriveTable table);
  // Finds the medium of a drive of the current table again (a drive without a media source
  // stays as it is). The engine calls it at the start of a backup or restore and after every
  // disk request; the browser when a drive is chosen.
  static void resolve(char letter, const DiskWanted& wanted = {});
  // Makes the medium of a drive ready to be taken out, before a disk request.
  static void release(char letter);
  // At the end of a job: what was written reaches the medium, and a medium this program mounted
  // is unmounted. True when such a medium was unmounted and can be taken out.
  static bool handBack(char letter);
  // Every drive, on Quit and when pavek-cli ends.
  static bool handBackAll();
  // Why the medium of the drive cannot take (writing) or give a volume now, with what to do;
  // empty when nothing is known against it.
  static std::string problem(char letter, bool writing);
  // The user's disk shelf, where a: is when the machine has no removable drive.
  static std::string defaultShelfFolder();

 private:
  std::vector<Drive> drives_;  // sorted by letter, one per letter
};

}  // namespace pavek
