#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavek {

// The protection code is a zero-terminated string: only the bytes before a first zero count,
// and at most kMaxCodeLength of them (the key index is one byte).
inline constexpr std::size_t kMaxCodeLength = 254;

// byte += 2 * code[keyIndex] (mod 256) for each byte, the key index running on cyclically
// across calls. An empty code transforms nothing.
void Scramble(std::uint8_t* bytes, std::size_t n, std::string_view code, std::uint8_t& keyIndex);
// byte -= 2 * code[keyIndex] (mod 256), the inverse of Scramble from the same key index.
void Unscramble(std::uint8_t* bytes, std::size_t n, std::string_view code, std::uint8_t& keyIndex);

// A protection code with its key index, as the writer and the reader keep them.
class Scrambler {
 public:
  Scrambler() = default;
  explicit Scrambler(std::string code);

  void scramble(std::uint8_t* bytes, std::size_t n) { Scramble(bytes, n, code_, keyIndex_); }
  void unscramble(std::uint8_t* bytes, std::size_t n) { Unscramble(bytes, n, code_, keyIndex_); }
  // Back to the first byte of the code, at the start of every stored form.
  void resetKey() { keyIndex_ = 0; }
  std::uint8_t keyIndex() const { return keyIndex_; }
  bool empty() const { return code_.empty(); }
  const std::string& code() const { return code_; }

  // The code scrambled with itself from key index 0: byte j becomes 3 * code[j] mod 256,
  // never 0, so the check is as long as the code.
  static std::string codeCheck(std::string_view code);
  // Whether a typed code unscrambles the check back to itself, byte for byte and length for
  // length. An empty check matches only an empty code.
  static bool codeMatches(std::string_view codeCheck, std::string_view typed);

 private:
  std::string code_;
  std::uint8_t keyIndex_ = 0;
};

}  // namespace pavek
