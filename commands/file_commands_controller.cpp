#include "file_commands_controller.h"

namespace pavek {

// The file commands and the archive-name input come next; until then every command changes
// nothing and every entry of the menu is enabled.
void FileCommandsController::EraseFiles() {}
void FileCommandsController::MoveFiles() {}
void FileCommandsController::CopyFiles() {}
void FileCommandsController::RenameFiles() {}
void FileCommandsController::NewDirectory() {}
void FileCommandsController::ShowAttributes() {}
void FileCommandsController::EnterArchiveName() {}

bool FileCommandsController::CeEraseFiles() const {
  return true;
}
bool FileCommandsController::CeMoveFiles() const {
  return true;
}
bool FileCommandsController::CeCopyFiles() const {
  return true;
}
bool FileCommandsController::CeRenameFiles() const {
  return true;
}
bool FileCommandsController::CeNewDirectory() const {
  return true;
}
bool FileCommandsController::CeShowAttributes() const {
  return true;
}

}  // namespace pavek
