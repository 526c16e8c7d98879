#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pavek {

// A running CRC-32 (the one of zlib, gzip and PNG) over bytes fed in pieces, by libdeflate.
class Crc32 {
 public:
  Crc32() = default;
  // Goes on from the value of bytes taken in already.
  explicit Crc32(std::uint32_t running) : value_(running) {}
  void update(std::span<const std::uint8_t> bytes);
  void update(const std::uint8_t* bytes, std::size_t n) { update({bytes, n}); }
  // Goes on as if `length` bytes whose own CRC-32 is `crc` were taken in: a few hundred
  // operations, however long they are, rather than a pass over them.
  void append(std::uint32_t crc, std::uint64_t length);
  std::uint32_t value() const { return value_; }

  static std::uint32_t of(std::span<const std::uint8_t> bytes);

 private:
  std::uint32_t value_ = 0;
};

}  // namespace pavek
