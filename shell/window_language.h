#pragma once

#include <QString>

#include "platform/ui_language.h"

namespace pavek {

// The window's side of the interface language: the translation of its own texts (none for
// French, their own language), Qt's texts (the buttons of message boxes, file dialogs), the
// locale figures are written in, the folder of help pages, and the language of the texts the
// layers below hand up (setTextLanguage). The language itself is decided by uiLanguage(); this
// only installs it.
class WindowLanguage {
 public:
  // Installs what the language needs in the running application and drops what the previous
  // one had installed; the widgets made afterwards show its texts. Answers whether the
  // window's translation was found (always true for French).
  static bool install(UiLanguage language);
  static UiLanguage current();
  // The help's pages in the resources, ":/pavek/help/" or ":/pavek/help/en/".
  static QString helpFolder();
};

}  // namespace pavek
