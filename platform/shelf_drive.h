#pragma once

#include <string_view>

#include <string>
#include <vector>

#include "platform/media_source.h"
#include "platform/unique_fd.h"

namespace pavek {

// The disk folder of a one-folder shelf is DIR/.pavek-disk-XXXXXX.
inline constexpr std::string_view kShelfStagingPrefix = ".pavek-disk-";

// How the disks of a shelf are kept.
enum class ShelfLayout {
  FolderPerDisk,  // every disk is a folder of the shelf: disk-001, disk-002, ...
  OneFolder,      // a disk taken out is emptied into the shelf folder, every volume side by side
};

// A drive without a real medium: a shelf of simulated disks. Every new volume of a backup is
// written on a fresh disk, and a restore finds on the shelf the disk that holds the volume it
// asks for, so the person only presses OK at each disk request.
class ShelfDrive : public MediaSource {
 public:
  ShelfDrive(std::string folder, ShelfLayout layout);
  ~ShelfDrive() override;  // OneFolder: the disk in the drive is taken out
  ShelfDrive(const ShelfDrive&) = delete;
  ShelfDrive& operator=(const ShelfDrive&) = delete;

  std::string locate(const DiskWanted& wanted) override;
  void release() override {}
  std::string volumesStayIn() const override {
    return layout_ == ShelfLayout::OneFolder ? folder_ : std::string();
  }

  // False when the shelf folder or the drive could not be made.
  bool ok() const { return ok_; }
  const std::string& folder() const { return folder_; }
  // Host folder of the disk in the drive.
  std::string inDrive() const;
  // FolderPerDisk: the disk folders, oldest first.
  std::vector<std::string> disks() const;
  // OneFolder: moves what the disk in the drive holds into the shelf folder; false when a file
  // could not be moved (it stays in the drive).
  bool takeOut();

 private:
  std::string newDisk();
  std::string pickForReading(const DiskWanted& wanted);
  void putInDrive(const std::string& diskName);
  void removeStaleDrives() const;

  std::string folder_;
  ShelfLayout layout_;
  bool ok_ = false;
  std::string staging_;   // OneFolder: the drive, a folder inside the shelf folder
  UniqueFd stagingLock_;  // held while this run uses the drive, so no other run removes it
  std::string current_;   // FolderPerDisk: name of the disk in the drive
  int lastVolume_ = DiskWanted::kAsItIs;
  std::string lastFile_;
};

}  // namespace pavek
