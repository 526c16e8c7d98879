/*
 * Judges an archive name by its bytes and stops at the first fault found; a second function turns
 * that fault into the French sentence shown to the user.
 */
#include "engine/archive_name_rule.h"

#include "platform/ui_text.h"

namespace pavek {

// The whole-name tests come before the byte scan, so "abcdefg:*" (9 bytes) answers TooLong, while
// "a:*" answers Colon because the scan goes left to right.
ArchiveNameFault checkArchiveName(std::string_view name) {
  if (name.empty()) return ArchiveNameFault::Empty;
  if (name.size() > kMaxArchiveNameBytes) return ArchiveNameFault::TooLong;
  if (name == "." || name == "..") return ArchiveNameFault::DotName;
  for (const char c : name) {
    // Where char is signed, the bytes of an accented letter are negative; without the cast they
    // would compare below 0x20 and be refused as Control.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return ArchiveNameFault::Control;
    if (c == '\\' || c == '/') return ArchiveNameFault::Separator;
    if (c == ':') return ArchiveNameFault::Colon;
    if (c == '*' || c == '?') return ArchiveNameFault::Wildcard;
    if (c == '"' || c == '<' || c == '>' || c == '|') return ArchiveNameFault::Reserved;
  }
  return ArchiveNameFault::None;
}

std::string archiveNameFaultText(ArchiveNameFault fault) {
  switch (fault) {
    case ArchiveNameFault::None:
      break;
    case ArchiveNameFault::Empty:
      return tx("Le nom de l'archive ne peut pas être vide.");
    case ArchiveNameFault::TooLong:
      return tx(
          "Le nom de l'archive tient en 8 octets au plus (une lettre accentuée en compte deux).");
    case ArchiveNameFault::Separator:
      return tx("Le nom de l'archive ne peut contenir ni \"\\\" ni \"/\".");
    case ArchiveNameFault::Colon:
      return tx("Le nom de l'archive ne peut contenir \":\".");
    case ArchiveNameFault::Wildcard:
      return tx("Le nom de l'archive ne peut contenir ni \"*\" ni \"?\".");
    case ArchiveNameFault::Reserved:
      return tx("Le nom de l'archive ne peut contenir aucun des caractères \" < > |.");
    case ArchiveNameFault::Control:
      return tx("Le nom de l'archive ne peut contenir de caractère de contrôle.");
    case ArchiveNameFault::DotName:
      return tx("Le nom de l'archive ne peut être \".\" ni \"..\".");
  }
  // Reached for None, whose text is thus empty, and for a value outside the enumeration.
  return {};
}

}  // namespace pavek
