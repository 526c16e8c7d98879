/*
 * Saves the selection list to a file and loads it back, telling failures in message boxes. Both
 * ways of loading empty the list, then share load(), which fills it, reports each problem and has
 * the total shown. The wait cursor covers the file work alone.
 */
#include "commands/selection_files_controller.h"

#include "engine/restore_name.h"
#include "platform/ui_text.h"
#include "selection/selection_file.h"

namespace pavek {

namespace {

// The wait cursor while a file is read or written; never over a file dialog or a message box,
// which keep the pointer the person works with.
class WaitCursor {
 public:
  explicit WaitCursor(UiServices& ui) : ui_(ui) { ui_.setWaitCursor(true); }
  ~WaitCursor() { end(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  // Clearing on_ makes a second call do nothing, so the destructor does not switch the cursor off
  // again after an explicit end.
  void end() {
    if (on_) ui_.setWaitCursor(false);
    on_ = false;
  }

 private:
  UiServices& ui_;
  bool on_ = true;
};

}  // namespace

void SelectionFilesController::error(const char* text, const char* caption) {
  ui_.messageBox(tx(text), tx(caption), Buttons::Ok, Icon::Warning);
}

void SelectionFilesController::SaveSelection() {
  if (selection_.empty()) {
    error("Aucun fichier dans la boite de sélection ! ");
    return;
  }
  const std::optional<std::string> path = ui_.saveFileDialog(kFilter);
  if (!path) return;
  WaitCursor wait(ui_);
  const SelectionFile::SaveResult result = SelectionFile::save(*path, selection_.items());
  // Left to the destructor, the cursor would stay on until the error box was closed.
  wait.end();
  if (result != SelectionFile::SaveResult::Written) error("Impossible d'écrire dans ce fichier");
}

void SelectionFilesController::LoadSelection() {
  // The list is emptied first: cancelling the dialog leaves it empty.
  selectionCommands_.ClearSelection();
  const std::optional<std::string> path = ui_.openFileDialog(kFilter);
  if (path) {
    load(*path);
  } else {
    // A cancel never reaches load(), so the total of the emptied list is shown from here.
    selection_.ShowTotal();
  }
}

void SelectionFilesController::LoadSelectionFrom(const std::string& dosPath) {
  selectionCommands_.ClearSelection();
  load(dosPath);
}

void SelectionFilesController::load(const std::string& path) {
  {
    WaitCursor wait(ui_);
    const std::vector<SelectionFile::Problem> problems =
        SelectionFile::load(path, selection_, &RestoreName::toUtf8);
    wait.end();
    // One box per problem, in the order returned; none of them ends the loop or empties the list.
    for (const SelectionFile::Problem problem : problems) {
      switch (problem) {
        case SelectionFile::Problem::Unreadable:
          error("Impossible de lire ce fichier");
          break;
        case SelectionFile::Problem::Corrupt:
          error("Fichier corrompu.");
          break;
        case SelectionFile::Problem::Missing:
          error("Certains fichiers n'ont pu etre trouvés, ils ont été vidés de la liste", "ERREUR");
          break;
      }
    }
  }
  // Reached after a failed load too, so the total follows whatever the list now holds.
  selection_.ShowTotal();
}

}  // namespace pavek
