#pragma once

#include <dirent.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavek {

// Reads one host directory as the ordinary listing (mask 0x10) sees it, without a status call
// per entry, so that expanding a large tree costs little more than walking it. Listed:
// directories, and regular files or links to them. Left out, as the listing leaves them out:
// "." and "..", links to directories and dangling links (so nothing walks through a link),
// pipes, sockets and devices (system entries), and names holding a backslash.
// With everyKind (a backup that keeps attributes) everything but "." and ".." is listed: every
// link, whatever it points to, as an entry that is no directory (never walked), and pipes,
// sockets, devices and backslash names as well.
class DirectoryScan {
 public:
  struct Entry {
    std::string name;  // as the file system stores it
    bool directory = false;
    bool other = false;  // with everyKind: a link, pipe, socket or device
  };

  explicit DirectoryScan(const std::string& hostPath, bool everyKind = false);

  // The text of a host name in a DOS path: a backslash inside it becomes "/".
  static std::string dosName(std::string_view name);
  ~DirectoryScan();
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;

  bool ok() const { return dir_ != nullptr; }
  // The errno of opening the directory, 0 when it opened.
  int error() const { return error_; }
  bool next(Entry& out);

  // The length of an entry that is a regular file the user may open for reading; nullopt
  // when it is not one or may not be read. *error gets the errno of what failed (as an open
  // would: "permission denied", "no such file"), else 0. Nothing is opened.
  std::optional<std::uint64_t> readableLength(const std::string& name, int* error = nullptr) const;
  // Whether a subdirectory holds anything besides "." and ".." (hidden and system entries
  // count, as in the full listing); false when it cannot be read, *error then getting the
  // errno (else 0).
  bool hasContents(const std::string& name, int* error = nullptr) const;

 private:
  DIR* dir_ = nullptr;
  int fd_ = -1;
  bool everyKind_ = false;
  int error_ = 0;
};

}  // namespace pavek
