#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codec/codec_error.h"
#include "codec/codec_hooks.h"
#include "platform/file_handle.h"

namespace pavek {

enum class CodecResult {
  Done,     // the target is complete and closed
  Stopped,  // the caller's abort flag was seen: the target is incomplete, the caller removes it
  Larger,   // the stream would not be shorter than the limit given: nothing was kept
};

// Compresses the whole of sourcePath into targetPath (created or truncated) with a static
// order-0 Huffman code; the ratio report goes to hooks.report. Paths are DOS paths or host
// paths (beginning with "/"). Throws CodecError on any failure; the target may then be
// incomplete.
CodecResult CompressFile(std::string_view sourcePath, std::string_view targetPath,
                         const CodecHooks& hooks = {});

// The same into a file the caller opened for writing, flushed and left for the caller to close.
CodecResult CompressFileToStream(std::string_view sourcePath, FileHandle& target,
                                 const CodecHooks& hooks = {});

// Expands a compressed stream from sourcePath into targetPath (created or truncated). Throws
// CodecError on any failure.
CodecResult ExpandFile(std::string_view sourcePath, std::string_view targetPath,
                       const CodecHooks& hooks = {});

// The same with the stream in memory, for files small enough to skip a temporary file: the
// stream of sourcePath replaces the contents of stream; a stream is expanded into targetPath.
CodecResult CompressFileToMemory(std::string_view sourcePath, std::vector<std::uint8_t>& stream,
                                 const CodecHooks& hooks = {});
// The same, answering Larger with stream empty, once the bytes are counted and before they
// are coded, when the stream would take limit bytes or more. A stream that is kept takes
// exactly its own length of memory.
CodecResult CompressFileToMemoryBelow(std::string_view sourcePath, std::uint64_t limit,
                                      std::vector<std::uint8_t>& stream,
                                      const CodecHooks& hooks = {});
// The same for bytes already in memory, counted and coded from there (no file is read, no
// pump runs): the stream is the one CompressFileToMemoryBelow makes of a file of those bytes.
CodecResult CompressMemoryToMemoryBelow(std::span<const std::uint8_t> source, std::uint64_t limit,
                                        std::vector<std::uint8_t>& stream);
CodecResult ExpandMemoryToFile(std::span<const std::uint8_t> stream, std::string_view targetPath,
                               const CodecHooks& hooks = {});
// Expands into a file the caller opened for writing; it is flushed, and stays the caller's
// to close. A file just made for the purpose is then not opened and truncated a second time.
CodecResult ExpandMemoryToStream(std::span<const std::uint8_t> stream, FileHandle& target,
                                 const CodecHooks& hooks = {});
// The same from a compressed stream in sourcePath.
CodecResult ExpandFileToStream(std::string_view sourcePath, FileHandle& target,
                               const CodecHooks& hooks = {});
// The same with the compressed stream asked of source as it is decoded; streamSize is its
// length, or an estimate.
CodecResult ExpandSourceToStream(const ByteSource& source, std::uint64_t streamSize,
                                 FileHandle& target, const CodecHooks& hooks = {});
// Expands and writes nothing: the bytes are seen by hooks.bytes only (to check them), and
// length gets their count.
CodecResult ExpandMemoryToNothing(std::span<const std::uint8_t> stream, std::uint64_t& length,
                                  const CodecHooks& hooks = {});
CodecResult ExpandSourceToNothing(const ByteSource& source, std::uint64_t streamSize,
                                  std::uint64_t& length, const CodecHooks& hooks = {});

}  // namespace pavek
