#include "commands/attribute_text.h"

#include <cstdio>
#include <ctime>

namespace pavek {

namespace {

const char* kindText(EntryFacts::Kind kind) {
  switch (kind) {
    case EntryFacts::Kind::File:
      return "Fichier";
    case EntryFacts::Kind::Directory:
      return "Répertoire";
    case EntryFacts::Kind::Link:
      return "Lien symbolique";
    case EntryFacts::Kind::Other:
      break;
  }
  return "Fichier spécial";
}

}  // namespace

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
  if (facts.kind == EntryFacts::Kind::File) out += ", " + std::to_string(facts.size) + " octets";
  out += "\n  Modifié : " + dateText(facts.modified);
  out += "\n  Accédé : " + dateText(facts.accessed);
  out += "\n  Mode : " + modeText(facts.mode);
  if (facts.kind == EntryFacts::Kind::File && (facts.mode & 0200u) == 0) out += ", lecture seule";
  out += "\n  Propriétaire : " + facts.owner + " (groupe " + facts.group + ")";
  if (facts.kind == EntryFacts::Kind::Link) out += "\n  Lien vers : " + facts.linkTarget;
  return out;
}

}  // namespace pavek
