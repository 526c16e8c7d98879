#include "pavek_app.h"

#include <QLibraryInfo>
#include <QLocale>
#include <exception>

#include "dialog_button_order_style.h"
#include "resources_init.h"
#include "sdi_dec_frame.h"

namespace pavek {

pavekApp::pavekApp(int& argc, char** argv) : QApplication(argc, argv), ui_(&qtUi_) {
  setApplicationName(QString::fromUtf8(kName));
  initResources();
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // Qt's own buttons and dialogs in French: Oui, Non, Annuler.
  if (qtTranslator_.load(QStringLiteral("qtbase_fr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      qtTranslator_.load(QStringLiteral("qtbase_fr"),
                         QStringLiteral("/usr/share/qt6/translations"))) {
    installTranslator(&qtTranslator_);
  }
  DialogButtonOrderStyle::install();
}

pavekApp::~pavekApp() {
  frame_.reset();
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
    result = exec();
  } catch (const std::exception& error) {
    if (!escapedError_) escapedError_ = error.what();
  } catch (...) {
    if (!escapedError_) escapedError_ = "Exception inconnue";
  }
  frame_.reset();
  if (!escapedError_) return result;
  const std::string text = *escapedError_;
  escapedError_.reset();
  Ui().messageBox(text, "Exception", Buttons::Ok, Icon::None);
  return -1;
}

bool pavekApp::notify(QObject* receiver, QEvent* event) {
  // Qt cannot carry an exception through its event loop; stop the loop and report it once
  // the loop has returned.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (!escapedError_) escapedError_ = error.what();
  } catch (...) {
    if (!escapedError_) escapedError_ = "Exception inconnue";
  }
  exit(-1);
  return false;
}

}  // namespace pavek
