#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavek {

// A FAT12/FAT16 floppy image file, read and written through mtools (the file system itself is
// never written by this program). Every path is absolute.
class FatImage {
 public:
  struct Space {
    std::uint64_t freeBytes = 0;
    std::uint32_t clusterBytes = 512;
  };
  struct Entry {
    std::string name;  // as stored in the root folder ("pak.001", "Hid.TXT")
    bool directory = false;
  };

  explicit FatImage(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Whether mtools and mkfs.fat can be run at all.
  static bool toolsPresent();
  // Makes a new, empty image of a floppy format of that many kilobytes (360, 720, 1200, 1440,
  // 2880); false when the file exists or the format is not one of those.
  static bool format(const std::string& path, unsigned kilobytes, std::string* error = nullptr);
  // The floppy format whose free space a formatted disk has (1457664 -> 1440), 0 for none.
  static unsigned kilobytesOf(std::uint64_t freeBytes);

  // The entries of the root folder; nullopt when the file is no FAT image mtools can read.
  std::optional<std::vector<Entry>> list(std::string* error = nullptr) const;
  std::optional<Space> space(std::string* error = nullptr) const;
  // Copies a host file into the root folder under name, replacing a file of that name.
  bool copyIn(const std::string& hostFile, const std::string& name,
              std::string* error = nullptr) const;
  // Copies the root file name out to hostFile.
  bool copyOut(const std::string& name, const std::string& hostFile,
               std::string* error = nullptr) const;
  // Removes the root file name, read-only or not.
  bool remove(const std::string& name, std::string* error = nullptr) const;

 private:
  std::string path_;
};

}  // namespace pavek
