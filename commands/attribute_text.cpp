/*
 * Builds the multi-line text shown for one entry from facts already gathered, without reading the
 * disk itself. attributeText adds its lines in a fixed order and leaves kind, date and mode to
 * kindText, dateText and modeText. Size and the read-only note appear for regular files only, the
 * target for links only.
 */
#include "commands/attribute_text.h"

#include <cstdio>
#include <ctime>
#include "platform/ui_text.h"

namespace pavek {

namespace {

std::string kindText(EntryFacts::Kind kind) {
  switch (kind) {
    case EntryFacts::Kind::File:
      return tx("Fichier");
    case EntryFacts::Kind::Directory:
      return tx("Répertoire");
    case EntryFacts::Kind::Link:
      return tx("Lien symbolique");
    case EntryFacts::Kind::Other:
      break;
  }
  return tx("Fichier spécial");
}

}  // namespace

// Bit 0 tests 0400, the owner's read bit, and bit 8 tests 0001. The octal figure keeps the three
// special bits that the letters leave out: 04755 gives "rwxr-xr-x (4755)".
std::string modeText(std::uint32_t mode) {
  static constexpr char kLetters[] = "rwxrwxrwx";
  std::string out;
  for (int bit = 0; bit < 9; ++bit) {
    out += (mode & (0400u >> bit)) != 0 ? kLetters[bit] : '-';
  }
  char octal[16];
  std::snprintf(octal, sizeof octal, " (%o)", mode & 07777u);
  return out + octal;
}

std::string dateText(std::int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return "?";
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M", &local);
  return buffer;
}

std::string attributeText(std::string_view dosPath, const EntryFacts& facts) {
  std::string out(dosPath);
  out += "\n  ";
  out += kindText(facts.kind);
  if (facts.kind == EntryFacts::Kind::File) out += fillIn(tx(", %1 octets"), facts.size);
  out += fillIn(tx("\n  Modifié : %1"), dateText(facts.modified));
  out += fillIn(tx("\n  Accédé : %1"), dateText(facts.accessed));
  out += fillIn(tx("\n  Mode : %1"), modeText(facts.mode));
  // Only the owner's write bit counts: 0466 is called read-only though group and others may write.
  if (facts.kind == EntryFacts::Kind::File && (facts.mode & 0200u) == 0) {
    out += tx(", lecture seule");
  }
  out += fillIn(tx("\n  Propriétaire : %1 (groupe %2)"), facts.owner, facts.group);
  if (facts.kind == EntryFacts::Kind::Link) {
    out += fillIn(tx("\n  Lien vers : %1"), facts.linkTarget);
  }
  return out;
}

}  // namespace pavek
