#pragma once

#include <string>

#include "platform/ui_services.h"

namespace pavek {

// What the writer and the reader both ask or tell a person, written once.
class EnginePrompts {
 public:
  // The writer's code buffer holds 80 bytes: at most 79 characters of code.
  static constexpr int kWriterCodeChars = 79;
  // The reader's buffer holds 255 bytes, as the code check of an end record can: at most 254.
  static constexpr int kReaderCodeChars = 254;
  // The identifier every progress gauge is created with.
  static constexpr int kGaugeId = 209;

  // "Veuillez insérer le disk N."
  static std::string diskRequest(int volume);
  // Shows "Cryptage" / "Entrez votre code:" until the user leaves it with OK (Cancel asks
  // again) and answers the code typed, cut to maxChars; an empty code is an answer too.
  // maxChars is the buffer size less one.
  static std::string askCode(UiServices& ui, int maxChars);
  // The code of a new set: asked as askCode asks, then once more with "Confirmez votre
  // code:"; one over kWriterCodeChars is refused with a message rather than cut (the same
  // code would then open nothing), and two that differ start over. An empty code, an
  // unprotected set, is not asked twice.
  static std::string askNewCode(UiServices& ui);
  // "Impossible d'accèder à un fichier temporaire!" / "Erreur grave.", OK alone, no icon;
  // entry names what was being done, when it was an entry.
  static void temporaryFileFailure(UiServices& ui, std::string_view entry = {});
  // Says why the medium in the drive cannot be used, when that is known (a disk that cannot be
  // mounted, a read-only one, one that hides its free space), before the disk is asked again.
  static void driveProblem(UiServices& ui, char driveLetter, bool writing);
};

}  // namespace pavek
