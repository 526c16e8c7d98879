#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog_units.h"
#include "list_box.h"
#include "ui_services.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace pavek {

class Desarchive;

// The main dialog (template 2000): the browser, the selection list and its size total, the
// five options and the command buttons, with menu 300. It reaches the user only through the
// UiServices it is given.
class pavekTDLGClient : public QDialog {
  Q_OBJECT

 public:
  // Template 2000: 333 x 236 dialog units, 8-point "MS Sans Serif".
  static constexpr int kTemplateWidth = 333;
  static constexpr int kTemplateHeight = 236;
  static constexpr std::size_t kLocatorBytes = 11;
  static constexpr std::size_t kStatusBytes = 30;

  explicit pavekTDLGClient(UiServices& ui, QWidget* parent = nullptr);
  ~pavekTDLGClient() override;

  UiServices& Ui() const { return ui_; }
  const DialogUnits& Units() const { return units_; }
  // Menu 300 "&Gest. Fichier"; the frame shows it in its menu bar.
  QMenu* Menu() const { return menu_; }
  QAction* MenuCommand(int id) const;
  // Any control of the template by its ID (static texts and the shade have none).
  QWidget* Control(int id) const;
  QPushButton* Button(int id) const;
  QSize sizeHint() const override;

  // What "?" (124) and "A propos" (998) open; the shell provides them.
  void setHelpActions(std::function<void()> contents, std::function<void()> about);

  // Shared state of the commands.
  std::string CurrentPath;  // "c:\DIR" of FileBrow, "c:\" for a root; empty until a drive
  std::uint32_t CatalogueCount = 0;
  std::uint32_t SelectionTotal = 0;  // wraps modulo 2^32
  std::uint16_t TreeRestore = 0;
  std::string RestoreDrive;           // first four characters of DriveCombo when restore mode began
  ListBox* FileBrow = nullptr;        // 104
  ListBox* VolBrow = nullptr;         // 101
  ListBox* Selected = nullptr;        // 108
  QCheckBox* ProtectCheck = nullptr;  // 106
  QCheckBox* CompressCheck = nullptr;  // 105
  QComboBox* DriveCombo = nullptr;     // 118
  QCheckBox* FormatCheck = nullptr;    // 114
  QCheckBox* TreeCheck = nullptr;      // 117
  QCheckBox* RecurseCheck = nullptr;   // 116
  // Restore mode only: the catalogue shown in Selected, in catalogue order.
  std::vector<std::string> CatalogueNames;
  std::vector<std::array<std::uint8_t, kLocatorBytes>> CatalogueRecords;
  std::vector<std::array<std::uint8_t, kStatusBytes>> CatalogueStats;
  Desarchive* Restorer = nullptr;   // owned; present only in restore mode
  std::uint16_t SelectionMode = 1;  // 1 selection mode, 0 restore mode
  QLineEdit* SizeBox = nullptr;     // 123
  std::string ArchiveName = "pak";  // at most 8 characters

  // The command table's handlers.
  void Quit();               // 107
  void FileDoubleClicked();  // 104, double click
  void FileClicked();        // 104, selection changed
  void DriveChanged();       // 101, selection changed
  void Restore();            // 103
  void Backup();             // 102
  void ClearAll();           // 110: leave restore mode if in it, then ClearSelection
  void LeaveRestoreMode();
  void ClearSelection();
  void RemoveSelected();    // 109
  void About();             // 998
  void ExpandAll();         // 113
  void ExpandSelected();    // 112
  void SaveSelection();     // 120
  void LoadSelection();     // 119
  void RefreshFiles();      // 111
  void EnterArchiveName();  // 115
  void Help();              // 124
  void ComputeTotal();      // 125
  void EraseFiles();        // menu 302
  void MoveFiles();         // menu 306
  void CopyFiles();         // menu 305
  void RenameFiles();       // menu 301
  void NewDirectory();      // menu 303
  void ShowAttributes();    // menu 304
  // Menu enablers, asked each time the menu opens.
  bool CeEraseFiles() const;
  bool CeMoveFiles() const;
  bool CeCopyFiles() const;
  bool CeRenameFiles() const;
  bool CeNewDirectory() const;
  bool CeShowAttributes() const;
  void EnableMenu();

 protected:
  // Esc and the dialog's own close never end it: it lives as long as the frame.
  void reject() override;
  // Runs a chosen menu command once it has passed the application (CommandEvent).
  bool event(QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void WireCommands();
  void SetupWindow();

  UiServices& ui_;
  DialogUnits units_;
  QMenu* menu_ = nullptr;
  std::map<int, void (pavekTDLGClient::*)()> menuHandlers_;
  std::function<void()> helpContents_;
  std::function<void()> about_;
};

}  // namespace pavek
