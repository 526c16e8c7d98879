/*
 * Turns an EntryFailure into a notice for the caller and a message box for the user, then lets the
 * interface handle its pending messages. One switch picks the notice's kind, a second picks the
 * box's text. A full temporary directory bypasses the first, as its shared prompt sends both.
 * Nothing is returned, so what happens next stays with the caller.
 */
#include "engine/entry_failure_report.h"

#include "engine/engine_prompts.h"
#include "platform/ui_text.h"

namespace pavek {

namespace {

// The catalogue flag matters only for Damaged; every other failure gives the same kind for an
// entry and for the catalogue.
NoticeKind kindOf(EntryFailure failure, bool catalogue) {
  switch (failure) {
    case EntryFailure::Damaged:
      return catalogue ? NoticeKind::CatalogueDamaged : NoticeKind::EntryDamaged;
    case EntryFailure::UnknownMethod:
      return NoticeKind::EntryUnknownMethod;
    case EntryFailure::NotCreatable:
      return NoticeKind::DestinationNotCreatable;
    case EntryFailure::WriteFailed:
      return NoticeKind::EntryWriteFailed;
    case EntryFailure::SetVolume:
      return NoticeKind::EntryOverSetVolume;
    case EntryFailure::NoFileName:
      return NoticeKind::EntryWithoutFileName;
    // Listed without a default label, so a compiler that warns about unhandled enumerators can
    // point out one added later. The return after the switch serves these three.
    case EntryFailure::TemporaryFull:
    case EntryFailure::None:
    case EntryFailure::Stopped:
      break;
  }
  return NoticeKind::TemporaryUnavailable;
}

}  // namespace

void tellEntryFailure(UiServices& ui, EntryFailure failure, const std::string& shownName,
                      bool catalogue, int volume, int cause, const std::string& link) {
  // The temporary directory's failure tells its own notice.
  if (failure != EntryFailure::TemporaryFull) {
    // For the catalogue the name is left empty whatever the failure, though the boxes below still
    // use shownName, except the one for a damaged catalogue.
    ui.notify(
        Notice(kindOf(failure, catalogue), catalogue ? std::string() : shownName, volume, cause));
  }
  switch (failure) {
    case EntryFailure::Damaged:
      if (catalogue) {
        ui.messageBox(tx("Le catalogue du backup est endommagé."), tx("ERREUR"), Buttons::Ok,
                      Icon::Warning);
      } else {
        ui.messageBox(fillIn(tx("Le fichier %1 est endommagé, il n'est pas restauré."), shownName),
                      tx("ERREUR"), Buttons::Ok, Icon::Warning);
      }
      break;
    case EntryFailure::UnknownMethod:
      ui.messageBox(
          fillIn(tx("Le fichier %1 est enregistré d'une façon inconnue, il n'est pas restauré."),
                 shownName),
          tx("ERREUR"), Buttons::Ok, Icon::Warning);
      break;
    // With an empty link the box holds the first sentence alone; otherwise a second line names the
    // link.
    case EntryFailure::NotCreatable:
      // A link on the way is named, as a person cannot guess it from the fixed text.
      ui.messageBox(link.empty() ? tx("Impossible d'ouvrir la destination.")
                                 : tx("Impossible d'ouvrir la destination.") + "\n" +
                                       fillIn(tx("%1 est un lien symbolique, qui n'est jamais "
                                                 "suivi."),
                                              link),
                    tx("ERREUR"), Buttons::Ok, Icon::None);
      break;
    case EntryFailure::WriteFailed:
      ui.messageBox(fillIn(tx("Erreur d'écriture du fichier %1."), shownName), tx("ERREUR"),
                    Buttons::Ok, Icon::Warning);
      break;
    case EntryFailure::SetVolume:
      ui.messageBox(fillIn(tx("Le fichier %1 prendrait la place d'un volume du backup en cours de "
                              "lecture, il n'est pas restauré."),
                           shownName),
                    tx("ERREUR"), Buttons::Ok, Icon::Warning);
      break;
    case EntryFailure::NoFileName:
      ui.messageBox(
          fillIn(tx("L'entrée « %1 » ne donne aucun nom de fichier, elle n'est pas restaurée."),
                 shownName),
          tx("ERREUR"), Buttons::Ok, Icon::Warning);
      break;
    case EntryFailure::TemporaryFull:
      // Sends its own notice before its box, which is why the notice above is skipped: without
      // that test the caller would get two. Volume and cause are not passed on here.
      EnginePrompts::temporaryFileFailure(ui, shownName);
      break;
    // These show no box and go straight to the pump.
    case EntryFailure::None:
    case EntryFailure::Stopped:
      break;
  }
  // Reached from every case, since each one breaks instead of returning.
  ui.pumpMessages();
}

}  // namespace pavek
