#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  // person says so; with none selected, after one question naming how many). Nothing is
  // erased through a symbolic link: a link named by an item is removed itself, and an item
  // whose path passes through one is not erased.
  void EraseFiles();
  // The window asks once before erasing a whole list nothing of which is selected.
  void setAskBeforeErasingAll(bool on) { askBeforeErasingAll_ = on; }
  // 306, 305: move or copy what the listed (or selected) items name into a folder typed by the
  // person; a name already there is replaced only after a question, a directory never. Moved
  // items leave the list. A directory is moved whole but not copied.
  void MoveFiles();
  void CopyFiles();
  // 301: renames the one selected item (or the only one) in its folder, never over another.
  void RenameFiles();
  // 303: makes a folder in the browsed one.
  void NewDirectory();
  // 304: kind, size, dates, mode, owner and link target of the selected items (or all).
  void ShowAttributes();
  // At most this many entries in the attributes box.
  static constexpr std::size_t kShownAttributes = 20;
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
  // The selected items' texts when the person says so to question, else every item's.
  std::vector<std::string> chosenItems(const char* question);
  void transfer(bool move);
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
  bool waitCursor_ = false;
  bool askBeforeErasingAll_ = false;  // shown while only the selected items are erased
};

}  // namespace pavek
