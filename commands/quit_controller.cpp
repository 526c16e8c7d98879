#include "commands/quit_controller.h"

#include "platform/drive_table.h"
#include "platform/media_source.h"
#include "platform/ui_text.h"

namespace pavek {

void QuitController::Quit() {
  if (ui_.messageBox(tx("Voulez-vous vraiment quitter l'application ?"), tx("Attention"),
                     Buttons::YesNo, Icon::Stop) == Answer::Yes) {
    // A medium this program mounted is unmounted before it ends, and the person told so.
    if (DriveTable::handBackAll()) {
      ui_.messageBox(tx(kMediumOutText), tx("Quit"), Buttons::Ok, Icon::None);
    }
    view_.endProgram();
  }
}

}  // namespace pavek
