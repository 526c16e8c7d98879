/*
 * Lets a test answer a window that blocks it: a repeating timer, started before the blocking call,
 * ticks in that window's own event loop and passes the window to the test's function. A
 * process-wide list keeps the timers reachable, so that those still waiting can be stopped. One
 * timer serves one window.
 */
#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace pavek::test {

namespace {

std::vector<QPointer<QTimer>>& pending() {
  static std::vector<QPointer<QTimer>> timers;
  return timers;
}

}  // namespace

int cancelPendingModals() {
  int waiting = 0;
  for (const QPointer<QTimer>& timer : pending()) {
    // A timer that has done its work is stopped or, once deleted, null here, so it does not count
    // as waiting.
    if (timer && timer->isActive()) {
      ++waiting;
      timer->stop();
    }
    if (timer) timer->deleteLater();
  }
  pending().clear();
  return waiting;
}

void whenModal(std::function<void(QWidget* modal)> answer) {
  auto* timer = new QTimer(qApp);
  pending().emplace_back(timer);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      // At 10 ms a tick, the wait gives up after about five seconds.
      if (++*tries > 500) {
        ADD_FAILURE() << "no modal window appeared";
        timer->deleteLater();
        timer->stop();
      }
      return;
    }
    // Stopped before the answer, which may run an event loop where another tick would answer
    // again.
    timer->stop();
    timer->deleteLater();
    // The answer may destroy the window; the guard is then null.
    QPointer<QWidget> guard(modal);
    answer(modal);
    if (guard && guard->isVisible()) {
      if (auto* dialog = qobject_cast<QDialog*>(guard.data())) {
        dialog->reject();
      } else {
        guard->close();
      }
    }
  });
  timer->start(10);
}

QStringList buttonTextsLeftToRight(QWidget* box) {
  QList<QAbstractButton*> buttons;
  for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
    if (button->isVisible()) buttons << button;
  }
  // Global positions stay comparable when buttons have different parents.
  std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
  });
  QStringList texts;
  for (QAbstractButton* button : buttons) texts << button->text().remove(u'&');
  return texts;
}

}  // namespace pavek::test
