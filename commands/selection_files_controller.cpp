#include "selection_files_controller.h"

namespace pavek {

// Selection files come next; until then both buttons change nothing.
void SelectionFilesController::SaveSelection() {}
void SelectionFilesController::LoadSelection() {}

}  // namespace pavek
