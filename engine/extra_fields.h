#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pavek {

// What this program keeps in the extra string of a catalogue entry or of the end record,
// which readers of the set format read and discard.
//
// The text is a list of fields "KEY=value" separated by ";", for example
// "CRC32=1a2b3c4d" or "CRC32=1a2b3c4d;NAME=...". A key is an upper-case letter followed by
// upper-case letters and digits, and appears once. In a value the bytes "%", ";", "=" and
// every byte below 0x20 are written "%XX" (two upper-case hex digits), so a value may carry
// any name. Keys this program does not know are kept and ignored. A text that is not of this
// form (another writer's) carries no fields: the entry is read as one without a checksum.
//
// CRC32 holds the CRC-32 (as zlib and gzip define it) of the bytes the entry stands for, before
// compression and scrambling, as eight lower-case hex digits: the file's own bytes in an entry, the
// bytes of the catalogue's entry records in the end record.
class ExtraFields {
 public:
  static constexpr std::string_view kCrc32 = "CRC32";
  // Text bytes an extra string can hold before its zero.
  static constexpr std::size_t kEntryTextLimit = 79;
  static constexpr std::size_t kEndTextLimit = 254;
  // Length of "CRC32=" and eight hex digits.
  static constexpr std::size_t kCrc32FieldSize = 14;

  ExtraFields() = default;

  // The fields of an extra string; empty fields when the text is not of this form.
  static ExtraFields parse(std::string_view text);
  // Whether text is of this form (the empty text is: it has no fields).
  static bool wellFormed(std::string_view text);

  // The extra string's text (without its zero).
  std::string text() const;

  bool empty() const { return fields_.empty(); }
  bool has(std::string_view key) const;
  // The value of key, unescaped; nullopt when absent.
  std::optional<std::string> value(std::string_view key) const;
  // Sets key (a valid key) to value, in place when present, else at the end.
  void set(std::string_view key, std::string_view value);
  void remove(std::string_view key);

  // The checksum, when the field holds eight hex digits.
  std::optional<std::uint32_t> crc32() const;
  void setCrc32(std::uint32_t crc);

  static bool validKey(std::string_view key);

 private:
  std::vector<std::pair<std::string, std::string>> fields_;  // unescaped, in order
};

}  // namespace pavek
