/*
 * Shows keyboard modes as fixed-width boxes at the right of the status bar and keeps them current
 * through an event filter on the whole application. Caps, Num and Scroll Lock are read from the
 * keyboard, while overtype is the bar's own state, flipped by the Insert key. Both ways end in
 * setModeOn, which records the state and changes the box's text.
 */
#include "shell/mode_status_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>
#include <algorithm>

#include "mainwindow/dialog_units.h"
#include "shell/frame_strings.h"
#include "shell/keyboard_locks.h"

namespace pavek {

namespace {

QFont statusFont() {
  QFont font = DialogUnits::dialogFont(10);
  font.setBold(false);
  font.setItalic(false);
  return font;
}

}  // namespace

ModeStatusBar::ModeStatusBar(QWidget* parent, int modeMask) : QStatusBar(parent) {
  setObjectName(QStringLiteral("statusBar"));
  setFont(statusFont());
  setSizeGripEnabled(true);
  const QStringList labels = FrameStrings::get(32530).split(u'|');
  const QStringList blanks = FrameStrings::get(32531).split(u'|');
  for (int mode = 0; mode < kModeCount; ++mode) {
    // The texts are separated by bars in mode order; value() gives an empty string if the resource
    // has too few.
    labels_[mode] = labels.value(mode);
    blanks_[mode] = blanks.value(mode);
    // The default mask 30 is 2 + 4 + 8 + 16, so bits 1 to 4 get a box and modes 0 and 5 keep a
    // null indicator.
    if ((modeMask & (1 << mode)) == 0) continue;
    auto* box = new QLabel(blanks_[mode], this);
    box->setObjectName(QStringLiteral("mode") + labels_[mode]);
    box->setAccessibleName(labels_[mode]);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setAlignment(Qt::AlignCenter);
    const QFontMetrics metrics(font());
    // The wider of the two texts sets the width, so switching a mode does not shift its
    // neighbours.
    const int text = std::max(metrics.horizontalAdvance(labels_[mode]),
                              metrics.horizontalAdvance(blanks_[mode]));
    box->setFixedWidth(text + 2 * metrics.averageCharWidth());
    addPermanentWidget(box);
    indicators_[mode] = box;
  }
  qApp->installEventFilter(this);
  syncLocks();
}

ModeStatusBar::~ModeStatusBar() {
  // qApp is null once the application object is gone.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

void ModeStatusBar::setModeOn(Mode mode, bool on) {
  // Recorded even for a mode without a box, so toggleMode works for it as well.
  on_[mode] = on;
  if (QLabel* box = indicators_[mode]) box->setText(on ? labels_[mode] : blanks_[mode]);
}

void ModeStatusBar::toggleMode(Mode mode) {
  setModeOn(mode, !on_[mode]);
}

void ModeStatusBar::syncLocks() {
  const std::optional<KeyboardLocks::State> state = KeyboardLocks::query();
  // Unknown is not the same as off: the indicators keep what they show.
  if (!state) return;
  setModeOn(CapsLock, state->caps);
  setModeOn(NumLock, state->num);
  setModeOn(ScrollLock, state->scroll);
}

bool ModeStatusBar::eventFilter(QObject* watched, QEvent* event) {
  // A key reaches its window first and then the widgets; looking at the window's copy only
  // counts each key once.
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
      qobject_cast<QWindow*>(watched) != nullptr) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool lockKey = key->key() == Qt::Key_CapsLock || key->key() == Qt::Key_NumLock ||
                         key->key() == Qt::Key_ScrollLock;
    // Insert counts on the press alone, and not with Ctrl or Shift, the usual copy and paste keys.
    if (type == QEvent::KeyPress && key->key() == Qt::Key_Insert &&
        (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) == 0) {
      toggleMode(Overtype);
    } else if (lockKey) {
      // The locks are read again rather than flipped, at press and release alike, so a missed key
      // cannot leave the display reversed.
      syncLocks();
    }
  } else if (type == QEvent::ApplicationActivate && watched == qApp) {
    // The locks may have changed while another program had the keyboard.
    syncLocks();
  }
  // The filter only watches; the keys it has counted go on to their receivers.
  return QStatusBar::eventFilter(watched, event);
}

}  // namespace pavek
