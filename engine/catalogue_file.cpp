/*
 * Reads catalogue entries one at a time through a window of at most 64 KiB. next() refills it
 * before parsing, then moves at_ (place in the window) and taken_ (place in the file) by the bytes
 * used. A failed parse moves neither, so leftover() still counts that record.
 */
#include "engine/catalogue_file.h"

#include <span>

namespace pavek {

namespace {

constexpr std::size_t kWindow = 64 * 1024;

}  // namespace

bool CatalogueFile::open(const std::string& hostPath) {
  close();
  file_ = FileHandle::open(hostPath, "rb");
  if (!file_) return false;
  status_ = fileStatus(file_.get()).value_or(FileStatus{});
  length_ = file_.length().value_or(0);
  return true;
}

void CatalogueFile::close() {
  file_.close();
  status_ = FileStatus{};
  length_ = 0;
  taken_ = 0;
  window_.clear();
  at_ = 0;
  ended_ = false;
}

void CatalogueFile::refill() {
  if (ended_ || window_.size() - at_ >= kEntryRecordLimit) return;
  window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(at_));
  at_ = 0;
  const std::size_t kept = window_.size();
  window_.resize(kWindow);
  // With 300 unread bytes kept at the front, up to 65236 more go behind them; a shorter read marks
  // the end.
  const std::size_t got = file_.read(window_.data() + kept, kWindow - kept);
  window_.resize(kept + got);
  if (got < kWindow - kept) ended_ = true;
}

bool CatalogueFile::next(char origin, CatalogueEntry& entry) {
  if (!file_) return false;
  refill();
  std::span<const std::uint8_t> bytes(window_.data() + at_, window_.size() - at_);
  const std::size_t before = bytes.size();
  if (!readEntry(bytes, origin, status_, entry)) return false;
  const std::size_t used = before - bytes.size();
  at_ += used;
  taken_ += used;
  return true;
}

}  // namespace pavek
