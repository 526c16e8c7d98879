/*
 * Passes blocks from the caller to a writing thread through a single slot guarded by mutex_.
 * submit fills the slot and sets busy_; run writes the block and clears it. Both sides wait on
 * changed_, each with its own condition.
 */
#include "codec/background_writer.h"

#include "platform/file_handle.h"

namespace pavek {

// thread_ is declared last, so the mutex and flags exist before run uses them.
BackgroundWriter::BackgroundWriter(FileHandle& file) : file_(file), thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool BackgroundWriter::submit(const std::uint8_t* bytes, std::size_t length) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    // failed_ is never cleared: one failed write refuses every later block.
    if (failed_) return false;
    pending_ = bytes;
    length_ = length;
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

bool BackgroundWriter::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  return !failed_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || ending_; });
    if (!busy_) return;
    const std::uint8_t* const bytes = pending_;
    const std::size_t length = length_;
    lock.unlock();
    const bool written = file_.write(bytes, length) == length;
    lock.lock();
    if (!written) failed_ = true;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace pavek
