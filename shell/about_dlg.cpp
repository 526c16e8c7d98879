#include "shell/about_dlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace pavek {

namespace {

int runningBoxes = 0;
AboutDlg* shownBox = nullptr;

}  // namespace

AboutDlg::AboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      units_(DialogUnits::dialogFont(8)) {
  setObjectName(QStringLiteral("AboutDlg"));
  setWindowTitle(tr("A propos ..."));
  setFont(DialogUnits::dialogFont(8));
  const auto centred = [this](const QString& text, int x, int y, int w, int h) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(units_.rect(x, y, w, h));
    return label;
  };
  title_ = centred(QStringLiteral("PAVEK Dorvel V1.00"), 39, 5, 129, 8);
  subtitle_ = centred(tr("Logiciel de backup PC/AMIGA"), 24, 79, 161, 12);
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName(QStringLiteral("ctl%1").arg(kOkButton));
  ok_->setGeometry(units_.rect(74, 95, 59, 14));
  // Enter is the box's own OK, not a press of this button.
  ok_->setAutoDefault(false);
  ok_->setDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] { done(kResultCancel); });
  resize(sizeHint());
}

AboutDlg::~AboutDlg() = default;

QSize AboutDlg::sizeHint() const {
  return QSize(units_.x(kTemplateWidth), units_.y(kTemplateHeight));
}

int AboutDlg::run() {
  // One box at a time: asked again while it is up (Enter held on the main window, where
  // "A propos" is the default button), the box comes to the front instead of a box in a box.
  if (shownBox != nullptr) {
    shownBox->raise();
    shownBox->activateWindow();
    return 0;
  }
  // The window that was active gets the focus back once the box is gone.
  const QPointer<QWidget> previous = QApplication::activeWindow();
  AboutDlg box;
  QEventLoop loop;
  connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
  struct Count {
    explicit Count(AboutDlg* box) {
      ++runningBoxes;
      shownBox = box;
    }
    ~Count() {
      --runningBoxes;
      shownBox = nullptr;
    }
  } count(&box);
  box.show();
  box.activateWindow();
  box.ok_->setFocus();
  // The box's own loop: no other window is disabled meanwhile.
  loop.exec(QEventLoop::DialogExec);
  box.hide();
  if (previous != nullptr && previous->isVisible()) previous->activateWindow();
  return box.result();
}

int AboutDlg::running() {
  return runningBoxes;
}

void AboutDlg::reject() {
  done(kResultCancel);
}

void AboutDlg::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      done(kResultOk);
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

}  // namespace pavek
