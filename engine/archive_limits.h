#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "codec/huffman_codec.h"
#include "engine/set_format.h"

// Sizes and limits the parts of Archive share.
namespace pavek::archive_limits {

inline constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::uint64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
// Below this much free space the platform is asked again before each block until an answer
// matches the count; above it the writer counts down from its last answer (the platform is
// also asked per stored form near the end, until an answer matches). Asking costs a listing of
// the whole disk on a simulated drive, so it is kept for the end of a disk, where a wrong count
// would matter.
inline constexpr std::int64_t kRequeryBelow = 16 * 1024;
inline constexpr std::int64_t kAskPerFormBelow = 16 << 20;
// ... and only for a stored form that leaves less than this much of the count.
inline constexpr std::int64_t kAskPerFormNear = 256 * 1024;
// The longest entry record: a 79-byte name and its zero, the extra string, locator, status.
inline constexpr std::uint64_t kMaxEntryRecord =
    kMaxEntryName + 1 + kEntryStringLimit + kLocatorSize + kStatusSize;
inline constexpr std::size_t kReadBuffer = 64 * 1024;
// A file item is read in pieces of this size.
inline constexpr std::size_t kSourceBuffer = 256 * 1024;
// Without compression, files are read ahead by at most this many workers.
inline constexpr unsigned kReadAheadThreads = 4;
// The catalogue's entry records held in memory before they go to its work file.
inline constexpr std::size_t kCatalogueHeld = 4 << 20;
// Files up to this size are compressed into memory instead of a temporary file.
inline constexpr std::uint64_t kCompressInMemoryUpTo = 4 << 20;

// True when target holds the whole compressed form; false on a failure or a stop.
bool compressInto(std::string_view source, const std::string& target, const CodecHooks& hooks);

}  // namespace pavek::archive_limits
