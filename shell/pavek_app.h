#pragma once

#include <QApplication>
#include <QCursor>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qtui/qt_ui_services.h"
#include "shell/shell_help.h"

class QMenu;

namespace pavek {

class SDIDecFrame;

// The application: names the program, installs the desktop's language, makes the main window and
// runs the message loop. An error that escapes an event handler ends the loop and is shown
// in an "Exception" box; the run then answers -1. Every event passes its context-help filter
// before it is delivered.
class pavekApp : public QApplication {
  Q_OBJECT

 public:
  static constexpr const char* kName = "PAVEK Backup/Restore";
  // Show states as the desktop passes them.
  static constexpr int kHide = 0;
  static constexpr int kShowNormal = 1;
  static constexpr int kShowMinimizedNoActivate = 7;

  pavekApp(int& argc, char** argv);
  ~pavekApp() override;

  // Context-help mode and its pointer.
  std::uint16_t HelpMode = 0;
  std::optional<QCursor> HelpModeCursor;

  // Hidden and minimized-not-activated stay; every other request opens the window normally.
  static int AdjustShowState(int requested);
  // What the desktop asked for; a Linux desktop passes nothing, which means normal.
  void setRequestedShowState(int state) { requestedShowState_ = state; }

  // The UiServices of the dialogs; Qt's own unless another is given (tests).
  void useUi(UiServices* ui) { ui_ = ui != nullptr ? ui : &qtUi_; }
  // Keeps the window's folders and place between runs (the program itself; tests leave it off):
  // file dialogs start in the folder of the last selection file.
  void rememberBetweenRuns();
  UiServices& Ui() const { return *ui_; }

  // Makes the frame with the main dialog and the status bar.
  void InitMainWindow();
  SDIDecFrame* MainWindow() const { return frame_.get(); }
  // Makes and shows the main window, runs the loop until a quit request, destroys the
  // window; answers the loop's result, or -1 after an "Exception" box.
  int Run();

  // The help viewer and the about box, as the main dialog reaches them.
  ShellHelp& Help() { return help_; }

  // The context-help filter: true when it has taken the event, which is then not delivered.
  bool ProcessAppMsg(QObject* receiver, QEvent* event);
  // Switches context-help mode off and gives the pointer back (Esc does this).
  void LeaveHelpMode();
  // The pointer of context-help mode from the resources: 32 x 32, hot spot top-left.
  static QCursor LoadHelpModeCursor();
  // F1 is held now, as the filter has seen it.
  bool F1Down() const { return f1Down_; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void EnterHelpMode();
  void ShowHelpModeCursor();
  void HideHelpModeCursor();
  bool IsHelpModeCursor(const QCursor& cursor) const;

  QtUiServices qtUi_;
  UiServices* ui_;
  std::unique_ptr<SDIDecFrame> frame_;
  int requestedShowState_ = kShowNormal;
  std::optional<std::string> escapedError_;
  ShellHelp help_;
  bool f1Down_ = false;
  bool helpCursorShown_ = false;
  qint64 shownCursorKey_ = 0;
};

}  // namespace pavek
