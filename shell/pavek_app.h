#pragma once

#include <QApplication>
#include <QCursor>
#include <QTranslator>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "qt_ui_services.h"

namespace pavek {

class SDIDecFrame;

// The application: names the program, loads Qt's French texts, makes the main window and
// runs the message loop. An error that escapes an event handler ends the loop and is shown
// in an "Exception" box; the run then answers -1.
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
  UiServices& Ui() const { return *ui_; }

  // Makes the frame with the main dialog and the status bar.
  void InitMainWindow();
  SDIDecFrame* MainWindow() const { return frame_.get(); }
  // Makes and shows the main window, runs the loop until a quit request, destroys the
  // window; answers the loop's result, or -1 after an "Exception" box.
  int Run();

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QtUiServices qtUi_;
  UiServices* ui_;
  QTranslator qtTranslator_;
  std::unique_ptr<SDIDecFrame> frame_;
  int requestedShowState_ = kShowNormal;
  std::optional<std::string> escapedError_;
};

}  // namespace pavek
