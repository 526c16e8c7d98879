#include "commands/quit_controller.h"

#include "platform/drive_table.h"
#include "platform/media_source.h"

namespace pavek {

void QuitController::Quit() {
  if (ui_.messageBox("Voulez-vous vraiment quitter l'application ?", "Attention", Buttons::YesNo,
                     Icon::Stop) == Answer::Yes) {
    // A medium this program mounted is unmounted before it ends, and the person told so.
    if (DriveTable::handBackAll()) {
      ui_.messageBox(kMediumOutText, "Quit", Buttons::Ok, Icon::None);
    }
    view_.endProgram();
  }
}

}  // namespace pavek
