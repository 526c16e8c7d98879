#include "engine/crc32.h"

#include <libdeflate.h>

namespace pavek {

void Crc32::update(std::span<const std::uint8_t> bytes) {
  // A null buffer would make libdeflate answer the initial value.
  if (bytes.empty()) return;
  value_ = libdeflate_crc32(value_, bytes.data(), bytes.size());
}

std::uint32_t Crc32::of(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.update(bytes);
  return crc.value();
}

}  // namespace pavek
