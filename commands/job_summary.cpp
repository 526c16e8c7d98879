/*
 * Puts the figures of an ended backup or restore into words. A backup's summary starts in
 * ofBackup, which copies the outcome and pairs each item left out with its cause; a restore's
 * fields are filled elsewhere. text() builds the box and line() the notification, both starting
 * from title() and choosing their clauses by kind and by which figures are set;
 * restoreDeletionsText gives text() its lines for a restored incremental set. These methods read
 * the fields as they stand, so the figures must be complete before either is called.
 */
#include "commands/job_summary.h"

#include <cstdio>

#include "engine/backup_run.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// One decimal with a comma, as French writes it (a point in English).
std::string withComma(double value, int decimals) {
  // The largest value readableSize passes is 2^64 / 2^30, printed as 17179869184.00: 14
  // characters, well within the 32.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string out = buffer;
  if (textLanguage() == UiLanguage::English) return out;
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

// "%1 fichier" or "%1 fichiers" filled with n, in the interface language.
std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
  // The signed count serves to pick the singular or plural form; the number shown is n itself,
  // unsigned.
  return fillIn(txn(static_cast<std::int64_t>(n), one, many), n);
}

}  // namespace

std::string readableSize(std::uint64_t bytes) {
  constexpr double kKilo = 1024.0;
  const double value = static_cast<double>(bytes);
  if (bytes < 1024) return fillIn(tx("%1 octets"), bytes);
  // The unit is picked before rounding: 1048575 bytes is 1023.999 Ko and reads "1024 Ko", while
  // 1048576 reads "1,0 Mo" in French.
  if (value < kKilo * kKilo) return fillIn(tx("%1 Ko"), withComma(value / kKilo, 0));
  if (value < kKilo * kKilo * kKilo) {
    return fillIn(tx("%1 Mo"), withComma(value / (kKilo * kKilo), 1));
  }
  // Go is the largest unit, so 1099511627776 bytes reads "1024,00 Go" in French.
  return fillIn(tx("%1 Go"), withComma(value / (kKilo * kKilo * kKilo), 2));
}

std::string readableDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buffer[40];
  const long long h = seconds / 3600;
  // Whole minutes, less those already counted as hours: 3723 s is 62 minutes, 62 % 60 = 2, which
  // gives "1:02:03".
  const long long m = seconds / 60 % 60;
  const long long s = seconds % 60;
  if (h > 0) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", h, m, s);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", m, s);
  }
  return buffer;
}

// The incremental figures (reference, unchanged, deleted, deletedFolders) keep their defaults
// here; while reference is empty, text() and line() leave out their incremental clauses.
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
    // notStored is walked in step with notAccessible, so both must hold their common items in the
    // same order: an item that never matches keeps the index where it is, and the later ones then
    // fall to the split below. Comparing the whole line first keeps a stored name that itself
    // contains " : " in one piece.
    if (stored < outcome.notStored.size() && outcome.notStored[stored].item == line) {
      summary.leftOut.push_back({line, outcome.notStored[stored].cause});
      ++stored;
      continue;
    }
    // The first separator cuts, so "a : b : c" gives path "a" and cause "b : c". A line without
    // one gets an empty cause, which text() shows as "illisible".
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
  if (kind == Kind::Backup) return stopped ? tx("Backup interrompu") : tx("Backup terminé");
  return stopped ? tx("Restauration interrompue") : tx("Restauration terminée");
}

std::string JobSummary::text() const {
  std::string out = title() + ".\n\n";
  if (kind == Kind::Backup) {
    out += fillIn(tx("Fichiers écrits : %1 (%2)\n"), files, readableSize(bytes));
    out += fillIn(tx("Disks utilisés : %1\n"), disks);
    if (!reference.empty()) {
      out += fillIn(tx("Backup incrémental depuis %1\n"), reference);
      out += fillIn(tx("Inchangés, non écrits : %1\n"), unchanged);
      out += fillIn(tx("Supprimés depuis : %1\n"), deleted);
      if (deletedFolders > 0) {
        out += fillIn(tx("Répertoires supprimés depuis : %1\n"), deletedFolders);
      }
    }
  } else {
    out += fillIn(tx("Fichiers restaurés : %1 (%2)\n"), files, readableSize(bytes));
    out += fillIn(tx("Endommagés ou non restaurés : %1\n"), damaged);
    out += fillIn(tx("Remplacés (même nom) : %1\n"), replaced);
    if (replaced > 0 && !replacedNames.empty()) out += "  " + replacedNames + "\n";
    if (!reference.empty()) {
      out += fillIn(tx("Backup incrémental : il suit le backup %1, à restaurer avant lui.\n"),
                    reference);
      out += restoreDeletionsText();
    }
  }
  out += fillIn(tx("Durée : %1\n"), readableDuration(seconds));
  if (!leftOut.empty()) {
    out += fillIn(tx("\nFichiers laissés de côté : %1\n"), leftOut.size());
    // Eleven are listed in full, since a line counting the rest would take the room of the
    // eleventh; twelve give ten names and "et 2 autres", so that count is never 1.
    const std::size_t shown = leftOut.size() > kListedLeftOut + 1 ? kListedLeftOut : leftOut.size();
    for (std::size_t i = 0; i < shown; ++i) {
      out += fillIn(tx("  %1 : %2\n"), leftOut[i].path,
                    leftOut[i].cause.empty() ? tx("illisible") : leftOut[i].cause);
    }
    if (shown < leftOut.size()) {
      out += fillIn(tx("  ... et %1 autres.\n"), leftOut.size() - shown);
    }
  }
  if (diskReleased) out += "\n" + tx("Vous pouvez retirer le disk.") + "\n";
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string JobSummary::restoreDeletionsText() const {
  std::string out;
  if (deleted == 0 && deletedFolders == 0 && deletionProblems.empty()) return out;
  // Here the counts are what the set recorded as deleted, not what was removed: all of it was left
  // alone in the destination.
  if (!deletionsApplied) {
    if (deleted > 0) {
      out += fillIn(tx("Supprimés depuis, laissés ici : %1 (« Appliquer les suppressions » du "
                       "menu Backup, avec « R/S arbre », les supprime)\n"),
                    deleted);
    }
    if (deletedFolders > 0) {
      out += fillIn(tx("Répertoires supprimés depuis, laissés ici : %1\n"), deletedFolders);
    }
    if (deletionsNeedTree) {
      out += tx("Les suppressions ne s'appliquent qu'à une restauration avec « R/S arbre ».\n");
    }
    return out;
  }
  // Printed even at 0, so a pass that removed no file still says so before its problems are
  // listed.
  out += fillIn(tx("Supprimés depuis, retirés d'ici : %1\n"), deleted);
  if (deletedFolders > 0) {
    out += fillIn(tx("Répertoires supprimés depuis, retirés d'ici : %1\n"), deletedFolders);
  }
  if (!deletionProblems.empty()) {
    out += fillIn(tx("Laissés ici malgré tout : %1\n"), deletionProblems.size());
    const std::size_t shown =
        deletionProblems.size() > kListedLeftOut + 1 ? kListedLeftOut : deletionProblems.size();
    for (std::size_t i = 0; i < shown; ++i) out += "  " + deletionProblems[i] + "\n";
    if (shown < deletionProblems.size()) {
      out += fillIn(tx("  ... et %1 autres.\n"), deletionProblems.size() - shown);
    }
  }
  return out;
}

std::string JobSummary::line() const {
  std::string out;
  if (kind == Kind::Backup) {
    out = fillIn(tx("%1 : %2 (%3) sur %4"), title(),
                 plural(files, "%1 fichier écrit", "%1 fichiers écrits"), readableSize(bytes),
                 plural(static_cast<std::uint64_t>(disks), "%1 disk", "%1 disks"));
    if (!reference.empty()) {
      out += fillIn(tx(", %1, %2 depuis %3"), plural(unchanged, "%1 inchangé", "%1 inchangés"),
                    plural(deleted, "%1 supprimé", "%1 supprimés"), reference);
    }
  } else {
    out =
        fillIn(tx("%1 : %2 (%3)"), title(),
               plural(files, "%1 fichier restauré", "%1 fichiers restaurés"), readableSize(bytes));
    if (damaged > 0) out += ", " + plural(damaged, "%1 endommagé", "%1 endommagés");
    if (deletionsApplied) {
      // Files and folders are added up here, while the box gives folders a line of their own.
      out += ", " + plural(deleted + deletedFolders, "%1 supprimé", "%1 supprimés");
    }
    if (replaced > 0) out += ", " + plural(replaced, "%1 remplacé", "%1 remplacés");
  }
  if (!leftOut.empty()) {
    out += ", " + plural(leftOut.size(), "%1 laissé de côté", "%1 laissés de côté");
  }
  out += fillIn(tx(" en %1."), readableDuration(seconds));
  if (diskReleased) out += " " + tx("Vous pouvez retirer le disk.");
  return out;
}

}  // namespace pavek
