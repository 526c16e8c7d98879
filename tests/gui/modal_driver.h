#pragma once

#include <QWidget>
#include <functional>

namespace pavek::test {

// Waits, from inside the event loop, for the next application-modal window and hands it to
// a function (which answers it); a window the function leaves open is closed, so a failed
// check never hangs the test.
void whenModal(std::function<void(QWidget* modal)> answer);

// Stops the waits of whenModal that no window has answered yet, so that none outlives its test
// and answers the window of the next one; answers how many there were.
int cancelPendingModals();

// The visible buttons of a box, left to right.
QStringList buttonTextsLeftToRight(QWidget* box);

}  // namespace pavek::test
