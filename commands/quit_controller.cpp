#include "commands/quit_controller.h"

namespace pavek {

void QuitController::Quit() {
  if (ui_.messageBox("Voulez-vous vraiment quitter l'application ?", "Attention", Buttons::YesNo,
                     Icon::Stop) == Answer::Yes) {
    view_.endProgram();
  }
}

}  // namespace pavek
