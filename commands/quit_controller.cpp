#include "commands/quit_controller.h"

#include "platform/drive_table.h"

namespace pavek {

void QuitController::Quit() {
  if (ui_.messageBox("Voulez-vous vraiment quitter l'application ?", "Attention", Buttons::YesNo,
                     Icon::Stop) == Answer::Yes) {
    DriveTable::handBackAll();  // a medium this program mounted is unmounted before it ends
    view_.endProgram();
  }
}

}  // namespace pavek
