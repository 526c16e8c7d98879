/*
 * Gathers small writes in a one-mebibyte buffer and sends them to the file descriptor with writev,
 * together with any piece that no longer fits. length_ and crc_ count bytes as they come in, so
 * they can run ahead of what the file holds; keepAll marks a point and cutBack returns to it after
 * a failure. Writing needs a successful create first, and the volume then ends through close,
 * which syncs, or endLater, which leaves that to the caller.
 */
#include "engine/volume_file.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pavek {

namespace {
constexpr std::size_t kStreamBuffer = 1024 * 1024;
// Writeback is started every so many bytes, so that the flush to the medium when the volume
// is closed does not have to wait for all of it.
constexpr std::uint64_t kWritebackStep = 1024 * 1024;
}  // namespace

VolumeFile::~VolumeFile() {
  close();
}

bool VolumeFile::create(const std::string& path) {
  close();
  file_ = FileHandle::open(path, "w+b");
  if (!file_) return false;
  // The stream only opens, cuts back, syncs and closes: the bytes go through buffer_.
  file_.setUnbuffered();
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kStreamBuffer);
  buffered_ = 0;
  path_ = path;
  length_ = 0;
  kept_ = 0;
  writebackFrom_ = 0;
  crc_ = Crc32();
  keptCrc_ = Crc32();
  return true;
}

bool VolumeFile::write(const std::uint8_t* bytes, std::size_t n) {
  if (!file_) return false;
  if (n == 0) return true;
  length_ += n;
  crc_.update(bytes, n);
  if (buffered_ + n <= kStreamBuffer) {
    std::memcpy(buffer_.get() + buffered_, bytes, n);
    buffered_ += n;
  } else if (!handOver(bytes, n, true)) {
    return false;
  }
  if (length_ - writebackFrom_ >= kWritebackStep) {
    // length_ counts buffered bytes too, so they are handed over before writeback is started on
    // the range up to it.
    if (!flush()) return false;
    startWriteback();
  }
  return true;
}

bool VolumeFile::writeFormEnd(const std::uint8_t* bytes, std::size_t n,
                              std::optional<std::uint32_t> crc) {
  if (!file_) return false;
  length_ += n;
  if (crc) {
    // The running CRC is joined with the given one using only the length n; the bytes themselves
    // are not read.
    crc_.append(*crc, n);
  } else {
    crc_.update(bytes, n);
  }
  if ((buffered_ != 0 || n != 0) && !handOver(bytes, n, false)) return false;
  if (length_ - writebackFrom_ >= kWritebackStep) startWriteback();
  return true;
}

void VolumeFile::startWriteback() {
  file_.startWriteback(writebackFrom_, length_ - writebackFrom_);
  writebackFrom_ = length_;
}

bool VolumeFile::flush(bool formEnd) {
  if (!file_) return false;
  return buffered_ == 0 || handOver(nullptr, 0, !formEnd);
}

bool VolumeFile::handOver(const std::uint8_t* more, std::size_t n, bool callFirst) {
  if (callFirst && beforeHandOver_) beforeHandOver_();
  iovec pieces[2] = {{buffer_.get(), buffered_}, {const_cast<std::uint8_t*>(more), n}};
  iovec* next = pieces;
  int count = n == 0 ? 1 : 2;
  const int fd = ::fileno(file_.get());
  while (count > 0) {
    const ssize_t done = ::writev(fd, next, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    auto left = static_cast<std::size_t>(done);
    // A short write may stop inside either piece: with 10 bytes buffered and 20 more, a return of
    // 15 uses up the first, leaves 5, and moves the second on to its remaining 15. An empty first
    // piece is passed over here too.
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  buffered_ = 0;
  return true;
}

void VolumeFile::cutBack() {
  // Whatever is still buffered is dropped, so that closing cannot write it back.
  buffered_ = 0;
  if (file_.truncate(kept_)) {
    length_ = kept_;
    crc_ = keptCrc_;
  }
  // A start beyond the new end would make the unsigned length_ - writebackFrom_ wrap to a huge
  // value at the next write.
  writebackFrom_ = std::min(writebackFrom_, length_);
}

bool VolumeFile::close(const std::vector<SyncJob>& alongside, std::vector<bool>* alongsideOk) {
  if (!file_) {
    if (alongsideOk != nullptr) *alongsideOk = syncTogether(alongside);
    return true;
  }
  const bool flushed = flush(true);
  std::vector<SyncJob> jobs;
  if (flushed) {
    jobs.push_back({SyncKind::FileData, ::fileno(file_.get()), file_.path()});
    jobs.push_back(directorySyncOf(file_.path()));
  }
  const std::size_t own = jobs.size();
  jobs.insert(jobs.end(), alongside.begin(), alongside.end());
  const std::vector<bool> answers = syncTogether(jobs);
  if (alongsideOk != nullptr)
    alongsideOk->assign(answers.begin() + static_cast<std::ptrdiff_t>(own), answers.end());
  // The file's own two answers are there only when the flush succeeded, so flushed is tested
  // before they are indexed.
  bool ok = flushed && answers[0] && answers[1];
  ok = file_.close() && ok;
  return ok;
}

bool VolumeFile::endLater(FileHandle& out) {
  // Whatever is buffered reaches the file system before any sync is built on the file.
  const bool flushed = !file_ || flush(true);
  out = std::move(file_);
  file_ = FileHandle();
  return flushed;
}

}  // namespace pavek
