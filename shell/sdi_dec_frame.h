#pragma once

#include <QMainWindow>
#include <QString>

class QLabel;

#include "platform/ui_services.h"

namespace pavek {

class ModeStatusBar;
class pavekTDLGClient;

// The main window: the main dialog as its client, menu 300 in its menu bar and the status
// bar with the keyboard-mode indicators along the bottom.
class SDIDecFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Height added to the dialog's size so that the status bar fits under it.
  static constexpr int kStatusAllowance = 30;

  // Without a client the frame makes the main dialog itself.
  SDIDecFrame(UiServices& ui, QWidget* parent, const QString& title,
              pavekTDLGClient* client = nullptr, bool trackMenuSelection = true);
  ~SDIDecFrame() override;

  pavekTDLGClient* Client() const { return client_; }
  ModeStatusBar* StatusBar() const { return statusBar_; }

 protected:
  // The quit question; closing goes ahead only on Yes.
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void SetupWindow();
  // Restore mode in the title and the status bar.
  void showMode(bool restoreMode);

  UiServices& ui_;
  pavekTDLGClient* client_;
  ModeStatusBar* statusBar_;
  QLabel* modeLabel_ = nullptr;
  QString title_;
  bool trackMenuSelection_;
};

}  // namespace pavek
