#include "platform/file_handle.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>

#include <atomic>
#include <utility>

#include "platform/dos_path.h"
#include "platform/durability.h"
#include "platform/file_services.h"
#include "platform/leftover_sweep.h"
#include "platform/unique_fd.h"

namespace pavek {

FileHandle FileHandle::open(std::string_view path, const char* mode) {
  FileHandle handle;
  // Writing creates (or truncates) the file of exactly that name.
  auto host =
      mode != nullptr && mode[0] == 'w' ? DosPath::toHostCreating(path) : DosPath::toHost(path);
  if (!host) return handle;
  handle.file_ = openFile(*host, mode);
  if (handle.file_ != nullptr) handle.path_ = std::move(*host);
  return handle;
}

FileHandle FileHandle::adopt(std::FILE* file) {
  FileHandle handle;
  handle.file_ = file;
  return handle;
}

FileHandle FileHandle::createBeside(std::string_view hostPath, unsigned permissions, bool exact) {
  static unsigned counter = 0;
  static const auto process = static_cast<unsigned>(::getpid());
  FileHandle handle;
  const std::size_t cut = hostPath.rfind('/');
  if (cut == std::string_view::npos) return handle;
  const std::string directory(hostPath.substr(0, cut + 1));
  sweepLeftovers(directory);  // what a killed run left beside its targets
  const auto mode = static_cast<mode_t>(permissions);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, ".pavek-%x-%x", process, counter++);
    std::string path = directory + name;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) {
      if (errno == EEXIST) continue;
      return handle;
    }
    if ((exact && ::fchmod(fd.get(), mode) != 0) ||
        (handle.file_ = ::fdopen(fd.get(), "wb")) == nullptr) {
      fd.reset();
      ::unlink(path.c_str());
      return handle;
    }
    fd.release();  // the stream owns it now
    handle.path_ = std::move(path);
    return handle;
  }
  return handle;
}

FileHandle FileHandle::createUnnamedBeside(std::string_view hostPath, unsigned permissions,
                                           bool exact) {
  const std::size_t cut = hostPath.rfind('/');
  if (cut == std::string_view::npos) return FileHandle();
  const std::string directory(hostPath.substr(0, cut + 1));
  sweepLeftovers(directory);  // what a killed run left beside its targets
  const auto mode = static_cast<mode_t>(permissions);
  UniqueFd fd(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!fd) return createBeside(hostPath, permissions, exact);
  FileHandle handle;
  if ((exact && ::fchmod(fd.get(), mode) != 0) ||
      (handle.file_ = ::fdopen(fd.get(), "wb")) == nullptr) {
    return handle;
  }
  fd.release();  // the stream owns it now
  handle.unnamed_ = true;
  return handle;
}

FileHandle FileHandle::createNewIn(int directory, const std::string& name,
                                   const std::string& hostPath, unsigned permissions) {
  FileHandle handle;
  const int fd =
      ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               static_cast<mode_t>(permissions));
  if (fd < 0) return handle;
  handle.file_ = ::fdopen(fd, "wb");
  if (handle.file_ == nullptr) {
    ::close(fd);
    ::unlinkat(directory, name.c_str(), 0);
    return handle;
  }
  handle.path_ = hostPath;
  return handle;
}

namespace {

// Gives the unnamed file open as fd the name `name` in the directory; answers 0 or the error.
int linkUnnamedAt(int fd, int directory, const char* name) {
  // Linking by descriptor needs a right most users lack; once refused, the process's view of
  // the descriptor is used from then on.
  static std::atomic<bool> byDescriptor = true;
  if (byDescriptor) {
    if (::linkat(fd, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return errno;
    if (errno == ENOENT || errno == EPERM) byDescriptor = false;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, directory, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the unnamed file open as fd the name path; answers 0 or the error.
int linkUnnamed(int fd, const std::string& path) {
  return linkUnnamedAt(fd, AT_FDCWD, path.c_str());
}

}  // namespace

bool FileHandle::placeAt(std::string_view hostPath) {
  if (file_ == nullptr) return false;
  const std::string target(hostPath);
  if (!unnamed_) {
    const std::string written = path_;
    // A file that takes another's place is on the medium first, so that a stop in between
    // cannot leave neither.
    struct stat there {};
    const bool replacing = ::lstat(target.c_str(), &there) == 0;
    bool placed = (!replacing || syncData()) && close();
    placed = placed && ::rename(written.c_str(), target.c_str()) == 0;
    if (!placed) ::unlink(written.c_str());
    if (placed && replacing) syncDirectoryOf(target);
    return placed;
  }
  // The file lives on in a second descriptor while the stream is closed, so that an error
  // closing it still keeps it from its place.
  const UniqueFd copy(::fcntl(::fileno(file_), F_DUPFD_CLOEXEC, 0));
  const int fd = copy.get();
  const bool closed = close();
  if (!copy) return false;
  bool placed = false;
  if (closed) {
    const int error = linkUnnamed(fd, target);
    if (error == 0) {
      placed = true;
    } else if (error == EEXIST) {
      // A file is there: linked beside under a name of its own, then renamed over it.
      static unsigned counter = 0;
      static const auto process = static_cast<unsigned>(::getpid());
      const std::string directory = target.substr(0, target.rfind('/') + 1);
      sweepLeftovers(directory);  // what a killed run left beside its targets
      for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, ".pavek-%x-u%x", process, counter++);
        const std::string beside = directory + name;
        const int linked = linkUnnamed(fd, beside);
        if (linked == EEXIST) continue;
        if (linked != 0) break;
        // The file takes another's place: on the medium first, so that a stop in between
        // cannot leave neither.
        placed = syncFileData(fd, target) && ::rename(beside.c_str(), target.c_str()) == 0;
        if (!placed) ::unlink(beside.c_str());
        if (placed) syncDirectoryOf(target);
        break;
      }
    }
  }
  return placed;
}

void FileHandle::discard() {
  const std::string written = path_;
  const bool named = !unnamed_ && !written.empty();
  close();
  if (named) ::unlink(written.c_str());
}

bool FileHandle::setPermissions(unsigned permissions) {
  return file_ != nullptr && ::fchmod(::fileno(file_), static_cast<mode_t>(permissions)) == 0;
}

bool FileHandle::setOwner(unsigned owner, unsigned group) {
  return file_ != nullptr &&
         ::fchown(::fileno(file_), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0;
}

FileHandle::~FileHandle() {
  close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      buffer_(std::move(other.buffer_)),
      path_(std::move(other.path_)),
      unnamed_(std::exchange(other.unnamed_, false)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::exchange(other.file_, nullptr);
    buffer_ = std::move(other.buffer_);
    path_ = std::move(other.path_);
    unnamed_ = std::exchange(other.unnamed_, false);
  }
  return *this;
}

void FileHandle::setBuffer(std::size_t bytes) {
  if (file_ == nullptr) return;
  // Left as it comes: the stream fills it before it reads from it.
  std::unique_ptr<char[]> buffer(new char[bytes]);
  if (std::setvbuf(file_, buffer.get(), _IOFBF, bytes) == 0) buffer_ = std::move(buffer);
}

void FileHandle::setUnbuffered() {
  if (file_ != nullptr && std::setvbuf(file_, nullptr, _IONBF, 0) == 0) buffer_.reset();
}

std::size_t FileHandle::read(void* bytes, std::size_t n) {
  return file_ == nullptr ? 0 : std::fread(bytes, 1, n, file_);
}

std::size_t FileHandle::write(const void* bytes, std::size_t n) {
  return file_ == nullptr ? 0 : std::fwrite(bytes, 1, n, file_);
}

bool FileHandle::flush() {
  return file_ != nullptr && std::fflush(file_) == 0;
}

bool FileHandle::seek(std::uint64_t offset) {
  return file_ != nullptr && ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<std::uint64_t> FileHandle::position() const {
  if (file_ == nullptr) return std::nullopt;
  const off_t here = ::ftello(file_);
  if (here < 0) return std::nullopt;
  return static_cast<std::uint64_t>(here);
}

std::optional<std::uint64_t> FileHandle::length() {
  return fileLength(file_);
}

bool FileHandle::failed() const {
  return file_ == nullptr || std::ferror(file_) != 0;
}

bool FileHandle::truncate(std::uint64_t length) {
  if (file_ == nullptr) return false;
  __fpurge(file_);
  std::clearerr(file_);
  return ::ftruncate(::fileno(file_), static_cast<off_t>(length)) == 0 && seek(length);
}

void FileHandle::startWriteback(std::uint64_t from, std::uint64_t bytes) {
  if (file_ == nullptr) return;
  ::sync_file_range(::fileno(file_), static_cast<off_t>(from), static_cast<off_t>(bytes),
                    SYNC_FILE_RANGE_WRITE);
}

bool FileHandle::sync() {
  return syncFile(file_, path_);
}

bool FileHandle::syncData() {
  return file_ != nullptr && std::fflush(file_) == 0 && syncFileData(::fileno(file_), path_);
}

bool FileHandle::close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  buffer_.reset();
  unnamed_ = false;
  return ok;
}

}  // namespace pavek
