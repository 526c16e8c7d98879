/*
 * Words the replacement question, shows it and reduces the answer to a bool.
 */
#include "commands/older_set_question.h"

#include "engine/older_volumes.h"
#include "platform/ui_text.h"

namespace pavek {

bool askReplaceOlderSet(UiServices& ui, char drive, std::string_view archiveName, int volume,
                        const std::vector<std::string>& older) {
  // The last argument says what No leads to: cancelling for volume 1, another disk from volume 2
  // on.
  const std::string text = fillIn(
      tx("Le disk du lecteur %1: contient déjà un backup nommé %2 (%3).\n\nVoulez-vous le "
         "remplacer ? Ses volumes seront effacés de ce disk.\n\nNon : %4"),
      std::string(1, drive), archiveName, olderVolumesText(older),
      volume == 1 ? tx("le backup est annulé, rien n'est écrit.") : tx("insérez un autre disk."));
  const Answer answer = ui.messageBox(text, tx("Attention"), Buttons::YesNo, Icon::Warning);
  // Turned on whatever the answer, so it is still on when the caller resumes.
  ui.setWaitCursor(true);
  return answer == Answer::Yes;
}

}  // namespace pavek
