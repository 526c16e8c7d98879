/*
 * Turns catalogue name bytes into UTF-8 for the host and judges whether a name may be joined to a
 * destination. The conversion keeps the bytes when the whole name passes a strict UTF-8 check and
 * otherwise reads the whole name as Windows-1252, never a mix of both. The path helpers only test
 * or cut views with the backslash as separator, so what they return points into the caller's
 * characters and lives no longer than those.
 */
#include "engine/restore_name.h"

#include <cstdint>

namespace pavek {

namespace {

// Code points of 0x80..0x9F in Windows-1252; the five unassigned bytes keep their C1 value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough: the highest code point toUtf8 passes is U+2122. 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool RestoreName::isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    char32_t c = 0;
    // C0 and C1 could only start overlong two-byte forms, so the range begins at C2. n counts the
    // continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      c = b & 0x07;
    } else {
      return false;
    }
    // The last continuation byte must lie inside the input: a lone E9 at the end has n = 2 and is
    // refused.
    if (i + n >= bytes.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<std::uint8_t>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
    if ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

std::string RestoreName::toUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b >= 0x80 && b < 0xA0) {
      appendUtf8(out, kHighControls[b - 0x80]);
    } else {
      // ASCII and A0..FF have the same numbers in Windows-1252 and Unicode: E9 becomes C3 A9.
      appendUtf8(out, b);
    }
  }
  return out;
}

bool RestoreName::staysInside(std::string_view relative) {
  if (relative.empty()) return true;
  if (relative.front() == '\\' || relative.front() == '/') return false;
  const auto first = static_cast<unsigned char>(relative.front());
  // Setting bit 0x20 folds A..Z onto a..z, and no byte other than a letter lands in that range.
  const bool letter = (first | 0x20) >= 'a' && (first | 0x20) <= 'z';
  if (relative.size() >= 2 && letter && relative[1] == ':') return false;
  if (relative.find('/') != std::string_view::npos) return false;
  if (relative.find('\0') != std::string_view::npos) return false;
  std::string_view rest = relative;
  while (true) {
    const std::size_t cut = rest.find('\\');
    // Only a whole component counts: "a..b" passes, while "a\..\b" is refused although it would
    // resolve to a place inside.
    if (rest.substr(0, cut) == "..") return false;
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
  }
  return true;
}

bool RestoreName::givesNoFileName(std::string_view name) {
  const std::string_view file = fileName(name);
  return file.empty() || file == ".";
}

std::string_view RestoreName::fileName(std::string_view name) {
  const std::size_t cut = name.rfind('\\');
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string_view RestoreName::directoryPart(std::string_view path) {
  // "\a" gives an empty part too, just like a name without a backslash.
  const std::size_t cut = path.rfind('\\');
  return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut);
}

}  // namespace pavek
