#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "codec/background_writer.h"
#include "codec/codec_hooks.h"
#include "platform/file_handle.h"

namespace pavek {

// The expanded file, written in large blocks. The decoder writes straight into the block;
// from the second block on, each full block is written on a thread of its own while the next
// one is filled.
class TargetWriter {
 public:
  // Large blocks: fewer hand-overs to the writing thread; the caller's pump still runs at
  // every kPollEvery bytes.
  static constexpr std::size_t kBlockSize = 1024 * 1024;
  static constexpr std::size_t kPollEvery = 64 * 1024;

  // "Cannot open output file\n" when the path does not open for writing. hooks must outlive
  // the writer: its pump runs at every block.
  TargetWriter(std::string_view path, const CodecHooks& hooks);
  // Writes to a file the caller opened and will close; close() only flushes it.
  TargetWriter(FileHandle& file, const CodecHooks& hooks);
  // Writes nowhere: the bytes are only counted (and seen by hooks.bytes).
  explicit TargetWriter(const CodecHooks& hooks);
  ~TargetWriter();
  TargetWriter(const TargetWriter&) = delete;
  TargetWriter& operator=(const TargetWriter&) = delete;

  // Free room in the block (never 0), to be filled and then committed. Up to 8 bytes more
  // than roomSize() may be filled: the decoder writes several bytes at a time.
  std::uint8_t* room() { return block_.get() + used_; }
  std::size_t roomSize() const {
    return std::min(kBlockSize - used_, kPollEvery - used_ % kPollEvery);
  }
  void commit(std::size_t bytes);
  // Writes what is left and closes; any failure is the decoded-byte write error.
  void close();
  // Bytes committed so far.
  std::uint64_t written() const { return written_; }

 private:
  const CodecHooks& hooks_;
  void flush();

  FileHandle ownFile_;          // the file opened by path
  FileHandle* file_ = nullptr;  // where the blocks go: ownFile_ or the caller's
  std::unique_ptr<std::uint8_t[]> block_;
  std::unique_ptr<std::uint8_t[]> spare_;  // the block being written in the background
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  bool nowhere_ = false;
  std::unique_ptr<BackgroundWriter> writer_;  // gone before the blocks it writes
};

}  // namespace pavek
