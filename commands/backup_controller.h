#pragma once

#include "archive_name.h"
#include "main_view.h"
#include "restore_mode_controller.h"
#include "selection_controller.h"
#include "selection_list.h"
#include "ui_services.h"

namespace pavek {

// "Backup" (102): writes the selection list, whole or the selected items, as a backup set on
// the drive of DriveCombo under ArchiveName; in restore mode it only leaves restore mode.
class BackupController {
 public:
  BackupController(SelectionList& selection, SelectionController& selectionCommands,
                   RestoreModeController& restoreMode, const ArchiveName& archiveName,
                   MainView& view, UiServices& ui)
      : selection_(selection),
        selectionCommands_(selectionCommands),
        restoreMode_(restoreMode),
        archiveName_(archiveName),
        view_(view),
        ui_(ui) {}

  void Backup();  // 102

 private:
  [[maybe_unused]] SelectionList& selection_;
  [[maybe_unused]] SelectionController& selectionCommands_;
  [[maybe_unused]] RestoreModeController& restoreMode_;
  [[maybe_unused]] const ArchiveName& archiveName_;
  [[maybe_unused]] MainView& view_;
  [[maybe_unused]] UiServices& ui_;
};

}  // namespace pavek
