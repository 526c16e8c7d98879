/*
 * Writes an IncrementRecord as text and reads it back. text() escapes names, so a line feed inside
 * one cannot split a line; parse() can therefore cut at line feeds first and unescape each name
 * afterwards. It returns nothing at the first line that does not fit, never a partly filled
 * record.
 */
#include "engine/increment_record.h"

#include <cstdio>

namespace pavek {

namespace {

std::string escaped(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test below 0x20
    // and be escaped.
    const auto b = static_cast<unsigned char>(ch);
    // Escaping "%" itself keeps names reversible: "a%41" becomes "a%2541" and does not come back
    // as "aA".
    if (b == '%' || b < 0x20 || b == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out += hex;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must be there: in "a%4", i is 1 and 1 + 2 reaches the size 3.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexDigit(text[i + 1]);
    const int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

}  // namespace

std::size_t IncrementRecord::deletedFolders() const {
  std::size_t folders = 0;
  for (const auto& d : deleted) {
    if (!d.empty() && d.back() == '\\') ++folders;
  }
  return folders;
}

std::string IncrementRecord::text() const {
  char id[8];
  std::snprintf(id, sizeof id, "%04x", referenceIdentifier);
  std::string out =
      std::string(kHeader) + "\nREFERENCE=" + id + ";" + escaped(referenceName) + "\n";
  for (const auto& d : deleted) out += "DELETED=" + escaped(d) + "\n";
  return out;
}

std::optional<IncrementRecord> IncrementRecord::parse(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // The first two lines are required; a record without deletions has no more.
  if (lines.size() < 2 || lines[0] != kHeader) return std::nullopt;
  IncrementRecord record;
  constexpr std::string_view kReference = "REFERENCE=";
  if (lines[1].substr(0, kReference.size()) != kReference) return std::nullopt;
  const std::string_view reference = lines[1].substr(kReference.size());
  if (reference.size() < 5 || reference[4] != ';') return std::nullopt;
  unsigned id = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = hexDigit(reference[i]);
    if (d < 0) return std::nullopt;
    // "01af" gives 431; four digits reach at most 65535, so the cast below loses nothing.
    id = id * 16 + static_cast<unsigned>(d);
  }
  record.referenceIdentifier = static_cast<std::uint16_t>(id);
  // Only the semicolon at index 4 separates, so the name may hold others.
  auto name = unescaped(reference.substr(5));
  if (!name) return std::nullopt;
  record.referenceName = std::move(*name);
  constexpr std::string_view kDeleted = "DELETED=";
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].substr(0, kDeleted.size()) != kDeleted) return std::nullopt;
    auto deleted = unescaped(lines[i].substr(kDeleted.size()));
    // The reference name may be empty, a deleted name may not.
    if (!deleted || deleted->empty()) return std::nullopt;
    record.deleted.push_back(std::move(*deleted));
  }
  return record;
}

}  // namespace pavek
