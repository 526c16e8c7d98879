/*
 * Owns the state the main dialog's commands share and hands out each controller by reference. The
 * controllers are given that state, and one another, when they are built, so a change made through
 * one command group is what the next one finds. Nothing is decided here: a command's behaviour
 * lies in its controller.
 */
#pragma once

#include "commands/archive_name.h"
#include "commands/backup_controller.h"
#include "commands/browsing_controller.h"
#include "commands/compare_controller.h"
#include "commands/disk_estimate_controller.h"
#include "commands/exclusions_controller.h"
#include "commands/file_commands_controller.h"
#include "commands/help_controller.h"
#include "commands/help_services.h"
#include "commands/increment_controller.h"
#include "commands/main_view.h"
#include "commands/quit_controller.h"
#include "commands/recovery_controller.h"
#include "commands/restore_mode_controller.h"
#include "commands/selection_controller.h"
#include "commands/selection_files_controller.h"
#include "platform/ui_services.h"
#include "selection/selection_list.h"

namespace pavek {

// Everything the main dialog's commands share, and one controller per command group. The
// dialog owns one and calls into it; the selection list lives here and nowhere else.
class MainCommands {
 public:
  // view and ui are passed on by reference and used long after construction, so both must outlive
  // this object. help may be left out; HelpController then receives a null pointer.
  MainCommands(MainView& view, UiServices& ui, HelpServices* help = nullptr);
  // A copied controller would stay tied to the selection of the first object. Declaring these also
  // keeps the class from being moved.
  MainCommands(const MainCommands&) = delete;
  MainCommands& operator=(const MainCommands&) = delete;

  SelectionList& selection() { return selection_; }
  const SelectionList& selection() const { return selection_; }
  // Read-only for the dialog; backup_ and fileCommands_ are the controllers given the name itself.
  const ArchiveName& archiveName() const { return archiveName_; }

  BrowsingController& browsing() { return browsing_; }
  const BrowsingController& browsing() const { return browsing_; }
  SelectionController& selectionCommands() { return selectionCommands_; }
  SelectionFilesController& selectionFiles() { return selectionFiles_; }
  RestoreModeController& restoreMode() { return restoreMode_; }
  const RestoreModeController& restoreMode() const { return restoreMode_; }
  BackupController& backup() { return backup_; }
  FileCommandsController& fileCommands() { return fileCommands_; }
  const FileCommandsController& fileCommands() const { return fileCommands_; }
  HelpController& help() { return help_; }
  QuitController& quit() { return quit_; }
  DiskEstimateController& diskEstimate() { return diskEstimate_; }
  RecoveryController& recovery() { return recovery_; }
  ExclusionsController& exclusions() { return exclusions_; }
  CompareController& compare() { return compare_; }
  IncrementController& increment() { return increment_; }

 private:
  // The order of these members matters: a controller comes after those it is given, so they exist
  // when it is built and are destroyed after it.
  SelectionList selection_;
  ArchiveName archiveName_;
  BrowsingController browsing_;
  SelectionController selectionCommands_;
  SelectionFilesController selectionFiles_;
  RestoreModeController restoreMode_;
  IncrementController increment_;
  BackupController backup_;
  FileCommandsController fileCommands_;
  HelpController help_;
  QuitController quit_;
  DiskEstimateController diskEstimate_;
  RecoveryController recovery_;
  ExclusionsController exclusions_;
  CompareController compare_;
};

}  // namespace pavek
