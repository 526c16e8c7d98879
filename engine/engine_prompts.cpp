/*
 * Asks for a set's protection code and shows messages about disks, temporary files and drives, all
 * through the UiServices it is handed. Both code prompts share one loop that reopens the box until
 * it yields a value. Nothing is kept between calls.
 */
#include "engine/engine_prompts.h"

#include "platform/drive_table.h"
#include "platform/ui_text.h"

namespace pavek {

std::string EnginePrompts::diskRequest(int volume) {
  return fillIn(tx("Veuillez insérer le disk %1."), volume);
}

namespace {

// An empty optional reopens the box, while an empty string ends the loop, so callers never see a
// cancel.
std::string ask(UiServices& ui, std::string_view prompt, int maxChars) {
  for (;;) {
    if (auto typed = ui.inputBox(tx("Cryptage"), tx(prompt), "", maxChars, true)) {
      return std::move(*typed);
    }
  }
}

}  // namespace

std::string EnginePrompts::askCode(UiServices& ui, int maxChars) {
  std::string code = ask(ui, tx("Entrez votre code:"), maxChars);
  // Lengths count bytes: with maxChars 79, a code of 82 loses its last 3.
  if (code.size() > static_cast<std::size_t>(maxChars))
    code.resize(static_cast<std::size_t>(maxChars));
  return code;
}

std::string EnginePrompts::askNewCode(UiServices& ui) {
  for (;;) {
    // The box takes what the reader's does, so that a longer code is refused here rather
    // than cut by the box without a word.
    std::string code = ask(ui, tx("Entrez votre code:"), kReaderCodeChars);
    // 79 passes and 80 is refused, before any confirmation is asked.
    if (code.size() > static_cast<std::size_t>(kWriterCodeChars)) {
      ui.messageBox(fillIn(tx("Le code ne peut pas dépasser %1 caractères."), kWriterCodeChars),
                    tx("Cryptage"), Buttons::Ok, Icon::Warning);
      continue;
    }
    if (code.empty()) return code;
    // The second box has the same wide limit, so a 79-character code retyped with one extra
    // character differs instead of being cut to match.
    if (ask(ui, tx("Confirmez votre code:"), kReaderCodeChars) == code) return code;
    ui.messageBox(tx("Les deux codes ne sont pas identiques : recommencez."), tx("Cryptage"),
                  Buttons::Ok, Icon::Warning);
  }
}

void EnginePrompts::temporaryFileFailure(UiServices& ui, std::string_view entry) {
  ui.notify({NoticeKind::TemporaryUnavailable, std::string(entry)});
  ui.messageBox(tx("Impossible d'accèder à un fichier temporaire!"), tx("Erreur grave."),
                Buttons::Ok, Icon::None);
}

void EnginePrompts::driveProblem(UiServices& ui, char driveLetter, bool writing) {
  const std::string problem = DriveTable::problem(driveLetter, writing);
  // An empty text means no known problem, and nothing is shown.
  if (!problem.empty()) ui.messageBox(problem, tx("Erreur !!!"), Buttons::Ok, Icon::Warning);
}

}  // namespace pavek
