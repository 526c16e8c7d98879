#include "engine/engine_prompts.h"

namespace pavek {

std::string EnginePrompts::diskRequest(int volume) {
  return "Veuillez insérer le disk " + std::to_string(volume) + ".";
}

std::string EnginePrompts::askCode(UiServices& ui, int maxChars) {
  for (;;) {
    if (auto typed = ui.inputBox("Cryptage", "Entrez votre code:", "", maxChars, true)) {
      return std::move(*typed);
    }
  }
}

void EnginePrompts::temporaryFileFailure(UiServices& ui) {
  ui.messageBox("Impossible d'accèder à un fichier temporaire!", "Erreur grave.", Buttons::Ok,
                Icon::None);
}

}  // namespace pavek
