/*
 * Goes through the journals of unfinished backups and, for each that can be held and read, asks
 * the person, has recoverSet finish the set and reports the result. OfferRecovery sorts out what
 * is worth asking about, offer puts the questions and gathers folder, code and disk requests, and
 * tell turns the result into one message. In this class a work file is deleted when it has nothing
 * to save or when the person agrees to forget the backup, and at no other point.
 */
#include "commands/recovery_controller.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/engine_prompts.h"
#include "engine/set_journal.h"
#include "engine/set_recovery.h"
#include "platform/file_services.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

namespace fs = std::filesystem;

// What a recovery that could not take every file says of the rest.
std::string stillMissing(std::uint32_t dropped) {
  // Both forms are whole sentences that begin with the count, so tell can append them to a text
  // ending in "mais " or " : ".
  return fillIn(txn(static_cast<std::int64_t>(dropped),
                    "%1 fichier manque sur les disks. Le backup pourra être terminé à "
                    "nouveau avec les disks manquants.",
                    "%1 fichiers manquent sur les disks. Le backup pourra être terminé à "
                    "nouveau avec les disks manquants."),
                dropped);
}

}  // namespace

void RecoveryController::OfferRecovery() {
  for (const std::string& path : SetJournal::list()) {
    // Held by a backup still writing it (or another recovery): not this one's to offer.
    const UniqueFd held = SetJournal::hold(path);
    if (!held) continue;
    // held lives until the end of this pass, so the journal stays held while it is read, asked
    // about and perhaps deleted, and is let go before the next one.
    const auto set = SetJournal::read(path);
    // A journal that cannot be read is passed over, not deleted.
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
  // Signed because txn takes a signed count. It picks the form, yet appears as %2, since %1 is the
  // archive name.
  const auto written = static_cast<std::int64_t>(set.entries.size());
  const std::string question =
      fillIn(txn(written,
                 "Le backup %1 n'a pas été terminé (%2 fichier écrit en entier). Voulez-vous le "
                 "terminer maintenant ?",
                 "Le backup %1 n'a pas été terminé (%2 fichiers écrits en entier). Voulez-vous le "
                 "terminer maintenant ?"),
             set.archiveName, written);
  // An answer other than Yes counts as No. Forgetting takes a second, explicit Yes, because
  // deleting the work file gives up the backup's files for good.
  if (ui_.messageBox(question, tx("Question ..."), Buttons::YesNo, Icon::Question) != Answer::Yes) {
    // Else it is asked again at every start.
    const Answer forget = ui_.messageBox(
        fillIn(tx("Voulez-vous oublier le backup %1 ? Il ne sera plus proposé, et ses fichiers "
                  "ne pourront plus être sauvés."),
               set.archiveName),
        tx("Question ..."), Buttons::YesNo, Icon::Question);
    if (forget == Answer::Yes) deleteFile(set.workFile);
    return;
  }
  // The new last volume goes beside the last one written.
  const fs::path folder = recoveryFolder(set);
  std::error_code ec;
  // With ec, is_directory returns false instead of throwing, so a folder that cannot be examined
  // is treated like one that is gone.
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    // Its disks are gone: the user may forget it rather than be asked at every start.
    const Answer forget = ui_.messageBox(
        fillIn(tx("Le disk du dernier volume (%1) n'est plus là : le backup ne peut pas être "
                  "terminé. Voulez-vous l'oublier ?"),
               folder.string()),
        tx("Question ..."), Buttons::YesNo, Icon::Question);
    // No keeps the work file, so the backup can be offered again once its disk is back.
    if (forget == Answer::Yes) deleteFile(set.workFile);
    return;
  }
  std::string code;
  // A set without a codeCheck is finished with an empty code and no question. A wrong code is not
  // noticed here: it comes back from recoverSet as CodeRefused.
  if (!set.codeCheck.empty()) code = EnginePrompts::askCode(ui_, EnginePrompts::kWriterCodeChars);
  // A volume not found, or not the one the backup wrote, is asked for as a restore asks.
  const char drive = set.basePath.empty() ? 'a' : set.basePath[0];
  // True when the person answers Ok; Annuler gives false. The drive proposed is the first
  // character of basePath, or 'a' when that is empty.
  const auto askDisk = [&](std::uint16_t n) {
    return ui_.requestDisk(EnginePrompts::diskRequest(n), n, drive, Buttons::OkCancel) ==
           Answer::Ok;
  };
  // folder goes in twice: bound into the lookup of the written volumes, and as an argument of its
  // own. The lambdas refer to locals of this method, so they must not be kept beyond the call.
  const Recovery r = recoverSet(
      set, [&](std::uint16_t n) { return findVolumeIn(set, folder.string(), n); }, folder.string(),
      code, askDisk);
  tell(r, set.archiveName);
}

void RecoveryController::tell(const Recovery& r, const std::string& archiveName) {
  // There is no default, so a new RecoveryResult needs its own case or the recovery ends without a
  // word.
  switch (r.result) {
    case RecoveryResult::Recovered: {
      std::string text =
          fillIn(txn(r.saved, "%1 fichier sauvé dans %2.", "%1 fichiers sauvés dans %2."), r.saved,
                 r.lastVolume);
      // cutOff is set only when a file was cut, and may be dereferenced only then.
      if (r.cutOff) {
        text += fillIn(tx(" Le fichier %1 a été coupé, il n'est pas sauvé."), *r.cutOff);
      }
      ui_.messageBox(text, tx("Backup"), Buttons::Ok, Icon::None);
      break;
    }
    case RecoveryResult::Partial:
      // Each half picks its own plural: with 1 saved and 3 dropped it reads "1 fichier sauvé dans
      // ..., mais 3 fichiers manquent sur les disks."
      ui_.messageBox(fillIn(txn(r.saved, "%1 fichier sauvé dans %2, mais ",
                                "%1 fichiers sauvés dans %2, mais "),
                            r.saved, r.lastVolume) +
                         stillMissing(r.dropped),
                     tx("Erreur"), Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::NothingSaved:
      ui_.messageBox(
          fillIn(tx("Aucun fichier du backup %1 n'est entier sur les disks : rien n'est écrit."),
                 archiveName),
          tx("Erreur"), Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::Finished:
      ui_.messageBox(fillIn(tx("Le backup %1 est déjà terminé : %2 est son dernier volume."),
                            archiveName, r.lastVolume),
                     tx("Backup"), Buttons::Ok, Icon::None);
      break;
    case RecoveryResult::CodeRefused:
      ui_.messageBox(tx("Code invalide ... "), tx("Requete"), Buttons::Ok, Icon::None);
      break;
    case RecoveryResult::VolumeLimit:
      ui_.messageBox(tx("Le backup ne peut pas dépasser 999 disks."), tx("Erreur"), Buttons::Ok,
                     Icon::Warning);
      break;
    case RecoveryResult::TargetExists:
      ui_.messageBox(fillIn(tx("%1 existe déjà : le backup n'est pas terminé."), r.lastVolume),
                     tx("Erreur"), Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::EarlierKept:
      ui_.messageBox(
          fillIn(tx("%1 a été écrit en terminant ce backup une première fois, et les disks "
                    "trouvés n'en sauvent pas plus : "),
                 r.lastVolume) +
              stillMissing(r.dropped),
          tx("Erreur"), Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::WriteFailed:
      // writeError is an errno value. A full disk and an exhausted quota share one plain wording;
      // other errors show the system's text, copied at once because strerror may reuse its buffer.
      ui_.messageBox(
          fillIn(tx("Impossible d'écrire %1 (%2) : le backup n'est pas terminé."), r.lastVolume,
                 r.writeError == ENOSPC || r.writeError == EDQUOT
                     ? tx("plus de place sur le disk")
                     : std::string(std::strerror(r.writeError))),
          tx("Erreur"), Buttons::Ok, Icon::Warning);
      break;
    case RecoveryResult::NoVolume:
      // Same message as for WriteFailed but without a cause, as writeError is not consulted for
      // this result.
      ui_.messageBox(
          fillIn(tx("Impossible d'écrire %1 : le backup n'est pas terminé."), r.lastVolume),
          tx("Erreur"), Buttons::Ok, Icon::Warning);
      break;
  }
}

}  // namespace pavek
