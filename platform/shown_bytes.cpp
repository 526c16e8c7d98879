/*
 * Makes a name of arbitrary bytes printable by measuring one UTF-8 sequence at a time and writing
 * an escape for each byte where none starts.
 */
#include "platform/shown_bytes.h"

namespace pavek {

std::size_t ShownBytes::utf8Length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
  // A sequence cut off by the end counts as none: a last byte 0xE9 announces three bytes (0xE9 >>
  // 4 is 14), but one is left, so escaped() writes \xe9.
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

std::string ShownBytes::escaped(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = utf8Length(name, i);
    if (n == 0) {
      const auto c = static_cast<unsigned char>(name[i]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
      ++i;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace pavek
