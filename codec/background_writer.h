#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pavek {

class FileHandle;

// Writes blocks to a file on a thread of its own, one block at a time, so that the caller
// fills the next block while the last one is being written. A failed write is kept and told
// by the next call.
class BackgroundWriter {
 public:
  explicit BackgroundWriter(FileHandle& file);  // which must outlive the writer
  ~BackgroundWriter();                          // waits for the block under way
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Waits until the block before is written, then hands this one over: it must stay
  // untouched until the next call. False when a write so far failed.
  bool submit(const std::uint8_t* bytes, std::size_t length);
  // Waits until every block handed over is written; false when a write failed.
  bool finish();

 private:
  void run();

  FileHandle& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* pending_ = nullptr;
  std::size_t length_ = 0;
  bool busy_ = false;
  bool failed_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace pavek
