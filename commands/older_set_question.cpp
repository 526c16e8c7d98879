#include "commands/older_set_question.h"

#include "engine/older_volumes.h"
#include "platform/ui_text.h"

namespace pavek {

bool askReplaceOlderSet(UiServices& ui, char drive, std::string_view archiveName, int volume,
                        const std::vector<std::string>& older) {
  const std::string text =
      "Le disk du lecteur " + std::string(1, drive) + ": contient déjà un backup nommé " +
      std::string(archiveName) + " (" + olderVolumesText(older) +
      ").\n\nVoulez-vous le remplacer ? Ses volumes seront effacés de ce disk.\n\nNon : " +
      (volume == 1 ? "le backup est annulé, rien n'est écrit." : "insérez un autre disk.");
  const Answer answer = ui.messageBox(text, tx("Attention"), Buttons::YesNo, Icon::Warning);
  ui.setWaitCursor(true);
  return answer == Answer::Yes;
}

}  // namespace pavek
