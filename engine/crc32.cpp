#include "crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace pavek {

void Crc32::update(std::span<const std::uint8_t> bytes) {
  // zlib counts lengths in uInt.
  constexpr std::size_t kPiece = std::numeric_limits<uInt>::max();
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kPiece);
    value_ = static_cast<std::uint32_t>(::crc32(value_, bytes.data(), static_cast<uInt>(n)));
    bytes = bytes.subspan(n);
  }
}

std::uint32_t Crc32::of(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.update(bytes);
  return crc.value();
}

}  // namespace pavek
