#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

namespace tesqa::testing {

// Runs the pending events a few times over.
inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Waits, running events, until `done` holds or `ms` have passed; a loaded machine
// paints late, so tests wait for what they check rather than for a fixed time.
template <class Done>
bool WaitUntil(Done&& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Shows a top-level widget and waits until the window system has put it on screen.
inline bool ShowExposed(QWidget* widget) {
  widget->show();
  QApplication::setActiveWindow(widget);
  widget->activateWindow();
  const bool exposed = QTest::qWaitForWindowExposed(widget);
  Settle();
  return exposed;
}

}  // namespace tesqa::testing
