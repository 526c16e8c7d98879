// Runs a backup or a restore through the real main dialog, under whatever Qt platform is set
// (offscreen for the bench script), answering every question the way a user who wants the
// whole job done would. The bench script times it against pavek-cli doing the same work.
//
//   pavek_window_run backup PARENT NAME TARGET   backs up PARENT/NAME (recursive, with the
//                                                tree, raw) into the folder TARGET
//   pavek_window_run restore SETDIR DEST         restores every entry of the set in SETDIR into
//                                                DEST, with the tree

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <string>

#include "commands/main_commands.h"
#include "mainwindow/control_id.h"
#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "platform/drive_table.h"
#include "qtui/qt_ui_services.h"

namespace {

using namespace pavek;

// The real pump and progress window; boxes answered at once and said on standard error.
class WillingUi : public QtUiServices {
 public:
  Answer messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                    Icon) override {
    std::fprintf(stderr, "%.*s : %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  Answer requestDisk(std::string_view, int, char, Buttons) override { return Answer::Ok; }
};

// Prints the seconds the command took from its first click, without the program's start.
class WorkClock {
 public:
  ~WorkClock() {
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start_;
    std::printf("work %.3f\n", taken.count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

int usage() {
  std::fputs("usage: pavek_window_run backup PARENT NAME TARGET | restore SETDIR DEST\n", stderr);
  return 2;
}

bool useDrives(const std::string& text) {
  std::string error;
  const auto table = DriveTable::parse(text, &error);
  if (!table) {
    std::fprintf(stderr, "PAVEK_DRIVES: %s\n", error.c_str());
    return false;
  }
  DriveTable::setCurrent(*table);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "backup" && argc == 5) || (mode == "restore" && argc == 4))) return usage();
  const bool backup = mode == "backup";
  if (!useDrives(backup ? "c=" + std::string(argv[2]) + ";a=" + argv[4]
                        : "a=" + std::string(argv[2]) + ";d=" + argv[3])) {
    return 2;
  }

  WillingUi ui;
  pavekTDLGClient dialog(ui);
  dialog.show();
  QCoreApplication::processEvents();
  dialog.DriveCombo()->setCurrentIndex(dialog.DriveCombo()->findText(QStringLiteral("[-a-]")));
  dialog.TreeCheck()->setChecked(true);
  if (backup) {
    dialog.RecurseCheck()->setChecked(true);
    dialog.Commands().selection().AddEntry("c:\\", "[" + std::string(argv[3]) + "]");
    const WorkClock clock;
    dialog.Button(ControlId::Backup)->click();
    const auto& outcome = dialog.Commands().backup().lastOutcome();
    return outcome && outcome->finished && outcome->end == BackupEnd::Completed ? 0 : 1;
  }
  // The destination is the browsed directory: the root of d.
  const auto rows = dialog.VolBrow()->findItems(QStringLiteral("[-d-]"), Qt::MatchExactly);
  if (rows.isEmpty()) return 2;
  dialog.VolBrow()->setCurrentItem(rows.front());
  dialog.DriveChanged();
  const WorkClock clock;
  dialog.Button(ControlId::Restore)->click();  // restore mode: the catalogue in the list
  if (!dialog.Commands().restoreMode().inRestoreMode()) return 1;
  dialog.Button(ControlId::Restore)->click();  // every entry, then back to selection mode
  return dialog.Commands().restoreMode().inRestoreMode() ? 1 : 0;
}
