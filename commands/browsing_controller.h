#pragma once

#include "commands/main_view.h"
#include "selection/drive_browser.h"
#include "selection/selection_list.h"

namespace pavek {

// The browser's commands: the drive list VolBrow (101), the file list FileBrow (104) and
// "Rafraichit" (111). It owns the browser's state, `CurrentPath` among it.
class BrowsingController {
 public:
  BrowsingController(SelectionList& selection, MainView& view)
      : selection_(selection), view_(view) {}

  // Setup of the dialog: the drive entries into VolBrow and DriveCombo, "[-a-]" chosen in
  // DriveCombo, nothing selected in VolBrow.
  void Setup();

  void DriveChanged();       // VolBrow, selection changed
  void FileClicked();        // FileBrow, selection changed
  void FileDoubleClicked();  // FileBrow, double click
  void RefreshFiles();       // 111; also after a restore and an erase
  // Goes down from the drive's root into the directories of dosPath, as far as they are still
  // there ("c:\docs\sub"), when that drive is the one browsed.
  void Revisit(const std::string& dosPath);

  // The directory FileBrow lists; empty until a drive is picked.
  const std::string& CurrentPath() const { return browser_.CurrentPath(); }
  const DriveBrowser& browser() const { return browser_; }

 private:
  DriveBrowser browser_;
  SelectionList& selection_;
  MainView& view_;
};

}  // namespace pavek
