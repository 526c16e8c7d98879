#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavek {

// What one entry of a folder is, read without following it when it is a link.
struct EntryFacts {
  enum class Kind { File, Directory, Link, Other };
  Kind kind = Kind::Other;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970
  std::int64_t accessed = 0;
  std::int64_t changed = 0;  // status changed
  std::uint32_t mode = 0;    // permission bits
  std::string owner;         // user name, or the number when it has none
  std::string group;
  std::string linkTarget;  // a link's text, as stored
};

enum class FolderResult {
  Done,
  Exists,       // the target name is taken; nothing was changed
  Missing,      // the source is not there
  CrossDevice,  // a move between two file systems
  Failed,       // refused by the system (permission, full disk, ...)
};

// A directory of a drive held open, reached from the drive's root one directory at a time
// without following a link (the drive's root itself may be one). Everything it does is done in
// it by name, never through a link: what a link names is never read, written or moved.
class PinnedFolder {
 public:
  // "d:\" or "d:\dir\sub"; nullopt when it is no directory reached that way.
  static std::optional<PinnedFolder> open(std::string_view dosPath);

  PinnedFolder(PinnedFolder&& other) noexcept;
  PinnedFolder& operator=(PinnedFolder&& other) noexcept;
  PinnedFolder(const PinnedFolder&) = delete;
  PinnedFolder& operator=(const PinnedFolder&) = delete;
  ~PinnedFolder();

  // The name as the folder stores it: itself, else one that matches ignoring letter case.
  std::string storedName(const std::string& name) const;
  std::optional<EntryFacts> facts(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Moves name to target/newName; never replaces what is there.
  FolderResult moveTo(const std::string& name, const PinnedFolder& target,
                      const std::string& newName) const;
  // Copies a file (a link as a link) to target/newName with its mode and times; never
  // replaces what is there, and leaves nothing behind when it fails.
  FolderResult copyTo(const std::string& name, const PinnedFolder& target,
                      const std::string& newName) const;
  FolderResult makeDirectory(const std::string& name) const;
  // Removes anything but a directory (a link itself).
  bool removeFile(const std::string& name) const;
  // The same directory as other (device and inode).
  bool sameAs(const PinnedFolder& other) const;

 private:
  explicit PinnedFolder(int fd) : fd_(fd) {}
  int fd_ = -1;  // opened with O_PATH
};

}  // namespace pavek
