#include "engine/volume_file.h"

#include <algorithm>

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
  file_.setBuffer(kStreamBuffer);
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
  const std::size_t done = file_.write(bytes, n);
  length_ += done;
  crc_.update(bytes, done);
  if (done != n) return false;
  if (length_ - writebackFrom_ >= kWritebackStep) {
    if (!file_.flush()) return false;
    file_.startWriteback(writebackFrom_, length_ - writebackFrom_);
    writebackFrom_ = length_;
  }
  return true;
}

bool VolumeFile::flush() {
  return file_.flush();
}

void VolumeFile::cutBack() {
  // Whatever the stream still holds is dropped, so that closing cannot write it back.
  if (file_.truncate(kept_)) {
    length_ = kept_;
    crc_ = keptCrc_;
  }
  writebackFrom_ = std::min(writebackFrom_, length_);
}

bool VolumeFile::close(const std::vector<SyncJob>& alongside, std::vector<bool>* alongsideOk) {
  if (!file_) {
    if (alongsideOk != nullptr) *alongsideOk = syncTogether(alongside);
    return true;
  }
  const bool flushed = file_.flush();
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
  bool ok = flushed && answers[0] && answers[1];
  ok = file_.close() && ok;
  return ok;
}

bool VolumeFile::handOver(FileHandle& out) {
  // Whatever the stream holds reaches the file system before any sync is built on the file.
  const bool flushed = !file_ || file_.flush();
  out = std::move(file_);
  file_ = FileHandle();
  return flushed;
}

}  // namespace pavek
