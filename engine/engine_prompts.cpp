#include "engine/engine_prompts.h"

#include "platform/drive_table.h"

namespace pavek {

std::string EnginePrompts::diskRequest(int volume) {
  return "Veuillez insérer le disk " + std::to_string(volume) + ".";
}

namespace {

std::string ask(UiServices& ui, std::string_view prompt, int maxChars) {
  for (;;) {
    if (auto typed = ui.inputBox("Cryptage", prompt, "", maxChars, true)) return std::move(*typed);
  }
}

}  // namespace

std::string EnginePrompts::askCode(UiServices& ui, int maxChars) {
  std::string code = ask(ui, "Entrez votre code:", maxChars);
  if (code.size() > static_cast<std::size_t>(maxChars))
    code.resize(static_cast<std::size_t>(maxChars));
  return code;
}

std::string EnginePrompts::askNewCode(UiServices& ui) {
  for (;;) {
    // The box takes what the reader's does, so that a longer code is refused here rather
    // than cut by the box without a word.
    std::string code = ask(ui, "Entrez votre code:", kReaderCodeChars);
    if (code.size() > static_cast<std::size_t>(kWriterCodeChars)) {
      ui.messageBox(
          "Le code ne peut pas dépasser " + std::to_string(kWriterCodeChars) + " caractères.",
          "Cryptage", Buttons::Ok, Icon::Warning);
      continue;
    }
    if (code.empty()) return code;
    if (ask(ui, "Confirmez votre code:", kReaderCodeChars) == code) return code;
    ui.messageBox("Les deux codes ne sont pas identiques : recommencez.", "Cryptage", Buttons::Ok,
                  Icon::Warning);
  }
}

void EnginePrompts::temporaryFileFailure(UiServices& ui, std::string_view entry) {
  ui.notify({NoticeKind::TemporaryUnavailable, std::string(entry)});
  ui.messageBox("Impossible d'accèder à un fichier temporaire!", "Erreur grave.", Buttons::Ok,
                Icon::None);
}

void EnginePrompts::driveProblem(UiServices& ui, char driveLetter, bool writing) {
  const std::string problem = DriveTable::problem(driveLetter, writing);
  if (!problem.empty()) ui.messageBox(problem, "Erreur !!!", Buttons::Ok, Icon::Warning);
}

}  // namespace pavek
