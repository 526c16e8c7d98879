#include "backup_controller.h"

namespace pavek {

// The Backup command comes next (over the engine's backup run, inside a BusyScope); until then
// the button changes nothing.
void BackupController::Backup() {}

}  // namespace pavek
