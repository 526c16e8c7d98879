#pragma once

#include "commands/help_services.h"

namespace pavek {

// "?" (124) and "A propos" (998), through the help services the shell gives; without them
// (a dialog on its own, as in the window tests) both do nothing.
class HelpController {
 public:
  explicit HelpController(HelpServices* help = nullptr) : help_(help) {}
  void setHelpServices(HelpServices* help) { help_ = help; }

  void Help();   // 124: the help file's contents
  void About();  // 998: the about box

 private:
  HelpServices* help_;
};

}  // namespace pavek
