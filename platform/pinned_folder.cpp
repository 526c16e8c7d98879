/*
 * Works by name on the entries of one open directory: describes, moves, copies and removes them.
 * open() turns a DOS path into an O_PATH descriptor that the object owns; the other methods hand
 * it to the system calls, so they stay in that directory even if its path is renamed. Names are
 * taken as given: a caller that wants DOS matching without regard to case asks storedName() first.
 */
#include "platform/pinned_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/pinned_entry.h"
#include "platform/unique_dir.h"

namespace pavek {

namespace {

// An id without an account, or one whose record does not fit the buffer, is given as its number.
std::string userName(uid_t uid) {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::string groupName(gid_t gid) {
  std::array<char, 4096> buffer{};
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

// EXDEV is kept apart because a rename cannot cross file systems, whereas copyTo can.
FolderResult fromErrno(int error) {
  if (error == EEXIST || error == ENOTEMPTY) return FolderResult::Exists;
  if (error == ENOENT) return FolderResult::Missing;
  if (error == EXDEV) return FolderResult::CrossDevice;
  return FolderResult::Failed;
}

}  // namespace

std::optional<PinnedFolder> PinnedFolder::open(std::string_view dosPath) {
  if (!DosPath::isDosPath(dosPath) || dosPath.size() < 3) return std::nullopt;
  // A bare root such as "c:\" has three characters and is opened from the drive table, because
  // PinnedEntry refuses a path that names no entry.
  if (dosPath.size() == 3) {
    const Drive* drive = DriveTable::current().find(DosPath::driveLetter(dosPath));
    if (drive == nullptr || drive->root.empty()) return std::nullopt;
    const int fd = ::open(drive->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return PinnedFolder(fd);
  }
  std::string path(dosPath);
  // PinnedEntry refuses a final backslash, so "c:\docs\" is passed on as "c:\docs".
  if (path.back() == '\\') path.pop_back();
  const std::optional<PinnedEntry> entry = PinnedEntry::open(path);
  if (!entry) return std::nullopt;
  const int fd = entry->openDirectory();
  if (fd < 0) return std::nullopt;
  return PinnedFolder(fd);
}

// The source is left with -1, so its destructor closes nothing.
PinnedFolder::PinnedFolder(PinnedFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PinnedFolder& PinnedFolder::operator=(PinnedFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PinnedFolder::~PinnedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// An exact match wins. Otherwise the smallest match in byte order is taken, so the answer does not
// depend on the order of readdir: for "readme", "README" is preferred to "Readme".
std::string PinnedFolder::storedName(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  // An O_PATH descriptor cannot be listed, so the directory is opened again for reading. The
  // stream owns the new descriptor once fdopendir succeeds; until then it must be closed here.
  const int readable = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return name;
  const UniqueDir d(::fdopendir(readable));
  if (!d) {
    ::close(readable);
    return name;
  }
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view stored = e->d_name;
    if (stored == "." || stored == "..") continue;
    if (DosPath::equalsIgnoringCase(stored, name) && (!best || stored < *best)) {
      best = std::string(stored);
    }
  }
  return best.value_or(name);
}

std::optional<EntryFacts> PinnedFolder::facts(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  EntryFacts facts;
  if (S_ISREG(st.st_mode)) {
    facts.kind = EntryFacts::Kind::File;
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = EntryFacts::Kind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    facts.kind = EntryFacts::Kind::Link;
    std::vector<char> text(4096);
    const ssize_t n = ::readlinkat(fd_, name.c_str(), text.data(), text.size());
    // readlinkat writes no terminator, so the length comes from n.
    if (n > 0) facts.linkTarget.assign(text.data(), static_cast<std::size_t>(n));
  }
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modified = st.st_mtim.tv_sec;
  facts.accessed = st.st_atim.tv_sec;
  facts.changed = st.st_ctim.tv_sec;
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  facts.mode = st.st_mode & 07777;
  facts.owner = userName(st.st_uid);
  facts.group = groupName(st.st_gid);
  return facts;
}

bool PinnedFolder::exists(const std::string& name) const {
  struct stat st {};
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

FolderResult PinnedFolder::moveTo(const std::string& name, const PinnedFolder& target,
                                  const std::string& newName) const {
  if (!exists(name)) return FolderResult::Missing;
  // renameat2 with RENAME_NOREPLACE: the check and the move are one step.
  if (::renameat2(fd_, name.c_str(), target.fd_, newName.c_str(), RENAME_NOREPLACE) == 0) {
    return FolderResult::Done;
  }
  return fromErrno(errno);
}

// Copies a link as a link and a regular file with its contents, mode and times; other types are
// refused. The owner is not carried over.
FolderResult PinnedFolder::copyTo(const std::string& name, const PinnedFolder& target,
                                  const std::string& newName) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FolderResult::Missing;
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> text(4096);
    // One byte is held back for the terminator added below.
    const ssize_t n = ::readlinkat(fd_, name.c_str(), text.data(), text.size() - 1);
    if (n < 0) return FolderResult::Failed;
    text[static_cast<std::size_t>(n)] = '\0';
    if (::symlinkat(text.data(), target.fd_, newName.c_str()) != 0) return fromErrno(errno);
    return FolderResult::Done;
  }
  if (!S_ISREG(st.st_mode)) return FolderResult::Failed;
  const int in = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return fromErrno(errno);
  // O_EXCL makes a taken name answer Exists instead of being overwritten, so the cleanup after a
  // failure concerns a file created here. Mode 0600 keeps other users out until the real mode is
  // set.
  const int out = ::openat(target.fd_, newName.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    // close may change errno, so it is saved first.
    const int error = errno;
    ::close(in);
    return fromErrno(error);
  }
  bool ok = true;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take less than asked: if 200000 of 262144 bytes go out, the next turn sends the
    // remaining 62144 from offset 200000.
    for (ssize_t at = 0; at < n;) {
      const ssize_t w = ::write(out, buffer.data() + at, static_cast<std::size_t>(n - at));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      at += w;
    }
    if (!ok) break;
  }
  // Set after the last write, since each write would move the modification time again.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0;
  // close stands first so that it runs even when ok is already false; it can also report a late
  // write error.
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlinkat(target.fd_, newName.c_str(), 0);
    return FolderResult::Failed;
  }
  return FolderResult::Done;
}

FolderResult PinnedFolder::makeDirectory(const std::string& name) const {
  // The process's umask reduces these permissions.
  if (::mkdirat(fd_, name.c_str(), 0777) == 0) return FolderResult::Done;
  return fromErrno(errno);
}

bool PinnedFolder::removeFile(const std::string& name) const {
  struct stat st {};
  // The look does not follow links, so a link to a directory passes and is itself removed.
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  return ::unlinkat(fd_, name.c_str(), 0) == 0;
}

bool PinnedFolder::sameAs(const PinnedFolder& other) const {
  struct stat a {};
  struct stat b {};
  // Inode numbers repeat between file systems, so the device must match too.
  return ::fstat(fd_, &a) == 0 && ::fstat(other.fd_, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace pavek
