#pragma once

#include <cstdint>
#include <string>

namespace pavek {

// What a backup is asked to do, read from the dialog's check boxes and fields (or the command
// line) when the command runs.
struct ArchiveOptions {
  // Drive letter, ":\", archive name and a full stop: "a:\pak.".
  std::string basePath;
  // The target drive, lower case.
  char driveLetter = 'a';
  // How many items will be passed to AddFile (the range of the file gauge).
  std::uint16_t fileCount = 0;
  // Ask for a protection code and scramble every stored form with it.
  bool protect = false;
  // Try compression on every file until one does not shrink.
  bool compress = false;
  // Empty the target disk before each volume file is created.
  bool quickClear = false;
  // Entry names keep the directory path below the drive.
  bool tree = false;
};

}  // namespace pavek
