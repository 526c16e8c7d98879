#include "commands/job_summary.h"

#include <cstdio>

#include "engine/backup_run.h"

namespace pavek {

namespace {

// One decimal with a comma, as French writes it.
std::string withComma(double value, int decimals) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string out = buffer;
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n > 1 ? many : one);
}

}  // namespace

std::string readableSize(std::uint64_t bytes) {
  constexpr double kKilo = 1024.0;
  const double value = static_cast<double>(bytes);
  if (bytes < 1024) return std::to_string(bytes) + " octets";
  if (value < kKilo * kKilo) return withComma(value / kKilo, 0) + " Ko";
  if (value < kKilo * kKilo * kKilo) return withComma(value / (kKilo * kKilo), 1) + " Mo";
  return withComma(value / (kKilo * kKilo * kKilo), 2) + " Go";
}

std::string readableDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buffer[40];
  const long long h = seconds / 3600;
  const long long m = seconds / 60 % 60;
  const long long s = seconds % 60;
  if (h > 0) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", m, s);
  }
  return buffer;
}

JobSummary JobSummary::ofBackup(const BackupOutcome& outcome, std::int64_t seconds) {
  JobSummary summary;
  summary.kind = Kind::Backup;
  summary.stopped = outcome.end != BackupEnd::Completed;
  summary.files = outcome.filesWritten;
  summary.bytes = outcome.bytesWritten;
  summary.disks = outcome.disks;
  summary.seconds = seconds;
  summary.diskReleased = outcome.mediumOut;
  // An item the writer could not store comes with its cause; a line passed over before
  // writing says its cause after " : ".
  std::size_t stored = 0;
  for (const std::string& line : outcome.notAccessible) {
    if (stored < outcome.notStored.size() && outcome.notStored[stored].item == line) {
      summary.leftOut.push_back({line, outcome.notStored[stored].cause});
      ++stored;
      continue;
    }
    const std::size_t cut = line.find(" : ");
    if (cut == std::string::npos) {
      summary.leftOut.push_back({line, ""});
    } else {
      summary.leftOut.push_back({line.substr(0, cut), line.substr(cut + 3)});
    }
  }
  return summary;
}

std::string JobSummary::title() const {
  if (kind == Kind::Backup) return stopped ? "Backup interrompu" : "Backup terminé";
  return stopped ? "Restauration interrompue" : "Restauration terminée";
}

std::string JobSummary::text() const {
  std::string out = title() + ".\n\n";
  if (kind == Kind::Backup) {
    out += "Fichiers écrits : " + std::to_string(files) + " (" + readableSize(bytes) + ")\n";
    out += "Disks utilisés : " + std::to_string(disks) + "\n";
    if (!reference.empty()) {
      out += "Backup incrémental depuis " + reference + "\n";
      out += "Inchangés, non écrits : " + std::to_string(unchanged) + "\n";
      out += "Supprimés depuis : " + std::to_string(deleted) + "\n";
    }
  } else {
    out += "Fichiers restaurés : " + std::to_string(files) + " (" + readableSize(bytes) + ")\n";
    out += "Endommagés ou non restaurés : " + std::to_string(damaged) + "\n";
    out += "Remplacés (même nom) : " + std::to_string(replaced) + "\n";
    if (replaced > 0 && !replacedNames.empty()) out += "  " + replacedNames + "\n";
  }
  out += "Durée : " + readableDuration(seconds) + "\n";
  if (!leftOut.empty()) {
    out += "\nFichiers laissés de côté : " + std::to_string(leftOut.size()) + "\n";
    const std::size_t shown = leftOut.size() > kListedLeftOut + 1 ? kListedLeftOut : leftOut.size();
    for (std::size_t i = 0; i < shown; ++i) {
      out += "  " + leftOut[i].path + " : " +
             (leftOut[i].cause.empty() ? std::string("illisible") : leftOut[i].cause) + "\n";
    }
    if (shown < leftOut.size()) {
      out += "  ... et " + std::to_string(leftOut.size() - shown) + " autres.\n";
    }
  }
  if (diskReleased) out += "\nVous pouvez retirer le disk.\n";
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string JobSummary::line() const {
  std::string out = title() + " : ";
  if (kind == Kind::Backup) {
    out += plural(files, "fichier écrit", "fichiers écrits") + " (" + readableSize(bytes) +
           ") sur " + plural(static_cast<std::uint64_t>(disks), "disk", "disks");
    if (!reference.empty()) {
      out += ", " + plural(unchanged, "inchangé", "inchangés") + ", " +
             plural(deleted, "supprimé", "supprimés") + " depuis " + reference;
    }
  } else {
    out +=
        plural(files, "fichier restauré", "fichiers restaurés") + " (" + readableSize(bytes) + ")";
    if (damaged > 0) out += ", " + plural(damaged, "endommagé", "endommagés");
    if (replaced > 0) out += ", " + plural(replaced, "remplacé", "remplacés");
  }
  if (!leftOut.empty()) {
    out += ", " + plural(leftOut.size(), "laissé de côté", "laissés de côté");
  }
  out += " en " + readableDuration(seconds) + ".";
  if (diskReleased) out += " Vous pouvez retirer le disk.";
  return out;
}

}  // namespace pavek
