/*
 * Maps DOS or host paths onto Linux system calls and turns what they answer into DOS terms:
 * attribute bytes, clusters, plain success or failure. Path-based calls first ask DosPath for the
 * host path and fail if there is none; those that may create an entry use its creating variant
 * instead. lstat is used where a link itself is meant and stat where its target counts, and that
 * choice decides what each call can touch. Nothing is kept between calls, so apart from the umask
 * and the signal setting, state lives in the file system or the drive table.
 */
#include "platform/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/durability.h"
#include "platform/quiet_open.h"
#include "platform/unique_fd.h"

namespace pavek {

namespace {

std::optional<std::string> host(std::string_view path) {
  return DosPath::toHost(path);
}

std::string joinHost(const std::string& dir, const std::string& name) {
  // The root is a case of its own: "/" and "tmp" give "/tmp", not "//tmp".
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The attribute byte and size of one entry, by the rules in the header.
std::pair<std::uint8_t, std::uint64_t> describe(const std::string& hostPath) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) != 0) return {attr::kSystem, 0};
  // A link to a regular file takes on the size and permissions of its target; every other link
  // ends here as a system entry, which keeps walkers from looping through linked directories.
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (::stat(hostPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
      return {attr::kSystem, 0};
    }
    st = target;
  }
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = attr::kDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    return {attr::kSystem, 0};  // devices, pipes and sockets are never opened as files
  }
  // Directories reach this test too, so one its owner cannot write to answers 0x11, directory and
  // read-only together.
  if ((st.st_mode & S_IWUSR) == 0) a |= attr::kReadOnly;
  return {a, S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0};
}

// An entry is hidden by any special bit the mask does not allow. Attributes 0x11 with mask 0x10
// leave nothing and the entry is listed; with mask 0 the directory bit remains and it is not.
// Read-only is outside kSpecial, so it never hides anything.
bool listed(std::uint8_t attributes, std::uint8_t mask) {
  constexpr std::uint8_t kSpecial =
      attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kDirectory;
  return (attributes & kSpecial & ~mask) == 0;
}

// Adds up the regular files below dir, each rounded up to whole clusters, as a FAT disk would
// charge them. Links count for nothing, since lstat shows them as neither file nor directory, and
// a directory that cannot be opened adds 0. The cluster size must not be 0; diskFree passes at
// least 512.
std::uint64_t usedBytes(const std::string& dir, std::uint32_t cluster, int depth) {
  std::uint64_t used = 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return 0;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string p = joinHost(dir, name);
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Each level keeps its directory stream open while it recurses, so the depth limit also
      // bounds the descriptors in use.
      if (depth < 64) used += usedBytes(p, cluster, depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      const auto size = static_cast<std::uint64_t>(st.st_size);
      // With clusters of 512, a file of 1000 bytes counts as 1511 / 512 * 512 = 1024, and an empty
      // one as 0.
      used += (size + cluster - 1) / cluster * cluster;
    }
  }
  return used;
}

// True for "r" and "rb" but not for "r+", which may write and so must not take the read-only route
// in openFile.
bool readMode(const char* mode) {
  return mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

}  // namespace

bool listDirectory(std::string_view pattern, std::uint8_t mask, std::vector<DirEntry>& out) {
  // Cleared before anything can fail, so a false answer leaves an empty list and not the previous
  // one.
  out.clear();
  std::string_view dirPart = pattern;
  std::size_t cut = pattern.rfind('\\');
  if (cut == std::string_view::npos && !pattern.empty() && pattern.front() == '/') {
    cut = pattern.rfind('/');
  }
  if (cut != std::string_view::npos) {
    std::string_view last = pattern.substr(cut + 1);
    // Only a last part with a wildcard is cut off; without one the whole pattern names the
    // directory. The wildcard itself filters nothing: "*.txt" lists the same entries as "*.*".
    if (last.find('*') != std::string_view::npos || last.find('?') != std::string_view::npos) {
      // For "d:\*.*" the cut is at 2 and three characters are kept, because the root is "d:\" with
      // its backslash. For "d:\dir\*.*" the cut is at 6 and leaves "d:\dir".
      dirPart = pattern.substr(0, cut == 2 && DosPath::isDosPath(pattern) ? 3 : cut);
    }
  }
  auto dir = host(dirPart);
  if (!dir) return false;
  std::vector<std::string> names;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir->c_str()), &::closedir);
    if (!d) return false;
    while (const dirent* e = ::readdir(d.get())) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (name.find('\\') != std::string::npos) continue;  // no DOS path can carry it
      names.push_back(std::move(name));
    }
  }
  // readdir promises no order; sorting by bytes makes listings repeatable.
  std::sort(names.begin(), names.end());

  bool isRoot = false;
  // A DOS path of three characters, such as "c:\", is a drive root.
  if (auto dos = DosPath::fromHost(*dir)) isRoot = dos->size() == 3;
  if (!isRoot && (mask & attr::kDirectory) != 0) {
    out.push_back({".", attr::kDirectory, 0});
    out.push_back({"..", attr::kDirectory, 0});
  }
  for (auto& name : names) {
    auto [attributes, size] = describe(joinHost(*dir, name));
    if (listed(attributes, mask)) out.push_back({std::move(name), attributes, size});
  }
  return true;
}

std::optional<DiskFree> diskFree(int driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return std::nullopt;
  // Drive 1 is 'a', so 3 looks up 'c'. The range check above keeps the letter within a to z.
  const Drive* drive = DriveTable::current().find(static_cast<char>('a' + driveNumber - 1));
  if (drive == nullptr) return std::nullopt;
  struct stat st {};
  if (::stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::optional<std::uint64_t> capacity = drive->capacity;
  std::uint32_t clusterSize = drive->clusterSize;
  if (const auto medium = drive->media ? drive->media->capacity() : std::nullopt) {
    capacity = medium->bytes;  // an image that holds other files, or of another format
    clusterSize = medium->clusterBytes;
  }
  // A known capacity is measured against what the folder holds, so the drive seems to fill up like
  // the medium it stands for, whatever room the host disk has.
  if (capacity) {
    const std::uint32_t cluster = std::max<std::uint32_t>(clusterSize, 512);
    const std::uint64_t used = usedBytes(drive->root, cluster, 0);
    // The folder can hold more than the capacity; the unsigned subtraction would then wrap to a
    // huge number, so the answer is 0.
    const std::uint64_t left = *capacity > used ? *capacity - used : 0;
    // Sectors are fixed at 512 bytes here: a cluster of 2048 is reported as 4 sectors of 512.
    return DiskFree{left / cluster, cluster / 512, 512};
  }
  struct statvfs vfs {};
  if (::statvfs(drive->root.c_str(), &vfs) != 0) return std::nullopt;
  // Without a set capacity the host file system answers. f_bavail counts blocks open to ordinary
  // users, in units of f_frsize, hence one sector per cluster.
  return DiskFree{static_cast<std::uint64_t>(vfs.f_bavail), 1,
                  static_cast<std::uint32_t>(vfs.f_frsize)};
}

std::optional<std::uint8_t> readAttributes(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  if (!p || ::lstat(p->c_str(), &st) != 0) return std::nullopt;
  return describe(*p).first;
}

bool makeWritable(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  if (!p || ::lstat(p->c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;  // a link has no permissions; its target is not ours
  // chmod follows links, which is why they are turned away first. The other permission bits are
  // carried over, so 0444 becomes 0644.
  return ::chmod(p->c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool makeReadOnly(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  if (!p || ::lstat(p->c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;
  constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
  // Write permission goes for group and others too, so 0664 becomes 0444.
  return ::chmod(p->c_str(), st.st_mode & 07777 & ~kWriteBits) == 0;
}

bool setModificationTime(std::string_view path, std::int64_t seconds) {
  auto p = host(path);
  if (!p) return false;
  struct timespec times[2]{};
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_sec = static_cast<time_t>(seconds);
  // Both nanosecond fields stay 0 from the initialisation, so the times fall on whole seconds.
  return ::utimensat(AT_FDCWD, p->c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool makeDirectory(std::string_view path) {
  auto p = DosPath::toHostCreating(path);
  return p && ::mkdir(p->c_str(), 0777) == 0;
}

bool removeDirectory(std::string_view path) {
  auto p = host(path);
  return p && ::rmdir(p->c_str()) == 0;
}

bool deleteFile(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  if (!p || ::lstat(p->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p->c_str()) == 0;
}

bool exists(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  return p && ::lstat(p->c_str(), &st) == 0;
}

bool isDirectory(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  return p && ::stat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSymbolicLink(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  return p && ::lstat(p->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// access follows links and judges by the real user id, not the effective one.
bool isWritable(std::string_view path) {
  auto p = host(path);
  return p && ::access(p->c_str(), W_OK) == 0;
}

std::optional<EntryInfo> entryInfo(std::string_view path) {
  auto p = host(path);
  struct stat st {};
  if (!p || ::lstat(p->c_str(), &st) != 0) return std::nullopt;
  EntryInfo info;
  info.directory = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
  info.permissions = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  return info;
}

unsigned newFilePermissions() {
  // The umask can only be read by setting it, so the old value is put back at once. With 022 the
  // answer is 0666 less 022, that is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~static_cast<unsigned>(mask);
}

bool ensureDirectory(std::string_view path) {
  auto p = DosPath::toHostCreating(path);
  if (!p) return false;
  if (::mkdir(p->c_str(), 0777) == 0) return true;
  // Trying mkdir first and looking afterwards leaves no gap in which another process could create
  // the directory and turn success into failure.
  if (errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool setPermissions(std::string_view path, unsigned permissions) {
  auto p = host(path);
  struct stat st {};
  // A link is refused here, whereas makeWritable and makeReadOnly report success on one.
  if (!p || ::lstat(p->c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  return ::chmod(p->c_str(), static_cast<mode_t>(permissions)) == 0;
}

bool replaceFile(std::string_view from, std::string_view to) {
  auto f = host(from);
  auto t = host(to);
  // rename swaps the name atomically but only within one file system; across two it fails and
  // leaves both files as they were.
  return f && t && ::rename(f->c_str(), t->c_str()) == 0;
}

std::FILE* openFile(std::string_view path, const char* mode) {
  // Writing creates (or truncates) the file of exactly that name.
  const bool creating = mode != nullptr && mode[0] == 'w';
  auto p = creating ? DosPath::toHostCreating(path) : host(path);
  if (!p || mode == nullptr || *mode == '\0') return nullptr;
  struct stat st {};
  if (::stat(p->c_str(), &st) == 0) {
    // Checked before opening, because opening a pipe could block until its other end is opened.
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return nullptr;
    }
  } else if (readMode(mode)) {
    return nullptr;
  }
  std::string m(mode);
  if (m.find('e') == std::string::npos) m += 'e';  // close on exec
  if (!readMode(mode)) return std::fopen(p->c_str(), m.c_str());
  // Reading a file (a source being compressed among them) leaves its access time.
  UniqueFd fd(QuietOpen::at(AT_FDCWD, p->c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return nullptr;
  std::FILE* file = ::fdopen(fd.get(), m.c_str());
  // fdopen owns the descriptor only when it succeeds; letting go earlier would leak it on failure,
  // and not letting go would close it twice.
  if (file != nullptr) fd.release();
  return file;
}

std::optional<std::uint64_t> fileLength(std::FILE* file) {
  if (file == nullptr) return std::nullopt;
  // With nothing waiting in the stream, the file system knows the length: no seeking.
  struct stat st {};
  if (__fpending(file) == 0 && ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
    return static_cast<std::uint64_t>(st.st_size);
  }
  // Reached when output is still buffered or the file is not a regular one. Seeking flushes
  // pending output first, so the end includes it, and the position is then restored.
  const off_t here = ::ftello(file);
  if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
  const off_t end = ::ftello(file);
  if (::fseeko(file, here, SEEK_SET) != 0 || end < 0) return std::nullopt;
  return static_cast<std::uint64_t>(end);
}

std::optional<std::uint64_t> fileSize(std::string_view path) {
  struct stat st {};
  const bool found =
      DosPath::lookAt(path, [&](const std::string& p) { return ::stat(p.c_str(), &st) == 0; });
  if (!found || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::string temporaryName(std::string_view prefix) {
  const char* dir = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, since its meaning would change with the working directory.
  std::string base = dir != nullptr && *dir == '/' ? dir : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string name = joinHost(base, std::string(prefix) + "XXXXXX");
  // Only the name is wanted: the file stays, its descriptor goes.
  if (!UniqueFd(::mkostemp(name.data(), O_CLOEXEC))) return {};
  return name;
}

void ignoreFileSizeSignal() {
  std::signal(SIGXFSZ, SIG_IGN);
}

bool syncFile(std::FILE* file, std::string_view path) {
  // The stream's own buffer has to reach the kernel before the descriptor is synced, or the last
  // bytes would be missing on the medium. The directory comes last, so that the name lasts as well
  // as the data.
  if (file == nullptr || std::fflush(file) != 0) return false;
  auto p = host(path);
  return p && syncFileData(::fileno(file), *p) && syncDirectoryOf(*p);
}

}  // namespace pavek
