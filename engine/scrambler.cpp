/*
 * Shifts bytes up or down by twice the bytes of a protection code, repeated cyclically, and tests
 * a typed code against a check made the same way. One template serves both directions, and the
 * code is first cut to its effective form, so index and comparison work on the same bytes. Data
 * split over several calls comes back only if the key index is carried along and starts equal on
 * both sides.
 */
#include "engine/scrambler.h"

namespace pavek {

namespace {

std::string_view effectiveCode(std::string_view code) {
  const std::size_t zero = code.find('\0');
  if (zero != std::string_view::npos) code = code.substr(0, zero);
  if (code.size() > kMaxCodeLength) code = code.substr(0, kMaxCodeLength);
  return code;
}

template <int Sign>
void transform(std::uint8_t* bytes, std::size_t n, std::string_view code, std::uint8_t& keyIndex) {
  code = effectiveCode(code);
  if (code.empty()) return;
  // An index beyond the end of the code starts again at 0.
  std::size_t i = keyIndex < code.size() ? keyIndex : 0;
  for (std::size_t j = 0; j < n; ++j) {
    const auto k = static_cast<std::uint8_t>(code[i]);
    // With code "AB" (65, 66) and index 0, bytes 10, 20, 30 become 140, 152, 160 and the index
    // ends at 1. The cast also wraps negative sums: 10 - 130 gives 136.
    bytes[j] = static_cast<std::uint8_t>(bytes[j] + Sign * 2 * k);
    if (++i >= code.size()) i = 0;
  }
  keyIndex = static_cast<std::uint8_t>(i);
}

}  // namespace

void Scramble(std::uint8_t* bytes, std::size_t n, std::string_view code, std::uint8_t& keyIndex) {
  transform<1>(bytes, n, code, keyIndex);
}

void Unscramble(std::uint8_t* bytes, std::size_t n, std::string_view code, std::uint8_t& keyIndex) {
  transform<-1>(bytes, n, code, keyIndex);
}

Scrambler::Scrambler(std::string code) : code_(effectiveCode(code)) {}

std::string Scrambler::codeCheck(std::string_view code) {
  code = effectiveCode(code);
  std::string check(code);
  std::uint8_t key = 0;
  Scramble(reinterpret_cast<std::uint8_t*>(check.data()), check.size(), code, key);
  return check;
}

bool Scrambler::codeMatches(std::string_view codeCheck, std::string_view typed) {
  typed = effectiveCode(typed);
  const std::size_t zero = codeCheck.find('\0');
  if (zero != std::string_view::npos) codeCheck = codeCheck.substr(0, zero);
  // The check of a code is exactly as long as the code, so a shorter code whose unscrambled
  // check happens to hold a zero right after it is refused too.
  if (codeCheck.size() != typed.size()) return false;
  if (typed.empty()) return true;
  std::string copy(codeCheck);
  std::uint8_t key = 0;
  // For "AB" the check is 195, 198, and 195 - 130 = 65, 198 - 132 = 66 give the code back.
  Unscramble(reinterpret_cast<std::uint8_t*>(copy.data()), copy.size(), typed, key);
  return copy == typed;
}

}  // namespace pavek
