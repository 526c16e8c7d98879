#include "commands/file_commands_controller.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive_name_rule.h"
#include "platform/pinned_entry.h"
#include "selection/selection_item.h"

namespace pavek {

void FileCommandsController::EraseFiles() {
  // In restore mode the list shows a set's catalogue: its names are no files of this disk.
  if (!listCommandsEnabled()) return;
  std::vector<std::size_t> rows;
  for (const std::size_t row : view_.selectedRows()) {
    if (row < selection_.size()) rows.push_back(row);
  }
  bool selectedOnly = false;
  if (!rows.empty() && rows.size() < selection_.size()) {
    selectedOnly =
        ui_.messageBox("Voulez-vous effacer uniquement les fichiers sélectionnés dans la liste ?",
                       "Confirmation", Buttons::YesNo, Icon::Question) == Answer::Yes;
  }

  if (selectedOnly) {
    ui_.setWaitCursor(true);
    waitCursor_ = true;
    std::vector<std::string> texts;
    try {
      texts.reserve(rows.size());
      for (const std::size_t row : rows) texts.push_back(selection_.item(row).text);
    } catch (const std::bad_alloc&) {
      waitCursor_ = false;
      ui_.setWaitCursor(false);
      ui_.messageBox("Pas assez de mémoire", "Erreur", Buttons::Ok, Icon::None);
      return;
    }
    // The items stay in the list.
    for (const std::string& text : texts) EraseItem(text);
    waitCursor_ = false;
    ui_.setWaitCursor(false);
  } else {
    // Every item leaves the list, also one whose erase failed. The items are erased first to
    // last and then taken out from the end: taking out the first row of thousands, each time,
    // would cost the list box more than the erasing.
    const std::size_t count = selection_.size();
    for (std::size_t row = 0; row < count && row < selection_.size(); ++row) {
      const std::string text = selection_.item(row).text;
      EraseItem(text);
    }
    while (!selection_.empty()) selection_.removeAt(selection_.size() - 1);
  }
  browsing_.RefreshFiles();
}

void FileCommandsController::EraseItem(std::string_view text) {
  std::string path(text);
  bool directory = false;
  if (SelectionList::isUnexpandedDirectory(text)) {
    path = BracketToDir(text);  // "x:\dir\[name]" names the directory "x:\dir\name\"
    path.pop_back();
    directory = true;
  } else if (!path.empty() && path.back() == '\\') {
    path.pop_back();  // "x:\dir\name\", an empty directory
    directory = true;
  }
  std::optional<PinnedEntry> entry = PinnedEntry::open(path);
  if (!entry || !entry->exists() || !entry->makeWritable()) {
    EraseError();
    return;
  }
  // What follows is not reported: a directory that still holds entries, or a file that cannot
  // be deleted, stays as it is.
  if (directory) {
    entry->removeDirectory();
  } else {
    entry->deleteFile();
  }
}

void FileCommandsController::EraseError() {
  // The box keeps the arrow pointer; the hourglass comes back for the items left.
  if (waitCursor_) ui_.setWaitCursor(false);
  ui_.messageBox("Erreur d'effacement.", "ERREUR", Buttons::Ok, Icon::Warning);
  if (waitCursor_) ui_.setWaitCursor(true);
}

// The program gives these commands no behaviour.
void FileCommandsController::MoveFiles() {}
void FileCommandsController::CopyFiles() {}
void FileCommandsController::RenameFiles() {}
void FileCommandsController::NewDirectory() {}
void FileCommandsController::ShowAttributes() {}

void FileCommandsController::EnterArchiveName() {
  const std::optional<std::string> typed =
      ui_.inputBox("Entrez le nom de votre archive.", "8 caractères maximum.", archiveName_.text(),
                   static_cast<int>(ArchiveName::kMaxLength), false);
  if (!typed) return;  // Cancel or Esc
  // Read as typed, an empty name would write hidden volumes ".001", and a "\" would make the
  // writer ask for a disk it can never create the volume on.
  const ArchiveNameFault fault = checkArchiveName(*typed);
  if (fault != ArchiveNameFault::None) {
    ui_.messageBox(std::string(archiveNameFaultText(fault)) + "\nLe nom reste \"" +
                       archiveName_.text() + "\".",
                   "Erreur", Buttons::Ok, Icon::Warning);
    return;
  }
  archiveName_.set(*typed);
}

bool FileCommandsController::listCommandsEnabled() const {
  return !selection_.empty() && !restoreMode_.inRestoreMode();
}

bool FileCommandsController::CeEraseFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeMoveFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeCopyFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeRenameFiles() const {
  return listCommandsEnabled();
}
bool FileCommandsController::CeNewDirectory() const {
  return !browsing_.CurrentPath().empty();
}
bool FileCommandsController::CeShowAttributes() const {
  return listCommandsEnabled();
}

}  // namespace pavek
