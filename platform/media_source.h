#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavek {

// Said at the end of a job that unmounted the medium it had mounted.
inline constexpr std::string_view kMediumOutText = "Vous pouvez retirer le disk.";

// What the engine is about to do with the medium it asked for, so that a drive whose medium
// changes can offer the right one.
struct DiskWanted {
  static constexpr int kAsItIs = -1;  // no disk asked for: the medium that is in the drive
  static constexpr int kLastDisk = 0;

  int volume = kAsItIs;    // the disk asked for
  bool fresh = false;      // a new volume is written: an empty disk is wanted
  std::string volumeFile;  // the volume file looked for in the root ("pak.003"); may be empty
  bool mount = true;       // a medium inserted but not mounted is mounted
};

// Room on the medium in a drive, for a drive that knows it better than its own capacity.
struct MediaCapacity {
  std::uint64_t bytes = 0;  // free space of the medium if the files under its root were gone
  std::uint32_t clusterBytes = 512;
};

// Where a drive's medium is. A removable drive is a device whose medium is mounted at a new
// path every time one is inserted, so the drive is found again after every disk request.
class MediaSource {
 public:
  virtual ~MediaSource() = default;

  // The host directory of the medium in the drive now, mounting it when it is inserted but not
  // mounted; empty when the drive holds no usable medium.
  virtual std::string locate(const DiskWanted& wanted) = 0;
  // Before the person is asked to change disks: what was written reaches the medium and the
  // medium is unmounted where that can be done, so it can be taken out.
  virtual void release() = 0;
  // At the end of a job (a backup's last volume, a restore, Quit): what was written reaches the
  // medium and a medium this program mounted is unmounted. True when a medium can now be taken
  // out that this program had mounted.
  virtual bool handBack() {
    release();
    return false;
  }
  // The capacity of the medium in the drive now; nullopt: the drive's own (or the real free
  // space when it has none).
  virtual std::optional<MediaCapacity> capacity() const { return std::nullopt; }
  // Why the medium found last cannot be used (French, with what to do): no such device, a disk
  // that cannot be mounted or whose mount cannot be found, a read-only disk or one that hides
  // its free space when writing. Empty when nothing is known against it; an empty drive is no
  // problem of its own (the disk request says what to do).
  virtual std::string problem(bool /*writing*/) const { return {}; }
  // For a drive whose disk changes take nothing out of the machine (a shelf that empties each
  // disk it takes out into one folder): that folder. A disk request then needs nobody and what
  // was written stays on the same medium. Empty for a drive whose disks are really changed.
  virtual std::string volumesStayIn() const { return {}; }
};

}  // namespace pavek
