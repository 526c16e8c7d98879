#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "codec_error.h"

namespace pavek {

// Compresses the whole of sourcePath into targetPath (created or truncated) with a static
// order-0 Huffman code, then prints the ratio report to standard output. Paths are DOS paths
// or host paths (beginning with "/"). Answers 0; throws CodecError on any failure, after its
// message was printed. The target may then be incomplete.
std::int16_t CompressFile(std::string_view sourcePath, std::string_view targetPath);

// Expands a compressed stream from sourcePath into targetPath (created or truncated). Answers
// 0; throws CodecError on any failure, after its message was printed.
std::int16_t ExpandFile(std::string_view sourcePath, std::string_view targetPath);

// Sees bytes in order as the codec handles them, in pieces.
using ByteObserver = std::function<void(std::span<const std::uint8_t>)>;

// As above; seen receives every source byte once, as it is encoded (so exactly the bytes the
// stream holds, even when the file changes between the codec's two passes).
std::int16_t CompressFile(std::string_view sourcePath, std::string_view targetPath,
                          const ByteObserver& seen);
// As above; written receives every expanded byte once, as it is written.
std::int16_t ExpandFile(std::string_view sourcePath, std::string_view targetPath,
                        const ByteObserver& written);

}  // namespace pavek
