#include "volume_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include "file_services.h"

namespace pavek {

namespace {
constexpr std::size_t kStreamBuffer = 64 * 1024;
// Writeback is started every so many bytes, so that the flush to the medium when the volume
// is closed does not have to wait for all of it.
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;
}  // namespace

VolumeFile::~VolumeFile() {
  close();
}

bool VolumeFile::create(const std::string& path) {
  close();
  std::FILE* file = openFile(path, "w+b");
  if (file == nullptr) return false;
  buffer_ = std::make_unique<char[]>(kStreamBuffer);
  std::setvbuf(file, buffer_.get(), _IOFBF, kStreamBuffer);
  file_ = file;
  path_ = path;
  length_ = 0;
  kept_ = 0;
  writebackFrom_ = 0;
  return true;
}

bool VolumeFile::write(const std::uint8_t* bytes, std::size_t n) {
  if (file_ == nullptr) return false;
  if (n == 0) return true;
  const std::size_t done = std::fwrite(bytes, 1, n, file_);
  length_ += done;
  if (done != n) return false;
  if (length_ - writebackFrom_ >= kWritebackStep) {
    if (std::fflush(file_) != 0) return false;
    ::sync_file_range(::fileno(file_), static_cast<off_t>(writebackFrom_),
                      static_cast<off_t>(length_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = length_;
  }
  return true;
}

bool VolumeFile::flush() {
  return file_ != nullptr && std::fflush(file_) == 0;
}

void VolumeFile::cutBack() {
  if (file_ == nullptr) return;
  // Whatever the stream still holds is dropped, so that closing cannot write it back.
  __fpurge(file_);
  std::clearerr(file_);
  if (::ftruncate(::fileno(file_), static_cast<off_t>(kept_)) == 0 &&
      ::fseeko(file_, static_cast<off_t>(kept_), SEEK_SET) == 0) {
    length_ = kept_;
  }
  writebackFrom_ = std::min(writebackFrom_, length_);
}

bool VolumeFile::close() {
  if (file_ == nullptr) return true;
  bool ok = syncFile(file_, path_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  buffer_.reset();
  return ok;
}

}  // namespace pavek
