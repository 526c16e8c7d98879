#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace pavek {

// One entry of a drive, reached from the drive's root one directory at a time without following
// a symbolic link anywhere on the way. Its directory stays open while the object lives, so what
// is done to the entry is done in that directory, whatever is renamed or linked meanwhile.
// Erasing files named by a list works on these: nothing is ever erased through a link.
class PinnedEntry {
 public:
  // nullopt when dosPath is not "d:\..." on a known drive, names the root itself, holds an
  // empty, "." or ".." component or one no host name can carry, or when a directory on the way
  // is missing, not a directory, a symbolic link or closed to this process. The last component
  // is matched ignoring letter case when no exact match exists, as every DOS path is.
  static std::optional<PinnedEntry> open(std::string_view dosPath);

  PinnedEntry(PinnedEntry&& other) noexcept = default;
  PinnedEntry& operator=(PinnedEntry&& other) noexcept = default;
  PinnedEntry(const PinnedEntry&) = delete;
  PinnedEntry& operator=(const PinnedEntry&) = delete;
  ~PinnedEntry() = default;

  // The name in its directory, as the file system stores it.
  const std::string& name() const { return name_; }
  // The entry is there (a dangling link is there).
  bool exists() const;
  bool isLink() const;

  // Clears the read-only attribute (gives the owner write permission). A link has no
  // attributes of its own and an entry already writable needs no change: both succeed. False
  // when the entry is not there or its permissions cannot be changed.
  bool makeWritable();
  // Removes an empty directory; a link in its place is removed itself, never its target.
  bool removeDirectory();
  // Deletes anything but a directory; a link is removed itself, never its target.
  bool deleteFile();
  // The entry itself opened as a directory (O_PATH), never through a link; -1 when it is no
  // directory. The caller owns the descriptor.
  int openDirectory() const;

 private:
  PinnedEntry(UniqueFd directory, std::string name)
      : directory_(std::move(directory)), name_(std::move(name)) {}

  UniqueFd directory_;  // the entry's directory, opened with O_PATH
  std::string name_;
};

}  // namespace pavek
