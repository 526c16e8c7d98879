#include "shell/pavek_app.h"

#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <exception>
#include <vector>

#include "mainwindow/command_event.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/resources_init.h"
#include "mainwindow/window_settings.h"
#include "qtui/dialog_button_order_style.h"
#include "shell/about_dlg.h"
#include "shell/sdi_dec_frame.h"
#include "shell/window_language.h"

namespace pavek {

pavekApp::pavekApp(int& argc, char** argv) : QApplication(argc, argv), ui_(&qtUi_) {
  setApplicationName(QString::fromUtf8(kName));
  initResources();
  // The desktop's language: English texts on an English desktop, French everywhere else.
  WindowLanguage::install(uiLanguage());
  DialogButtonOrderStyle::install();
}

pavekApp::~pavekApp() {
  frame_.reset();
}

void pavekApp::rememberBetweenRuns() {
  WindowSettings::enable(true);
  qtUi_.setFolderChosen([](const QString& folder) { WindowSettings::setSelectionFolder(folder); });
  const QString kept = WindowSettings::selectionFolder();
  if (!kept.isEmpty() && QDir(kept).exists()) {
    qtUi_.setStartDirectory([] {
      const QString folder = WindowSettings::selectionFolder();
      return QDir(folder).exists() ? folder : QDir::homePath();
    });
  }
}

int pavekApp::AdjustShowState(int requested) {
  if (requested == kHide || requested == kShowMinimizedNoActivate) return requested;
  return kShowNormal;
}

void pavekApp::InitMainWindow() {
  frame_ = std::make_unique<SDIDecFrame>(Ui(), nullptr, QString::fromUtf8(kName));
}

int pavekApp::Run() {
  int result = 0;
  try {
    InitMainWindow();
    const int state = AdjustShowState(requestedShowState_);
    if (state == kShowMinimizedNoActivate) {
      frame_->setAttribute(Qt::WA_ShowWithoutActivating);
      frame_->showMinimized();
    } else if (state != kHide) {
      frame_->show();
    }
    // Once the window is up: a backup that did not end may be finished now.
    QTimer::singleShot(0, frame_.get(),
                       [this] { frame_->Client()->Commands().recovery().OfferRecovery(); });
    result = exec();
  } catch (const std::exception& error) {
    if (!escapedError_) escapedError_ = error.what();
  } catch (...) {
    if (!escapedError_) escapedError_ = tr("Exception inconnue").toStdString();
  }
  frame_.reset();
  if (!escapedError_) return result;
  const std::string text = *escapedError_;
  escapedError_.reset();
  Ui().messageBox(text, tr("Exception").toStdString(), Buttons::Ok, Icon::None);
  return -1;
}

namespace {

// The window a widget belongs to, looking through the pop-ups (lists of combo boxes) to the
// window that opened them.
QWidget* owningWindow(QWidget* widget) {
  QWidget* window = widget->window();
  while (window->windowType() == Qt::Popup && window->parentWidget() != nullptr) {
    window = window->parentWidget()->window();
  }
  return window;
}

// The open menu of the main window that a widget is part of, if any.
QMenu* mainWindowMenu(QWidget* widget) {
  auto* menu = qobject_cast<QMenu*>(widget->window());
  if (menu == nullptr || menu->parentWidget() == nullptr) return nullptr;
  return qobject_cast<SDIDecFrame*>(owningWindow(menu)) != nullptr ? menu : nullptr;
}

}  // namespace

QCursor pavekApp::LoadHelpModeCursor() {
  const QPixmap picture(QStringLiteral(":/pavek/cursor/help_mode.png"));
  if (picture.isNull()) return QCursor(Qt::WhatsThisCursor);
  return QCursor(picture, 0, 0);
}

bool pavekApp::IsHelpModeCursor(const QCursor& cursor) const {
  return cursor.shape() == Qt::BitmapCursor && cursor.pixmap().cacheKey() == shownCursorKey_;
}

void pavekApp::EnterHelpMode() {
  HelpMode = 1;
  HideHelpModeCursor();
  HelpModeCursor = LoadHelpModeCursor();
  ShowHelpModeCursor();
}

void pavekApp::ShowHelpModeCursor() {
  if (!HelpModeCursor) HelpModeCursor = LoadHelpModeCursor();
  if (helpCursorShown_) return;
  // A wait pointer in force keeps its place; the next mouse move brings the help pointer.
  if (QApplication::overrideCursor() != nullptr) return;
  QApplication::setOverrideCursor(*HelpModeCursor);
  shownCursorKey_ = HelpModeCursor->pixmap().cacheKey();
  helpCursorShown_ = true;
}

void pavekApp::HideHelpModeCursor() {
  if (!helpCursorShown_) return;
  helpCursorShown_ = false;
  // Pointers set after ours (a wait pointer) stay in force, in their order.
  std::vector<QCursor> above;
  while (const QCursor* top = QApplication::overrideCursor()) {
    const bool ours = IsHelpModeCursor(*top);
    if (!ours) above.push_back(*top);
    QApplication::restoreOverrideCursor();
    if (ours) break;
  }
  for (auto cursor = above.rbegin(); cursor != above.rend(); ++cursor) {
    QApplication::setOverrideCursor(*cursor);
  }
}

void pavekApp::LeaveHelpMode() {
  HideHelpModeCursor();
  HelpModeCursor.reset();
  HelpMode = 0;
}

bool pavekApp::ProcessAppMsg(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool isKey = type == QEvent::KeyPress || type == QEvent::KeyRelease;
  if (!receiver->isWidgetType()) {
    if (type == QEvent::ApplicationStateChange && applicationState() != Qt::ApplicationActive) {
      f1Down_ = false;  // the release may go to another program
    }
    return false;
  }
  if (isKey) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1 && !key->isAutoRepeat()) f1Down_ = type == QEvent::KeyPress;
  }
  const bool command = type == CommandEvent::eventType();
  if (!command && type != QEvent::KeyPress && type != QEvent::MouseMove && type != QEvent::Show) {
    return false;
  }
  // A modal box runs its own loop: F1, Shift+F1 and Esc mean nothing meanwhile.
  if (QApplication::activeModalWidget() != nullptr || AboutDlg::running() > 0) return false;
  auto* widget = static_cast<QWidget*>(receiver);
  QMenu* menu = mainWindowMenu(widget);
  if (menu == nullptr && qobject_cast<SDIDecFrame*>(owningWindow(widget)) == nullptr) return false;

  if (command) {
    // A chosen menu command in context-help mode or with F1 held: its topic, not the command.
    if (HelpMode == 0 && !f1Down_) return false;
    LeaveHelpMode();
    help_.topic(static_cast<CommandEvent*>(event)->command());
    return true;
  }
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1) {
      if (menu != nullptr) {
        // F1 in an open menu: the highlighted entry is chosen, and its command then meets
        // context-help mode.
        if (!key->isAutoRepeat()) {
          HelpMode = 1;
          if (menu->activeAction() != nullptr) {
            postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
          }
        }
        return true;
      }
      if (key->modifiers().testFlag(Qt::ShiftModifier)) {
        EnterHelpMode();
      } else {
        help_.contents();
      }
      return true;
    }
    if (key->key() == Qt::Key_Escape && HelpMode != 0 && activePopupWidget() == nullptr) {
      LeaveHelpMode();
      return true;
    }
    return false;
  }
  if (HelpMode == 0) return false;
  if (type == QEvent::Show) {
    if (menu == widget) ShowHelpModeCursor();
    return false;
  }
  // A mouse move in context-help mode keeps the help pointer; an open pop-up follows the
  // mouse itself.
  if (activePopupWidget() != nullptr) return false;
  ShowHelpModeCursor();
  return true;
}

bool pavekApp::notify(QObject* receiver, QEvent* event) {
  // Qt cannot carry an exception through its event loop; stop the loop and report it once
  // the loop has returned.
  try {
    if (ProcessAppMsg(receiver, event)) return true;
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (!escapedError_) escapedError_ = error.what();
  } catch (...) {
    if (!escapedError_) escapedError_ = tr("Exception inconnue").toStdString();
  }
  exit(-1);
  return false;
}

}  // namespace pavek
