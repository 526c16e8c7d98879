#include "restore_mode_controller.h"

namespace pavek {

RestoreModeController::~RestoreModeController() = default;

void RestoreModeController::ClearAll() {
  if (inRestoreMode()) LeaveRestoreMode();
  selectionCommands_.ClearSelection();
}

void RestoreModeController::setMode(DialogMode mode) {
  selection_.setSelectionMode(mode == DialogMode::Selection);
  view_.setMode(mode);
}

void RestoreModeController::ReleaseRestoreData() {
  catalogue_.clear();
  restorer_.reset();
}

// Restore mode is built next on these members; until then the Restore button changes nothing
// and the dialog never leaves selection mode.
void RestoreModeController::Restore() {}
void RestoreModeController::LeaveRestoreMode() {}
void RestoreModeController::LeaveRestoreModeForBackup() {}

}  // namespace pavek
