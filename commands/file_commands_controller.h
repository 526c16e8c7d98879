#pragma once

#include <string_view>

#include "commands/archive_name.h"
#include "commands/browsing_controller.h"
#include "commands/main_view.h"
#include "commands/restore_mode_controller.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// Menu 300 "Gest. Fichier" (its six commands and their enablers) and "Nom archive" (115).
class FileCommandsController {
 public:
  FileCommandsController(SelectionList& selection, BrowsingController& browsing,
                         const RestoreModeController& restoreMode, ArchiveName& archiveName,
                         MainView& view, UiServices& ui)
      : selection_(selection),
        browsing_(browsing),
        restoreMode_(restoreMode),
        archiveName_(archiveName),
        view_(view),
        ui_(ui) {}

  // 302: erases from disk what the items of the list name (only the selected ones when the
  // person says so). Nothing is erased through a symbolic link: a link named by an item is
  // removed itself, and an item whose path passes through one is not erased.
  void EraseFiles();
  // 306, 305, 301, 303, 304: present and enabled by rule; they do nothing.
  void MoveFiles();
  void CopyFiles();
  void RenameFiles();
  void NewDirectory();
  void ShowAttributes();
  // 115: asks for the archive name. A name that cannot make volume files is refused with a
  // message, and the name stays what it was.
  void EnterArchiveName();

  // Asked each time the menu is about to open: 302, 306, 305, 301 and 304 while the list holds
  // an item in selection mode; 303 while a directory is browsed, whatever the mode.
  bool CeEraseFiles() const;
  bool CeMoveFiles() const;
  bool CeCopyFiles() const;
  bool CeRenameFiles() const;
  bool CeNewDirectory() const;
  bool CeShowAttributes() const;

 private:
  bool listCommandsEnabled() const;
  // Erases what one item names, by its form; shows the erase error when the item's
  // attributes cannot be read or changed.
  void EraseItem(std::string_view text);
  void EraseError();

  SelectionList& selection_;
  BrowsingController& browsing_;
  const RestoreModeController& restoreMode_;
  ArchiveName& archiveName_;
  MainView& view_;
  UiServices& ui_;
  bool waitCursor_ = false;  // shown while only the selected items are erased
};

}  // namespace pavek
