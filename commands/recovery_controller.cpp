#include "commands/recovery_controller.h"

#include <filesystem>

#include "engine/engine_prompts.h"
#include "engine/set_journal.h"
#include "engine/set_recovery.h"
#include "platform/file_services.h"

namespace pavek {

namespace {

namespace fs = std::filesystem;

std::string files(std::uint32_t n) {
  return std::to_string(n) + (n > 1 ? " fichiers" : " fichier");
}

}  // namespace

void RecoveryController::OfferRecovery() {
  for (const std::string& path : SetJournal::list()) {
    // Held by a backup still writing it (or another recovery): not this one's to offer.
    const UniqueFd held = SetJournal::hold(path);
    if (!held) continue;
    const auto set = SetJournal::read(path);
    if (!set) continue;
    // A backup that wrote no file whole leaves nothing to save: its work file goes unasked.
    if (set->entries.empty() || set->volumes.empty()) {
      deleteFile(set->workFile);
      continue;
    }
    offer(*set);
  }
}

void RecoveryController::offer(const UnfinishedSet& set) {
  const std::string question = "Le backup " + set.archiveName + " n'a pas été terminé (" +
                               files(static_cast<std::uint32_t>(set.entries.size())) +
                               (set.entries.size() > 1 ? " écrits" : " écrit") +
                               " en entier). Voulez-vous le terminer maintenant ?";
  if (ui_.messageBox(question, "Question ...", Buttons::YesNo, Icon::Question) != Answer::Yes) {
    // Else it is asked again at every start.
    const Answer forget = ui_.messageBox(
        "Voulez-vous oublier le backup " + set.archiveName +
            " ? Il ne sera plus proposé, et ses fichiers ne pourront plus être sauvés.",
        "Question ...", Buttons::YesNo, Icon::Question);
    if (forget == Answer::Yes) deleteFile(set.workFile);
    return;
  }
  // The new last volume goes beside the last one written.
  const fs::path folder = recoveryFolder(set);
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    // Its disks are gone: the user may forget it rather than be asked at every start.
    const Answer forget = ui_.messageBox(
        "Le disk du dernier volume (" + folder.string() +
            ") n'est plus là : le backup ne peut pas être terminé. Voulez-vous l'oublier ?",
        "Question ...", Buttons::YesNo, Icon::Question);
    if (forget == Answer::Yes) deleteFile(set.workFile);
    return;
  }
  std::string code;
  if (!set.codeCheck.empty()) code = EnginePrompts::askCode(ui_, EnginePrompts::kWriterCodeChars);
  // A volume not found, or not the one the backup wrote, is asked for as a restore asks.
  const char drive = set.basePath.empty() ? 'a' : set.basePath[0];
  const auto askDisk = [&](std::uint16_t n) {
    return ui_.requestDisk(EnginePrompts::diskRequest(n), n, drive, Buttons::OkCancel) ==
           Answer::Ok;
  };
  const Recovery r = recoverSet(
      set, [&](std::uint16_t n) { return findVolumeIn(set, folder.string(), n); }, folder.string(),
      code, askDisk);
  tell(r, set.archiveName);
}

void RecoveryController::tell(const Recovery& r, const std::string& archiveName) {
  switch (r.result) {
    case RecoveryResult::Recovered: {
      std::string text =
          files(r.saved) + (r.saved > 1 ? " sauvés" : " sauvé") + " dans " + r.lastVolume + ".";
      if (r.cutOff) text += " Le fichier " + *r.cutOff + " a été coupé, il n'est pas sauvé.";
      ui_.messageBox(text, "Backup", Buttons::Ok, Icon::None);
      break;
    }
    case RecoveryResult::Partial:
      ui_.messageBox(files(r.saved) + (r.saved > 1 ? " sauvés" : " sauvé") + " dans " +
                         r.lastVolume + ", mais " + files(r.dropped) +
                         (r.dropped > 1 ? " manquent" : " manque") +
                         " sur les disks. Le backup pourra être terminé à nouveau avec les "
                         "disks manquants.",
                     "Erreur", Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::NothingSaved:
      ui_.messageBox("Aucun fichier du backup " + archiveName +
                         " n'est entier sur les disks : rien n'est écrit.",
                     "Erreur", Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::Finished:
      ui_.messageBox("Le backup " + archiveName + " est déjà terminé : " + r.lastVolume +
                         " est son dernier volume.",
                     "Backup", Buttons::Ok, Icon::None);
      break;
    case RecoveryResult::CodeRefused:
      ui_.messageBox("Code invalide ... ", "Requete", Buttons::Ok, Icon::None);
      break;
    case RecoveryResult::VolumeLimit:
      ui_.messageBox("Le backup ne peut pas dépasser 999 disks.", "Erreur", Buttons::Ok,
                     Icon::Warning);
      break;
    case RecoveryResult::TargetExists:
      ui_.messageBox(r.lastVolume + " existe déjà : le backup n'est pas terminé.", "Erreur",
                     Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::NoVolume:
    case RecoveryResult::WriteFailed:
      ui_.messageBox("Impossible d'écrire " + r.lastVolume + " : le backup n'est pas terminé.",
                     "Erreur", Buttons::Ok, Icon::Warning);
      break;
  }
}

}  // namespace pavek
