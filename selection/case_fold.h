#pragma once

#include <string>
#include <string_view>

namespace pavek {

// Unicode case folding of names, for matches that ignore letter case: Latin (Latin-1, the
// Latin Extended blocks and Latin Extended Additional), Greek, Cyrillic, Armenian, the
// fullwidth forms and a few letter-like symbols, after the full folding of Unicode's
// CaseFolding.txt ("ß" and "ẞ" fold to "ss", final sigma to sigma). Characters outside those
// blocks fold to themselves.
class CaseFold {
 public:
  // The simple folding of one code point (one code point to one).
  static char32_t simple(char32_t c);
  // The code points of a name: UTF-8 decoded, each byte of an invalid sequence kept apart as
  // U+DC80..U+DCFF (a value no valid UTF-8 decodes to), so any bytes have a form.
  static std::u32string decode(std::string_view utf8);
  // The full folding of decoded text.
  static std::u32string fold(std::u32string_view text);
  static std::u32string fold(std::string_view utf8) { return fold(decode(utf8)); }
  static bool equal(std::string_view a, std::string_view b) { return fold(a) == fold(b); }
};

}  // namespace pavek
