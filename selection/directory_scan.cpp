/*
 * Lists one host directory entry by entry and answers questions about single entries in it. The
 * constructor opens the directory once; next() walks the stream, while readableLength() and
 * hasContents() look names up relative to the same descriptor and do not disturb the walk. The
 * type readdir reports is used where it suffices, and a status call is made only for links and
 * unknown types. A failed open leaves an object whose calls find nothing, with the reason in
 * error().
 */
#include "selection/directory_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_dir.h"

namespace pavek {
namespace {

// Matches exactly "." and ".."; names such as ".x" or "..." are ordinary entries.
bool isDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

// A host name cannot contain "/", so in the result a slash can only stand for a backslash: "a\b"
// becomes "a/b".
std::string DirectoryScan::dosName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

DirectoryScan::DirectoryScan(const std::string& hostPath, bool everyKind) : everyKind_(everyKind) {
  fd_ = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  dir_ = ::fdopendir(fd_);
  if (dir_ == nullptr) {
    // errno is saved before close, which may overwrite it. Resetting fd_ then makes the lookups
    // return early instead of using a closed descriptor.
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
  }
}

DirectoryScan::~DirectoryScan() {
  if (dir_ != nullptr) ::closedir(dir_);  // closes fd_ too
}

bool DirectoryScan::next(Entry& out) {
  if (dir_ == nullptr) return false;
  while (const dirent* d = ::readdir(dir_)) {
    if (isDot(d->d_name)) continue;
    if (everyKind_) {
      bool directory = d->d_type == DT_DIR;
      bool other = d->d_type != DT_DIR && d->d_type != DT_REG;
      // Some file systems report no type, so the entry itself is asked, without following a link.
      // One that vanished since it was read is skipped.
      if (d->d_type == DT_UNKNOWN) {
        struct stat own {};
        if (::fstatat(fd_, d->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        directory = S_ISDIR(own.st_mode);
        other = !directory && !S_ISREG(own.st_mode);
      }
      out.name = d->d_name;
      out.directory = directory;
      out.other = other;
      return true;
    }
    // In a DOS path the backslash separates folders, so such a name could not be told from a path.
    if (std::strchr(d->d_name, '\\') != nullptr) continue;
    bool directory = false;
    switch (d->d_type) {
      case DT_DIR:
        directory = true;
        break;
      case DT_REG:
        break;
      case DT_LNK:
      case DT_UNKNOWN: {
        struct stat st {};
        if (::fstatat(fd_, d->d_name, &st, 0) != 0) continue;  // dangling
        if (S_ISDIR(st.st_mode)) {
          if (d->d_type == DT_LNK) continue;  // a link to a directory is never walked
          // The first call followed links, so an unknown entry that leads to a directory may be a
          // link; this second look lets only a real directory through.
          struct stat own {};
          if (::fstatat(fd_, d->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(own.st_mode)) {
            continue;
          }
          directory = true;
        } else if (!S_ISREG(st.st_mode)) {
          continue;
        }
        break;
      }
      default:
        continue;  // pipes, sockets, devices
    }
    out.name = d->d_name;
    out.directory = directory;
    out.other = false;
    return true;
  }
  return false;
}

std::optional<std::uint64_t> DirectoryScan::readableLength(const std::string& name,
                                                           int* error) const {
  if (error != nullptr) *error = 0;
  if (fd_ < 0) return std::nullopt;
  // Asked rather than opened: the kernel answers by the rules an open for reading meets, for
  // the same user, and nothing is opened (a pipe or a device never is).
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, 0) != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  // Here nullopt comes with *error still 0, which tells "not a regular file" from a failed check.
  // Links are followed, so a link gives its target's length.
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  if (::faccessat(fd_, name.c_str(), R_OK, AT_EACCESS) != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool DirectoryScan::hasContents(const std::string& name, int* error) const {
  if (error != nullptr) *error = 0;
  if (fd_ < 0) return false;
  const int f = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  // From here the stream owns f; only when fdopendir fails must it be closed by hand, after errno
  // is saved.
  const UniqueDir sub(::fdopendir(f));
  if (!sub) {
    if (error != nullptr) *error = errno;
    ::close(f);
    return false;
  }
  bool found = false;
  while (const dirent* d = ::readdir(sub.get())) {
    // Backslash names count by the same rule as in next(), but types are not looked at, so a lone
    // dangling link makes a folder count as filled.
    if (!isDot(d->d_name) && (everyKind_ || std::strchr(d->d_name, '\\') == nullptr)) {
      found = true;
      break;
    }
  }
  return found;
}

}  // namespace pavek
