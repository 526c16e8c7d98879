#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/option_parser.h"
#include "cli/terminal.h"
#include "engine/set_journal.h"
#include "engine/set_recovery.h"
#include "platform/dos_path.h"
#include "platform/shelf_drive.h"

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

std::string entriesText(std::uint32_t n) {
  return std::to_string(n) + (n > 1 ? " fichiers" : " fichier");
}

std::string volumesText(const std::vector<std::uint16_t>& numbers) {
  std::string text = numbers.size() > 1 ? "les volumes " : "le volume ";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " et " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

// On a terminal the disk of a missing volume is asked for, as a restore asks; elsewhere the
// volume stays missing.
bool askDisk(std::uint16_t n) {
  static std::uint16_t last = 0;
  static int repeats = 0;
  repeats = n == last ? repeats + 1 : 0;
  last = n;
  if (!Terminal::present() || repeats >= 20) return false;
  return Terminal::waitForEnter("Veuillez insérer le disk " + std::to_string(n) + ".");
}

// Says how the recovery of one set ended; answers the exit status it calls for (0 when none).
int reportRecovery(const UnfinishedSet& set, const Recovery& r) {
  int status = 0;
  const std::string& name = set.archiveName;
  switch (r.result) {
    case RecoveryResult::Recovered:
    case RecoveryResult::Partial:
      std::printf("%s : %s %s dans %s\n", name.c_str(), entriesText(r.saved).c_str(),
                  r.saved > 1 ? "sauvés" : "sauvé", r.lastVolume.c_str());
      if (r.cutOff) {
        std::printf("%s : le fichier %s a été coupé, il n'est pas sauvé\n", name.c_str(),
                    r.cutOff->c_str());
      }
      if (r.dropped > 0) {
        status = kFailedStatus;
        std::fprintf(stderr, "Erreur : %s : %s manquent sur les volumes, ils ne sont pas sauvés",
                     name.c_str(), entriesText(r.dropped).c_str());
        if (!r.missingVolumes.empty()) {
          std::fprintf(stderr, " (%s introuvable%s)", volumesText(r.missingVolumes).c_str(),
                       r.missingVolumes.size() > 1 ? "s" : "");
        }
        std::fputs(" ; le journal est gardé : relancez recover avec les volumes manquants\n",
                   stderr);
      }
      break;
    case RecoveryResult::NothingSaved:
      status = kFailedStatus;
      std::fprintf(stderr, "Erreur : %s : aucun fichier n'est entier sur les volumes",
                   name.c_str());
      if (!r.missingVolumes.empty()) {
        std::fprintf(stderr, " (%s introuvable%s)", volumesText(r.missingVolumes).c_str(),
                     r.missingVolumes.size() > 1 ? "s" : "");
      }
      std::fputs(set.entries.empty() ? " ; rien n'est écrit\n"
                                     : " ; rien n'est écrit, le journal est gardé\n",
                 stderr);
      break;
    case RecoveryResult::Finished:
      std::printf("%s : déjà terminé, %s est son dernier volume\n", set.archiveName.c_str(),
                  r.lastVolume.c_str());
      break;
    case RecoveryResult::CodeRefused:
      std::fputs("Requete : Code invalide ... \n", stderr);
      status = kRefusedStatus;
      break;
    case RecoveryResult::NoVolume:
      std::fprintf(stderr, "Erreur : le backup %s n'a écrit aucun volume\n",
                   set.archiveName.c_str());
      status = kFailedStatus;
      break;
    case RecoveryResult::VolumeLimit:
      std::fputs("Erreur : Le backup ne peut pas dépasser 999 disks.\n", stderr);
      status = kFailedStatus;
      break;
    case RecoveryResult::TargetExists:
      std::fprintf(stderr, "Erreur : %s existe déjà\n", r.lastVolume.c_str());
      status = kFailedStatus;
      break;
    case RecoveryResult::WriteFailed:
      std::fprintf(stderr, "Erreur : impossible d'écrire %s\n", r.lastVolume.c_str());
      status = kFailedStatus;
      break;
  }
  return status;
}

// The unfinished sets whose volumes were written into dir.
std::vector<UnfinishedSet> unfinishedSetsIn(const fs::path& dir) {
  std::vector<UnfinishedSet> sets;
  for (const auto& path : SetJournal::list()) {
    auto set = SetJournal::read(path);
    if (!set) continue;
    bool here = false;
    for (const auto& v : set->volumes) here = here || writtenInto(v.second, dir);
    if (here) sets.push_back(std::move(*set));
  }
  return sets;
}

}  // namespace

int RecoverCommand(const OptionParser& options) {
  if (options.positional().size() != 1) return usageError("un seul DIR est attendu");
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(fs::absolute(options.positional()[0]), ec);
  if (ec || !fs::is_directory(dir)) return usageError("le répertoire n'existe pas");

  const std::vector<UnfinishedSet> sets = unfinishedSetsIn(dir);
  if (sets.empty()) {
    std::fprintf(stderr, "pavek-cli recover : aucun backup inachevé dans %s\n", dir.c_str());
    return kRefusedStatus;
  }

  std::optional<std::string> code;
  if (!readCodeOption(options, code)) return kRefusedStatus;
  int status = 0;
  for (const UnfinishedSet& set : sets) {
    std::string typed = code.value_or("");
    if (!set.codeCheck.empty() && !code) {
      if (!Terminal::present()) {
        std::fprintf(stderr, "pavek-cli recover : le backup %s est protégé : --code-file FICHIER\n",
                     set.archiveName.c_str());
        status = kRefusedStatus;
        continue;
      }
      typed = Terminal::readHidden("Entrez votre code: ").value_or("");
    }
    const Recovery r = recoverSet(
        set, [&](std::uint16_t n) { return findVolumeIn(set, dir.string(), n); }, dir.string(),
        typed, askDisk);
    if (const int told = reportRecovery(set, r); told != 0) status = told;
  }
  return status;
}

}  // namespace pavek::cli
