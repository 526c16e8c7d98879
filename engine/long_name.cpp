#include "engine/long_name.h"

#include <algorithm>

#include "engine/set_format.h"

namespace pavek {

namespace {

// Bytes the value takes once escaped in the extra string.
std::size_t escapedSize(std::string_view value) {
  std::size_t size = 0;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    size += (c < 0x20 || c == '%' || c == ';' || c == '=') ? 3 : 1;
  }
  return size;
}

// Where to cut name into head and tail so that the mark and the tail fit the name field and
// the head fits headRoom bytes of the extra string: the tail that starts a path component
// and is longest, else the longest tail. nullopt when no cut fits.
std::optional<std::size_t> cutPoint(std::string_view name, std::size_t markSize,
                                    std::size_t headRoom) {
  if (markSize >= kMaxEntryName) return std::nullopt;
  const std::size_t tailRoom = kMaxEntryName - markSize;
  const std::size_t first = name.size() > tailRoom ? name.size() - tailRoom : 0;
  std::optional<std::size_t> anyCut;
  for (std::size_t cut = std::max<std::size_t>(first, 1); cut < name.size(); ++cut) {
    if (escapedSize(name.substr(0, cut)) > headRoom) break;
    if (!anyCut) anyCut = cut;
    if (name[cut - 1] == '\\') return cut;
  }
  return anyCut;
}

}  // namespace

std::string LongName::Allocator::folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<LongName::Stored> LongName::Allocator::shorten(std::string_view name,
                                                             const ExtraFields& extra) {
  if (name.size() > kMaxName) return std::nullopt;
  // Room for the field once the others are there: its separator, key and "=".
  const std::size_t others = extra.text().size();
  const std::size_t overhead = (others != 0 ? others + 1 : 0) + kNameKey.size() + 1;
  if (overhead >= ExtraFields::kEntryTextLimit) return std::nullopt;
  const std::size_t valueRoom = ExtraFields::kEntryTextLimit - overhead;
  const bool hasDirectories = name.find('\\') != std::string_view::npos;
  for (unsigned number = 1; number < 100000; ++number) {
    std::string mark = "~" + std::to_string(number);
    if (hasDirectories) mark += '\\';
    const std::string prefix = std::to_string(mark.size()) + ":";
    if (prefix.size() >= valueRoom) return std::nullopt;
    const auto cut = cutPoint(name, mark.size(), valueRoom - prefix.size());
    if (!cut) return std::nullopt;
    std::string shortName = mark + std::string(name.substr(*cut));
    if (!used_.insert(folded(shortName)).second) continue;
    return Stored{std::move(shortName), prefix + std::string(name.substr(0, *cut))};
  }
  return std::nullopt;
}

std::string LongName::Allocator::shortForm(std::string_view name) {
  const bool hasDirectories = name.find('\\') != std::string_view::npos;
  for (unsigned number = 1;; ++number) {
    std::string mark = "~" + std::to_string(number);
    if (hasDirectories) mark += '\\';
    const std::size_t room = kMaxEntryName - mark.size();
    std::size_t cut = name.size() > room ? name.size() - room : 0;
    // The tail starts at a component where one does within reach, and never inside a
    // character.
    const std::size_t component = name.find('\\', cut == 0 ? 0 : cut - 1);
    if (hasDirectories && component != std::string_view::npos && component + 1 < name.size()) {
      cut = component + 1;
    }
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
    std::string shortName = mark + std::string(name.substr(cut));
    if (used_.insert(folded(shortName)).second) return shortName;
  }
}

std::string LongName::fullName(std::string_view storedName, const ExtraFields& extra) {
  const auto value = extra.value(kNameKey);
  if (!value) return std::string(storedName);
  const std::size_t colon = value->find(':');
  if (colon == 0 || colon == std::string::npos || colon > 2) return std::string(storedName);
  std::size_t skip = 0;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = (*value)[i];
    if (c < '0' || c > '9') return std::string(storedName);
    skip = skip * 10 + static_cast<std::size_t>(c - '0');
  }
  if (skip > storedName.size()) return std::string(storedName);
  return value->substr(colon + 1) + std::string(storedName.substr(skip));
}

}  // namespace pavek
