#include "shell/sdi_dec_frame.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>

#include "mainwindow/backup_menu.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/resources_init.h"
#include "mainwindow/window_settings.h"
#include "platform/drive_table.h"
#include "shell/mode_status_bar.h"
#include "shell/pavek_app.h"

namespace pavek {

SDIDecFrame::SDIDecFrame(UiServices& ui, QWidget* parent, const QString& title,
                         pavekTDLGClient* client, bool trackMenuSelection)
    : QMainWindow(parent),
      ui_(ui),
      client_(client != nullptr ? client : new pavekTDLGClient(ui)),
      statusBar_(new ModeStatusBar(this)),
      trackMenuSelection_(trackMenuSelection) {
  initResources();
  setObjectName(QStringLiteral("SDIDecFrame"));
  setWindowTitle(title);
  title_ = title;
  setWindowIcon(QIcon(QStringLiteral(":/pavek/icon/window_icon.png")));
  // The dialog becomes a child: its own caption and border are not shown.
  setCentralWidget(client_);
  // "?" and "A propos" open the application's help viewer and a fresh about box.
  if (auto* app = qobject_cast<pavekApp*>(QCoreApplication::instance())) {
    client_->setHelpServices(&app->Help());
  }
  menuBar()->addMenu(client_->Menu());
  menuBar()->addMenu(client_->Backups().Menu());
  setStatusBar(statusBar_);
  // The mode and the disk count sit in the message area; a menu hint covers them while a menu
  // is open. A long text is cut rather than widening the window.
  modeLabel_ = new QLabel(tr("Mode restore"), statusBar_);
  modeLabel_->setObjectName(QStringLiteral("modeRestore"));
  modeLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  modeLabel_->setVisible(false);
  statusBar_->addWidget(modeLabel_);
  auto* estimate = new ElidedLabel(Qt::ElideRight, statusBar_);
  estimate->setObjectName(QStringLiteral("diskEstimate"));
  estimate->setFullText(client_->DiskEstimate());
  statusBar_->addWidget(estimate, 1);
  connect(client_, &pavekTDLGClient::diskEstimateShown, estimate, &ElidedLabel::setFullText);
  connect(client_, &pavekTDLGClient::modeShown, this, &SDIDecFrame::showMode);
  // While backups leave anything out, the status bar says what.
  auto* exclusions = new ElidedLabel(Qt::ElideRight, statusBar_);
  exclusions->setObjectName(QStringLiteral("exclusions"));
  exclusions->setFullText(client_->Backups().StatusText());
  exclusions->setVisible(!client_->Backups().StatusText().isEmpty());
  statusBar_->addWidget(exclusions, 1);
  connect(&client_->Backups(), &BackupMenu::statusShown, exclusions,
          [exclusions](const QString& text) {
            exclusions->setFullText(text);
            exclusions->setVisible(!text.isEmpty());
          });
  SetupWindow();
  // The place and size of the last run, when they are kept.
  const QByteArray kept = WindowSettings::geometry();
  if (!kept.isEmpty()) restoreGeometry(kept);
}

SDIDecFrame::~SDIDecFrame() {
  WindowSettings::setGeometry(saveGeometry());
}

void SDIDecFrame::SetupWindow() {
  // Shrink to the dialog, then 30 pixels more, which the status bar takes from the bottom.
  const QSize dialog = client_->sizeHint();
  resize(dialog.width(), menuBar()->sizeHint().height() + dialog.height() + kStatusAllowance);
}

void SDIDecFrame::showMode(bool restoreMode) {
  setWindowTitle(restoreMode ? tr("%1 - Mode restore").arg(title_) : title_);
  modeLabel_->setVisible(restoreMode);
}

bool SDIDecFrame::event(QEvent* event) {
  // Menu hints reach the status bar only with menu-selection tracking on.
  if (event->type() == QEvent::StatusTip && !trackMenuSelection_) return true;
  return QMainWindow::event(event);
}

void SDIDecFrame::closeEvent(QCloseEvent* event) {
  if (client_->isBusy()) {
    // The work in progress uses the dialog; it ends through its own progress window.
    event->ignore();
    ui_.messageBox(tr("Un backup ou une restauration est en cours : arrêtez-le depuis sa fenêtre "
                      "avant de quitter.")
                       .toStdString(),
                   tr("Attention").toStdString(), Buttons::Ok, Icon::Warning);
    return;
  }
  const Answer answer =
      ui_.messageBox(tr("Voulez-vous vraiment quitter l'application ?").toStdString(),
                     tr("Attention").toStdString(), Buttons::YesNo, Icon::Stop);
  if (answer == Answer::Yes) {
    // Handed back while a box can still say that the disk can come out.
    if (DriveTable::handBackAll()) {
      ui_.messageBox(tr("Vous pouvez retirer le disk.").toStdString(), tr("Quit").toStdString(),
                     Buttons::Ok, Icon::None);
    }
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace pavek
