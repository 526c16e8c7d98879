#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/archive_name.h"
#include "commands/increment_controller.h"
#include "commands/main_view.h"
#include "commands/restore_mode_controller.h"
#include "commands/selection_controller.h"
#include "engine/backup_run.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// "Backup" (102): writes the selection list, whole or the selected items, as a backup set on
// the drive of DriveCombo under ArchiveName; in restore mode it only leaves restore mode.
class BackupController {
 public:
  BackupController(SelectionList& selection, SelectionController& selectionCommands,
                   RestoreModeController& restoreMode, const IncrementController& increment,
                   const ArchiveName& archiveName, MainView& view, UiServices& ui)
      : selection_(selection),
        selectionCommands_(selectionCommands),
        restoreMode_(restoreMode),
        increment_(increment),
        archiveName_(archiveName),
        view_(view),
        ui_(ui) {}

  void Backup();  // 102

  // How the last Backup that wrote ended; none before the first one.
  const std::optional<BackupOutcome>& lastOutcome() const { return lastOutcome_; }

 private:
  void write(char driveLetter);
  // What the writer is told: the options, and to ask before clearing a disk or replacing a
  // set of the same name.
  ArchiveOptions archiveOptions(char driveLetter, const OptionStates& states);
  // The end-of-job box for lastOutcome_, or the box that says the disk can come out.
  void tellEnd(std::int64_t seconds);
  // The items the writer gets, after the expansion; selectedWay takes the selected ones only.
  std::vector<std::string> itemsToWrite(bool selectedWay) const;
  // Asks the skip question for each file or directory the list left out as unreadable (each
  // named with its cause in leftOut); false when the user chose not to go on. askNoMore: "Oui
  // à tout" was answered.
  bool passOverUnreadable(std::vector<std::string>& leftOut, bool& askNoMore);
  // Compression is tried until a file does not shrink: says which file ended it, when files
  // came after it.
  void tellCompressionEnd(const BackupOutcome& outcome);
  // Quick clear of drive is refused when it would empty the home directory, the root of the
  // file system or a place that is, holds or lies inside an item of the selection; the user is
  // told and the backup writes without clearing.
  bool quickClearAllowed(char driveLetter);
  // An incremental backup: takes out of items what the reference holds as it is and adds the
  // increment record, written into a scratch folder served as a drive of its own for the
  // writing. False after a message when the record cannot be made.
  bool takeIncrement(std::vector<std::string>& items, const std::vector<std::string>& scope);
  void dropIncrementDrive();

  SelectionList& selection_;
  SelectionController& selectionCommands_;
  RestoreModeController& restoreMode_;
  const IncrementController& increment_;
  const ArchiveName& archiveName_;
  MainView& view_;
  UiServices& ui_;
  std::optional<BackupOutcome> lastOutcome_;
  // While an incremental backup writes: its record's folder and drive, and its figures.
  std::string incrementFolder_;
  char incrementDrive_ = 0;
  std::optional<IncrementChoice> incrementChoice_;
};

}  // namespace pavek
