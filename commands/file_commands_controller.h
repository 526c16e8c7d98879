#pragma once

#include "archive_name.h"
#include "browsing_controller.h"
#include "main_view.h"
#include "restore_mode_controller.h"
#include "selection_list.h"
#include "ui_services.h"

namespace pavek {

// Menu 300 "Gest. Fichier" (its six commands and their enablers) and "Nom archive" (115).
class FileCommandsController {
 public:
  FileCommandsController(SelectionList& selection, BrowsingController& browsing,
                         const RestoreModeController& restoreMode, ArchiveName& archiveName,
                         UiServices& ui)
      : selection_(selection),
        browsing_(browsing),
        restoreMode_(restoreMode),
        archiveName_(archiveName),
        ui_(ui) {}

  void EraseFiles();        // 302
  void MoveFiles();         // 306
  void CopyFiles();         // 305
  void RenameFiles();       // 301
  void NewDirectory();      // 303
  void ShowAttributes();    // 304
  void EnterArchiveName();  // 115

  // Asked each time the menu is about to open.
  bool CeEraseFiles() const;
  bool CeMoveFiles() const;
  bool CeCopyFiles() const;
  bool CeRenameFiles() const;
  bool CeNewDirectory() const;
  bool CeShowAttributes() const;

 private:
  [[maybe_unused]] SelectionList& selection_;
  [[maybe_unused]] BrowsingController& browsing_;
  [[maybe_unused]] const RestoreModeController& restoreMode_;
  [[maybe_unused]] ArchiveName& archiveName_;
  [[maybe_unused]] UiServices& ui_;
};

}  // namespace pavek
