#pragma once

// Where a new command of the main dialog goes: its behaviour into the controller of its group
// in this folder (or a new controller, owned by MainCommands), what it needs of the window into
// MainView, what it asks of the person into UiServices; the dialog's handler stays one line that
// calls the controller, and the test drives the controller with ScriptedUi and a fake view.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/job_summary.h"

namespace pavek {

// The five option check boxes, as checked or not at the moment a command reads them.
struct OptionStates {
  bool tree = false;        // 117 "R/S arbre"
  bool recurse = false;     // 116 "Recurs dir"
  bool quickClear = false;  // 114 "Formater rap."
  bool compress = false;    // 105 "Compression"
  bool protect = false;     // 106 "Protèger"
};

enum class DialogMode { Selection, Restore };

// What the commands need of the main dialog's window. The selection list itself is no part of
// it: the list box shows the SelectionList through an item model and hears its changes there.
class MainView {
 public:
  virtual ~MainView() = default;

  // FileBrow (104): replaces its entries; the selected entry, if one is.
  virtual void showFiles(const std::vector<std::string>& entries) = 0;
  virtual std::optional<std::string> selectedFile() const = 0;
  // VolBrow (101) and DriveCombo (118): the drive entries, none selected in VolBrow.
  virtual void showDrives(const std::vector<std::string>& entries) = 0;
  // The selected entry of VolBrow, if one is.
  virtual std::optional<std::string> selectedDrive() const = 0;
  // Makes entry the choice of DriveCombo (none when it lists no such entry).
  virtual void selectTargetDrive(std::string_view entry) = 0;
  virtual std::string driveComboText() const = 0;
  // SizeBox (123).
  virtual void showTotal(std::string_view text) = 0;
  // The frame's status bar: how many disks a backup of the list would take (blank for none).
  virtual void showDiskEstimate(std::string_view text) = 0;
  // Selection mode or restore mode, for what the window shows of it.
  virtual void setMode(DialogMode mode) = 0;
  // The rows selected in Selected (108), ascending.
  virtual std::vector<std::size_t> selectedRows() const = 0;
  virtual OptionStates options() const = 0;
  // While a command runs the engine, every control and the menu are disabled, so nothing
  // re-enters a command through the message pump.
  virtual void setBusy(bool busy) = 0;
  // Ends the program's message loop at once (Quit answered Yes).
  virtual void endProgram() = 0;
  // A backup or a restore has ended: what it did, for the person (a window may not tell).
  virtual void showJobSummary(const JobSummary& /*summary*/) {}
  // Runs task soon on the window's thread, from its event loop; may be called from any
  // thread (a count on a worker hands its result back this way).
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace pavek
