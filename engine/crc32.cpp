#include "engine/crc32.h"

#include <libdeflate.h>

namespace pavek {

void Crc32::update(std::span<const std::uint8_t> bytes) {
  // A null buffer would make libdeflate answer the initial value.
  if (bytes.empty()) return;
  value_ = libdeflate_crc32(value_, bytes.data(), bytes.size());
}

namespace {

// Polynomials over GF(2) modulo the CRC's own, in its bit order: the top bit is x^0.
constexpr std::uint32_t kPolynomial = 0xedb88320;
constexpr std::uint32_t kOne = 1u << 31;

constexpr std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t m = kOne; m != 0 && a != 0; m >>= 1) {
    if ((a & m) != 0) {
      product ^= b;
      a ^= m;
    }
    b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;  // b times x
  }
  return product;
}

// x^(2^k) for k = 0..63, each the square of the one before.
struct PowersOfX {
  std::uint32_t value[64];
  constexpr PowersOfX() : value() {
    value[0] = kOne >> 1;  // x
    for (int k = 1; k < 64; ++k) value[k] = multiply(value[k - 1], value[k - 1]);
  }
};
constexpr PowersOfX kPowers;

}  // namespace

void Crc32::append(std::uint32_t crc, std::uint64_t length) {
  // The CRC of A then B is that of A times x^(8 |B|), plus that of B.
  std::uint32_t shift = kOne;
  for (int k = 3; length != 0 && k < 64; length >>= 1, ++k) {
    if ((length & 1) != 0) shift = multiply(kPowers.value[k], shift);
  }
  value_ = multiply(shift, value_) ^ crc;
}

std::uint32_t Crc32::of(std::span<const std::uint8_t> bytes) {
  Crc32 crc;
  crc.update(bytes);
  return crc.value();
}

}  // namespace pavek
