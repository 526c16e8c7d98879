#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/main_commands.h"
#include "commands/main_view.h"
#include "mainwindow/control_id.h"
#include "mainwindow/dialog_units.h"
#include "mainwindow/growing_layout.h"
#include "platform/ui_services.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace pavek {

class BackupMenu;
class ControlPlacer;
class ElidedLabel;
class HelpServices;
class ListBox;
class SelectionListBox;
class SelectionListModel;

// The main dialog (template 2000): the browser, the selection list and its size total, the
// five options and the command buttons, with menu 300. It builds the controls, shows what the
// commands hold (the selection list through an item model) and hands every command to its
// controller in MainCommands. It reaches the user only through the UiServices it is given.
class pavekTDLGClient : public QDialog, public MainView {
  Q_OBJECT

 public:
  // Template 2000: 333 x 236 dialog units, 8-point "MS Sans Serif".
  static constexpr int kTemplateWidth = 333;
  static constexpr int kTemplateHeight = 236;

  explicit pavekTDLGClient(UiServices& ui, QWidget* parent = nullptr);
  ~pavekTDLGClient() override;

  // The help viewer and the about box, which the shell provides; without them "?" and
  // "A propos" do nothing.
  void setHelpServices(HelpServices* help);

  UiServices& Ui() const { return ui_; }
  const DialogUnits& Units() const { return units_; }
  // Menu 300 "&Gest. Fichier"; the frame shows it in its menu bar.
  QMenu* Menu() const { return menu_; }
  QAction* MenuCommand(MenuCommandId id) const;
  // The "&Backup" menu beside it ("Exclure...").
  BackupMenu& Backups() const { return *backupMenu_; }
  // Any control of the template by its ID (static texts and the shade have none).
  QWidget* Control(ControlId id) const;
  QPushButton* Button(ControlId id) const;
  QSize sizeHint() const override;

  // The controls the commands fill and read.
  ListBox* FileBrow() const { return fileBrow_; }              // 104
  ListBox* VolBrow() const { return volBrow_; }                // 101
  SelectionListBox* Selected() const { return selected_; }     // 108
  QCheckBox* ProtectCheck() const { return protectCheck_; }    // 106
  QCheckBox* CompressCheck() const { return compressCheck_; }  // 105
  QComboBox* DriveCombo() const { return driveCombo_; }        // 118
  QCheckBox* FormatCheck() const { return formatCheck_; }      // 114
  QCheckBox* TreeCheck() const { return treeCheck_; }          // 117
  QCheckBox* RecurseCheck() const { return recurseCheck_; }    // 116
  QLineEdit* SizeBox() const { return sizeBox_; }              // 123
  // The line above FileBrow naming the folder it lists (c:\docs\sub).
  ElidedLabel* BrowsedFolder() const { return browsedFolder_; }
  bool inRestoreMode() const { return restoreMode_; }

  // The commands and the state they share (the selection list among it).
  MainCommands& Commands() { return *commands_; }
  const MainCommands& Commands() const { return *commands_; }
  SelectionListModel& SelectionModel() const { return *selectionModel_; }

  // MainView.
  void showFiles(const std::vector<std::string>& entries) override;
  std::optional<std::string> selectedFile() const override;
  void showDrives(const std::vector<std::string>& entries) override;
  std::optional<std::string> selectedDrive() const override;
  void selectTargetDrive(std::string_view entry) override;
  std::string driveComboText() const override;
  void showTotal(std::string_view text) override;
  void showDiskEstimate(std::string_view text) override;
  void post(std::function<void()> task) override;
  void setMode(DialogMode mode) override;
  std::vector<std::size_t> selectedRows() const override;
  OptionStates options() const override;
  void setBusy(bool busy) override;
  void endProgram() override;
  // A box that does not hold up the window, and a desktop notification when the window is not
  // the active one.
  void showJobSummary(const JobSummary& summary) override;
  using Notifier = std::function<void(const QString& summary, const QString& body)>;
  void setNotifier(Notifier notifier) { notifier_ = std::move(notifier); }
  // The last end-of-job box's text.
  const QString& lastJobSummary() const { return lastJobSummary_; }
  // While a backup or restore runs: the frame does not close then.
  bool isBusy() const { return busy_; }

  // The command table's handlers, each handing the command to its controller.
  void Quit();               // 107
  void FileDoubleClicked();  // 104, double click
  void FileClicked();        // 104, selection changed
  void DriveChanged();       // 101, selection changed
  void Restore();            // 103
  void Backup();             // 102
  void ClearAll();           // 110
  void RemoveSelected();     // 109
  void About();              // 998
  void ExpandAll();          // 113
  void ExpandSelected();     // 112
  void SaveSelection();      // 120
  void LoadSelection();      // 119
  void RefreshFiles();       // 111
  void EnterArchiveName();   // 115
  void Help();               // 124
  void ComputeTotal();       // 125
  void EraseFiles();         // menu 302
  void MoveFiles();          // menu 306
  void CopyFiles();          // menu 305
  void RenameFiles();        // menu 301
  void NewDirectory();       // menu 303
  void ShowAttributes();     // menu 304
  // Files and folders dropped on Selected (host paths): added as FileBrow's clicks add them; a
  // lone selection file is loaded.
  void DropPaths(const QStringList& hostPaths);
  // Greys or enables each entry of menu 300, asked each time the menu opens.
  void EnableMenu();
  // What the status bar says of the disks a backup would take.
  const QString& DiskEstimate() const { return diskEstimate_; }

 signals:
  void diskEstimateShown(const QString& text);
  void modeShown(bool restoreMode);

 protected:
  // Esc and the dialog's own close never end it: it lives as long as the frame.
  void reject() override;
  // The controls keep the template's arrangement and share the room a larger window gives.
  void resizeEvent(QResizeEvent* event) override;
  // Runs a chosen menu command once it has passed the application (CommandEvent).
  bool event(QEvent* event) override;

 private:
  void BuildControls();
  // The parts of BuildControls, in the template's order.
  void BuildLeftColumn(const ControlPlacer& placer);
  void BuildButtons(const ControlPlacer& placer);
  void BuildLists(const ControlPlacer& placer);
  void BuildMenu();
  void WireCommands();
  void SetupWindow();
  void ArrangeGrowth();
  void SetTabOrder();
  // Selects in the list box the rows the selection list flags, after a long operation.
  void takeSelectionFlags();

  UiServices& ui_;
  QString diskEstimate_;
  QString lastJobSummary_;
  Notifier notifier_;
  DialogUnits units_;
  std::unique_ptr<MainCommands> commands_;
  std::unique_ptr<SelectionListModel> selectionModel_;
  QMenu* menu_ = nullptr;
  BackupMenu* backupMenu_ = nullptr;
  std::map<int, void (pavekTDLGClient::*)()> menuHandlers_;
  ListBox* fileBrow_ = nullptr;
  ListBox* volBrow_ = nullptr;
  SelectionListBox* selected_ = nullptr;
  QCheckBox* protectCheck_ = nullptr;
  QCheckBox* compressCheck_ = nullptr;
  QComboBox* driveCombo_ = nullptr;
  QCheckBox* formatCheck_ = nullptr;
  QCheckBox* treeCheck_ = nullptr;
  QCheckBox* recurseCheck_ = nullptr;
  QLineEdit* sizeBox_ = nullptr;
  ElidedLabel* browsedFolder_ = nullptr;
  GrowingLayout layout_;
  bool busy_ = false;
  bool restoreMode_ = false;
  QElapsedTimer totalPainted_;  // when the size box was last painted while a total was shown
};

}  // namespace pavek
