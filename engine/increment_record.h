#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavek {

// What an incremental set says of itself, in one ordinary file entry of the set named kName
// (a plain reader restores it as a small text file): the set it follows, by identifier and
// name, and the entries of that set that were deleted since. The text, UTF-8, lines ended by a
// line feed:
//   PAVEK INCREMENT 1
//   REFERENCE=<set identifier, 4 lower-case hex digits>;<volume name, "pak">
//   DELETED=<entry name, as the catalogue gives it>     (one line each)
// A folder deleted is named with a backslash after its name ("DELETED=dir\sub\"), a name no
// entry has: a reader that knows only files finds nothing of that name to remove.
// In a name, "%", bytes below 0x20 and 0x7F are written "%XX" (two upper-case hex digits).
struct IncrementRecord {
  static constexpr std::string_view kName = "~pavek-increment.txt";
  static constexpr std::string_view kHeader = "PAVEK INCREMENT 1";

  std::uint16_t referenceIdentifier = 0;
  std::string referenceName;
  std::vector<std::string> deleted;

  // Of deleted, how many name folders.
  std::size_t deletedFolders() const;

  std::string text() const;
  // nullopt when the text is not of this form.
  static std::optional<IncrementRecord> parse(std::string_view text);
};

}  // namespace pavek
