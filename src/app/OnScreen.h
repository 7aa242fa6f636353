#pragma once

#include <QApplication>
#include <QWidget>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ScreenFit.h"

namespace tesqa::gui {

// The window a new window of the program opens over: the main window when it is
// shown, else the active one; null when there is neither.
inline QWidget* WindowToOpenOver() {
  BrachyWndw* main = BrachyWndw::Existing();
  if (main && main->isVisible()) return main;
  return QApplication::activeWindow();
}

// Places a window that is about to open for the first time over the window it
// opens from, wholly on that window's screen, and keeps it there while it opens.
inline void OpenOnScreen(QWidget& window) {
  PlaceOnScreen(window, WindowToOpenOver(), true);
  new KeptOnScreenWhileOpening(&window);
}

// Shows `window` in front and active.
inline void BringToFront(QWidget& window) {
  // A minimised window is not brought to the front by raising it alone.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace tesqa::gui
