#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "codec/codec_hooks.h"
#include "platform/file_handle.h"

namespace pavek {

// The file being compressed, read in large blocks, twice from the same starting position.
class SourceReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // "Cannot open input file\n" when the path does not open for reading. hooks must outlive
  // the reader: its pump runs at every block.
  SourceReader(std::string_view path, const CodecHooks& hooks);
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  // The next block, empty at the end of the file. A read error is "Error reading input
  // file\n": taking it as the end would store a shortened file as if it were whole.
  std::span<const std::uint8_t> next();
  // Back to where the first pass began.
  void rewind();
  void close();

 private:
  const CodecHooks& hooks_;
  FileHandle file_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint64_t start_ = 0;
};

}  // namespace pavek
