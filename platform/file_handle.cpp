#include "file_handle.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>

#include <utility>

#include "dos_path.h"
#include "file_services.h"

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

FileHandle FileHandle::createBeside(std::string_view hostPath, unsigned permissions, bool exact) {
  static unsigned counter = 0;
  static const auto process = static_cast<unsigned>(::getpid());
  FileHandle handle;
  const std::size_t cut = hostPath.rfind('/');
  if (cut == std::string_view::npos) return handle;
  const std::string directory(hostPath.substr(0, cut + 1));
  const auto mode = static_cast<mode_t>(permissions);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, ".pavek-%x-%x", process, counter++);
    std::string path = directory + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return handle;
    }
    if ((exact && ::fchmod(fd, mode) != 0) || (handle.file_ = ::fdopen(fd, "wb")) == nullptr) {
      ::close(fd);
      ::unlink(path.c_str());
      return handle;
    }
    handle.path_ = std::move(path);
    return handle;
  }
  return handle;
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
      path_(std::move(other.path_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::exchange(other.file_, nullptr);
    buffer_ = std::move(other.buffer_);
    path_ = std::move(other.path_);
  }
  return *this;
}

void FileHandle::setBuffer(std::size_t bytes) {
  if (file_ == nullptr) return;
  auto buffer = std::make_unique<char[]>(bytes);
  if (std::setvbuf(file_, buffer.get(), _IOFBF, bytes) == 0) buffer_ = std::move(buffer);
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

bool FileHandle::close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  buffer_.reset();
  return ok;
}

}  // namespace pavek
