#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/failure_cause.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/terminal.h"
#include "engine/set_journal.h"
#include "engine/set_recovery.h"
#include "platform/dos_path.h"
#include "platform/shelf_drive.h"
#include "platform/ui_text.h"

namespace pavek::cli {

namespace fs = std::filesystem;

namespace {

int usageError(const std::string& message) {
  return HelpText::usageError("recover", message);
}

// The folder a volume was written in is DIR itself, or the drive folder of a backup with
// --disk-size inside it.
bool writtenInto(const std::string& volumePath, const fs::path& dir) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(fs::path(volumePath).parent_path(), ec);
  if (ec) return false;
  if (folder == dir) return true;
  return folder.parent_path() == dir &&
         folder.filename().string().rfind(kShelfStagingPrefix, 0) == 0;
}

std::string volumesText(const std::vector<std::uint16_t>& numbers) {
  std::string list;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) list += i + 1 == numbers.size() ? tx(" et ") : ", ";
    list += std::to_string(numbers[i]);
  }
  const auto count = static_cast<std::int64_t>(numbers.size());
  return fillIn(txn(count, " (le volume %1 introuvable)", " (les volumes %1 introuvables)"), list);
}

// On a terminal the disk of a missing volume is asked for, as a restore asks; elsewhere the
// volume stays missing.
bool askDisk(std::uint16_t n) {
  static std::uint16_t last = 0;
  static int repeats = 0;
  repeats = n == last ? repeats + 1 : 0;
  last = n;
  if (!Terminal::present() || repeats >= 20) return false;
  return Terminal::waitForEnter(fillIn(tx("Veuillez insérer le disk %1."), n));
}

// Tells how many files are missing from the volumes and which volumes were not found; answers
// the exit status it calls for.
int tellDropped(const UnfinishedSet& set, const Recovery& r) {
  std::fputs(
      fillIn(txn(r.dropped, "Erreur : %1 : %2 fichier manque sur les volumes, il n'est pas sauvé",
                 "Erreur : %1 : %2 fichiers manquent sur les volumes, ils ne sont pas sauvés"),
             set.archiveName, r.dropped)
          .c_str(),
      stderr);
  if (!r.missingVolumes.empty()) std::fputs(volumesText(r.missingVolumes).c_str(), stderr);
  std::fputs(tx(" ; le journal est gardé : relancez recover avec les volumes manquants\n").c_str(),
             stderr);
  return kFailedStatus;
}

// Tells what a recovery that saved files saved and what it could not; answers the exit
// status it calls for (0 when none).
int reportSaved(const UnfinishedSet& set, const Recovery& r) {
  int status = 0;
  const std::string& name = set.archiveName;
  std::fputs(
      fillIn(txn(r.saved, "%1 : %2 fichier sauvé dans %3\n", "%1 : %2 fichiers sauvés dans %3\n"),
             name, r.saved, r.lastVolume)
          .c_str(),
      stdout);
  if (r.cutOff) {
    std::fputs(
        fillIn(tx("%1 : le fichier %2 a été coupé, il n'est pas sauvé\n"), name, *r.cutOff).c_str(),
        stdout);
  }
  if (r.attributeRowsLost > 0) {
    status = kFailedStatus;
    std::fputs(fillIn(txn(r.attributeRowsLost,
                          "Erreur : %1 : %2 élément revient sans ses attributs Linux (le "
                          "journal ne les a pas gardés)\n",
                          "Erreur : %1 : %2 éléments reviennent sans leurs attributs Linux (le "
                          "journal ne les a pas gardés)\n"),
                      name, r.attributeRowsLost)
                   .c_str(),
               stderr);
  }
  if (r.dropped > 0) status = tellDropped(set, r);
  return status;
}

// Says how the recovery of one set ended; answers the exit status it calls for (0 when none).
int reportRecovery(const UnfinishedSet& set, const Recovery& r) {
  int status = 0;
  const std::string& name = set.archiveName;
  switch (r.result) {
    case RecoveryResult::Recovered:
    case RecoveryResult::Partial:
      status = reportSaved(set, r);
      break;
    case RecoveryResult::NothingSaved:
      status = kFailedStatus;
      std::fputs(
          fillIn(tx("Erreur : %1 : aucun fichier n'est entier sur les volumes"), name).c_str(),
          stderr);
      if (!r.missingVolumes.empty()) std::fputs(volumesText(r.missingVolumes).c_str(), stderr);
      std::fputs((set.entries.empty() ? tx(" ; rien n'est écrit\n")
                                      : tx(" ; rien n'est écrit, le journal est gardé\n"))
                     .c_str(),
                 stderr);
      break;
    case RecoveryResult::Finished:
      std::fputs(fillIn(tx("%1 : déjà terminé, %2 est son dernier volume\n"), set.archiveName,
                        r.lastVolume)
                     .c_str(),
                 stdout);
      break;
    case RecoveryResult::CodeRefused:
      std::fputs(tx("Requete : Code invalide ... \n").c_str(), stderr);
      status = kRefusedStatus;
      break;
    case RecoveryResult::NoVolume:
      std::fputs(
          fillIn(tx("Erreur : le backup %1 n'a écrit aucun volume\n"), set.archiveName).c_str(),
          stderr);
      status = kFailedStatus;
      break;
    case RecoveryResult::VolumeLimit:
      std::fputs(tx("Erreur : Le backup ne peut pas dépasser 999 disks.\n").c_str(), stderr);
      status = kFailedStatus;
      break;
    case RecoveryResult::TargetExists:
      std::fputs(fillIn(tx("Erreur : %1 existe déjà\n"), r.lastVolume).c_str(), stderr);
      status = kFailedStatus;
      break;
    case RecoveryResult::EarlierKept:
      // The same volumes are missing as at the last run: say so, not that the volume is there.
      std::fputs(fillIn(tx("%1 : %2, écrit par un recover précédent, est gardé : les volumes "
                           "trouvés n'en sauvent pas plus\n"),
                        name, r.lastVolume)
                     .c_str(),
                 stdout);
      status = tellDropped(set, r);
      break;
    case RecoveryResult::WriteFailed:
      // The volumes are found where they are copied: a disk with no room is no dead end.
      std::fputs(fillIn(tx("Erreur : impossible d'écrire %1 : %2 ; le journal est gardé : "
                           "copiez les volumes dans un répertoire où écrire et relancez recover "
                           "sur celui-ci\n"),
                        r.lastVolume, FailureCause::ofError(r.writeError))
                     .c_str(),
                 stderr);
      status = kFailedStatus;
      break;
  }
  return status;
}

// An unfinished set and its work file, held for the time of the recovery.
struct HeldSet {
  UnfinishedSet set;
  UniqueFd held;
};

// The unfinished sets whose volumes were written into dir, or were copied there. Those whose work
// file a backup still writing (or another recovery) holds are named and left; busy counts them.
std::vector<HeldSet> unfinishedSetsIn(const fs::path& dir, int& busy) {
  std::vector<HeldSet> sets;
  for (const auto& path : SetJournal::list()) {
    UniqueFd held = SetJournal::hold(path);
    auto set = SetJournal::read(path);
    if (!set) continue;
    bool here = false;
    for (const auto& v : set->volumes) here = here || writtenInto(v.second, dir);
    if (!here && !holdsVolumeOf(*set, dir.string())) continue;
    if (!held) {
      std::fputs(fillIn(tx("pavek-cli recover : le backup %1 est en cours d'écriture (ou déjà "
                           "en récupération) : il est laissé tel quel\n"),
                        set->archiveName)
                     .c_str(),
                 stderr);
      ++busy;
      continue;
    }
    sets.push_back({std::move(*set), std::move(held)});
  }
  return sets;
}

}  // namespace

int RecoverCommand(const OptionParser& options) {
  if (options.positional().size() != 1) return usageError(tx("un seul DIR est attendu"));
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(fs::absolute(options.positional()[0]), ec);
  if (ec || !fs::is_directory(dir)) return usageError(tx("le répertoire n'existe pas"));

  int busy = 0;
  const std::vector<HeldSet> held = unfinishedSetsIn(dir, busy);
  if (held.empty() && busy != 0) return kFailedStatus;
  if (held.empty()) {
    std::fputs(
        fillIn(tx("pavek-cli recover : aucun backup inachevé dans %1\n"), dir.string()).c_str(),
        stderr);
    return kRefusedStatus;
  }

  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  int status = busy != 0 ? kFailedStatus : 0;
  for (const auto& [set, hold] : held) {
    std::string typed = code.value_or("");
    if (!set.codeCheck.empty() && !code) {
      if (!Terminal::present()) {
        std::fputs(
            fillIn(tx("pavek-cli recover : le backup %1 est protégé : --code-file FICHIER\n"),
                   set.archiveName)
                .c_str(),
            stderr);
        status = kRefusedStatus;
        continue;
      }
      typed = Terminal::readHidden(tx("Entrez votre code:") + " ").value_or("");
    }
    // The lambda takes the binding through a capture of its own: clang 14 refuses to name it.
    const Recovery r = recoverSet(
        set, [&, &set = set](std::uint16_t n) { return findVolumeIn(set, dir.string(), n); },
        dir.string(), typed, askDisk);
    if (const int told = reportRecovery(set, r); told != 0) status = told;
  }
  return status;
}

}  // namespace pavek::cli
