/*
 * Converts between the extra string of an entry and an ordered list of key and value pairs.
 * Parsing cuts the text at separators and then unescapes each value; writing escapes and joins
 * again, so the list itself holds raw bytes. Parsing is all or nothing: one bad field gives an
 * object without fields. The checksum accessors read and write their field through the same list.
 */
#include "engine/extra_fields.h"

#include <algorithm>

namespace pavek {

namespace {

constexpr char kSeparator = ';';
constexpr char kEscape = '%';
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool mustEscape(unsigned char c) {
  return c < 0x20 || c == kEscape || c == kSeparator || c == '=';
}

void escapeInto(std::string_view value, std::string& out) {
  for (char ch : value) {
    // Unsigned, so that bytes from 0x80 up are not negative, which would escape them and index
    // kHexDigits wrongly. A ";" (0x3B) becomes "%3B".
    const auto c = static_cast<unsigned char>(ch);
    if (mustEscape(c)) {
      out += kEscape;
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 0x0F];
    } else {
      out += ch;
    }
  }
}

// Reads hex digits of either case, though escapeInto writes upper case, so text() need not repeat
// the parsed text byte for byte.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') return std::nullopt;
    if (c != kEscape) {
      out += c;
      continue;
    }
    // Both digits must be there: "%3B" passes with 2 < 3, "%3" fails with 2 >= 2.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

bool ExtraFields::validKey(std::string_view key) {
  if (key.empty() || key.front() < 'A' || key.front() > 'Z') return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

ExtraFields ExtraFields::parse(std::string_view text) {
  ExtraFields fields;
  if (text.empty()) return fields;
  for (;;) {
    const std::size_t cut = text.find(kSeparator);
    const std::string_view field = text.substr(0, cut);
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view key = field.substr(0, equals);
    // A repeated key rejects the whole text, as there is no rule for which value would count.
    if (!validKey(key) || fields.has(key)) return {};
    auto value = unescape(field.substr(equals + 1));
    if (!value) return {};
    fields.fields_.emplace_back(std::string(key), std::move(*value));
    // A separator at the very end leaves an empty field for the next round, which has no "=" and
    // rejects the text.
    if (cut == std::string_view::npos) break;
    text = text.substr(cut + 1);
  }
  return fields;
}

bool ExtraFields::wellFormed(std::string_view text) {
  // A non-empty text that parses has at least one field, so no fields means it was rejected.
  return text.empty() || !parse(text).empty();
}

std::string ExtraFields::text() const {
  std::string out;
  for (const auto& [key, value] : fields_) {
    if (!out.empty()) out += kSeparator;
    out += key;
    out += '=';
    escapeInto(value, out);
  }
  return out;
}

bool ExtraFields::has(std::string_view key) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const auto& field) { return field.first == key; });
}

std::optional<std::string> ExtraFields::value(std::string_view key) const {
  for (const auto& [k, v] : fields_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

void ExtraFields::set(std::string_view key, std::string_view value) {
  for (auto& [k, v] : fields_) {
    if (k == key) {
      v = std::string(value);
      return;
    }
  }
  fields_.emplace_back(std::string(key), std::string(value));
}

void ExtraFields::remove(std::string_view key) {
  std::erase_if(fields_, [&](const auto& field) { return field.first == key; });
}

std::optional<std::uint32_t> ExtraFields::crc32() const {
  const auto text = value(kCrc32);
  // Exactly eight digits fill the 32 bits, so the shifts below lose none.
  if (!text || text->size() != 8) return std::nullopt;
  std::uint32_t crc = 0;
  for (char c : *text) {
    const int digit = hexValue(c);
    if (digit < 0) return std::nullopt;
    crc = crc << 4 | static_cast<std::uint32_t>(digit);
  }
  return crc;
}

void ExtraFields::setCrc32(std::uint32_t crc) {
  static constexpr char kLower[] = "0123456789abcdef";
  std::string text(8, '0');
  // Fills from the last digit back; small values keep their leading zeros, so 0x1F gives
  // "0000001f".
  for (int i = 7; i >= 0; --i, crc >>= 4) text[static_cast<std::size_t>(i)] = kLower[crc & 0x0F];
  set(kCrc32, text);
}

}  // namespace pavek
