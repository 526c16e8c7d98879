#pragma once

#include "commands/main_view.h"
#include "platform/ui_services.h"

namespace pavek {

// "Quit" (107): asks, and on Yes ends the program at once without another question.
class QuitController {
 public:
  QuitController(MainView& view, UiServices& ui) : view_(view), ui_(ui) {}

  void Quit();

 private:
  MainView& view_;
  UiServices& ui_;
};

}  // namespace pavek
