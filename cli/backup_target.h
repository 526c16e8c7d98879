#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/drive_table.h"
#include "platform/image_drive.h"
#include "platform/shelf_drive.h"

namespace pavek::cli {

// Where `backup` writes its volumes: a folder, a removable drive (--to removable:N), a shelf
// of simulated disks in a folder (--disk-size) or floppy images (--to-images). It puts the
// target drive in the drive table beside the source and takes the last disk out at the end.
class BackupTarget {
 public:
  static constexpr char kSourceDrive = 'c';
  static constexpr char kTargetDrive = 'a';
  // A disk size and its cluster, as DriveTable::parseSize reads them.
  using DiskSize = std::optional<std::pair<std::uint64_t, std::uint32_t>>;
  // What the caller returns when a step refuses; kGoOn when it may go on.
  static constexpr int kGoOn = -1;

  // Finds the drive or the folder named by --to (made when missing) or --to-images, with the
  // source drive at root: kGoOn, or the exit status after telling why not.
  int locate(const std::string& toText, bool images, const DiskSize& diskSize,
             const std::filesystem::path& root);
  // The target folder (the drive's mount point for a removable drive).
  const std::filesystem::path& folder() const { return target_; }
  // Puts the target drive in the drive table beside the source: kGoOn or the exit status.
  int mount(const std::filesystem::path& root, bool images, const DiskSize& diskSize);
  // Volumes go to simulated disks (a shelf or images), which never need a person.
  bool simulated() const { return shelf_ || imageDrive_; }
  // The folder the volume being written is in.
  std::string volumeFolder() const;
  // The folder of the disk in the drive now; empty when a removable drive holds none.
  std::string diskNow() const;
  // Takes the last simulated disk out into the target; false when that failed (told).
  bool takeOut(const std::filesystem::path& root);

 private:
  std::optional<Drive> medium_;
  std::filesystem::path target_;
  std::shared_ptr<ShelfDrive> shelf_;
  std::shared_ptr<ImageDrive> imageDrive_;
};

}  // namespace pavek::cli
