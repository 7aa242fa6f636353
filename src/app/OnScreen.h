#pragma once

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "mainwindow/BrachyWndw.h"

namespace tesqa::gui {

// The window a new window of the program opens over: the main window when it is
// shown, else the active one; null when there is neither.
inline QWidget* WindowToOpenOver() {
  BrachyWndw* main = BrachyWndw::Existing();
  if (main && main->isVisible()) return main;
  return QApplication::activeWindow();
}

// The window system's frame around `window`, as far as it is known.
inline QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

// `frame` moved, and shrunk where it is larger, to lie wholly inside `area`.
inline QRect Inside(QRect frame, const QRect& area) {
  frame.setSize(frame.size().boundedTo(area.size()));
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
  return frame;
}

// Puts the top-level `window` wholly on the screen that shows `over` (the primary
// screen without one): its frame inside that screen's available area, over the
// middle of `over` when `centred`, else as near as may be to where it is. A window
// not shown yet is taken to get the frame that `over` has.
inline void PlaceOnScreen(QWidget& window, const QWidget* over, bool centred) {
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins margins =
      window.isVisible() ? FrameMargins(window) : over ? FrameMargins(*over) : QMargins();
  QRect frame(window.frameGeometry().topLeft(), window.size().grownBy(margins));
  if (centred) frame.moveCenter(over ? over->frameGeometry().center() : area.center());
  const QRect placed = Inside(frame, area);
  const QSize size = placed.size().shrunkBy(margins).expandedTo(window.minimumSize());
  if (size != window.size()) window.resize(size);
  if (placed.topLeft() != window.frameGeometry().topLeft()) window.move(placed.topLeft());
}

// Keeps `window` wholly on its screen while the window system puts it there (it
// may frame and move it after it is shown); once the window is active, where it
// goes is the user's.
class KeptOnScreenWhileOpening : public QObject {
 public:
  explicit KeptOnScreenWhileOpening(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        if (window_ && window_->isVisible()) PlaceOnScreen(*window_, window_, false);
        break;
      case QEvent::WindowActivate:
        deleteLater();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

// Places a window that is about to open for the first time over the window it
// opens from, wholly on that window's screen, and keeps it there while it opens.
inline void OpenOnScreen(QWidget& window) {
  PlaceOnScreen(window, WindowToOpenOver(), true);
  new KeptOnScreenWhileOpening(&window);
}

}  // namespace tesqa::gui
