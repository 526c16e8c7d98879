/*
 * Ties the main dialog's controllers to one selection list and one archive name.
 */
#include "commands/main_commands.h"

namespace pavek {

// Members are built in the order the class declares them, not the order written here; each one
// passed to a controller is declared before it.
MainCommands::MainCommands(MainView& view, UiServices& ui, HelpServices* help)
    : browsing_(selection_, view),
      selectionCommands_(selection_, view, ui),
      selectionFiles_(selection_, selectionCommands_, ui),
      restoreMode_(selection_, selectionCommands_, browsing_, view, ui),
      increment_(view, ui),
      backup_(selection_, selectionCommands_, restoreMode_, increment_, archiveName_, view, ui),
      fileCommands_(selection_, browsing_, restoreMode_, archiveName_, view, ui),
      help_(help),
      quit_(view, ui),
      diskEstimate_(selection_, view),
      recovery_(ui),
      exclusions_(selection_),
      compare_(restoreMode_, browsing_, ui) {}

}  // namespace pavek
