#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>

class QMainWindow;
class QScreen;
class QScrollArea;
class QWidget;
class QWindow;

namespace tesqa::gui {

// The smallest size of a content area of `design` size where the screen leaves
// it `room`: the design size where that fits; else as much as the room allows,
// with the scroll bar that the content then needs across the other way, where
// the room has space for it.
QSize ContentMinimum(QSize design, QSize room, int scrollBarExtent);

// The main window's content area, of a fixed design size, which scrolls where the
// window's screen is too small for it. The window's smallest size follows its
// screen: at most the screen's available area less the window system's frame,
// never more than the design size with `chrome` (a menu bar) on top. Where the
// screen is large enough nothing scrolls and nothing moves. The window system's
// frame is counted when the window system announces it, or else once it is known
// (when the window is moved, resized or activated), which may be only after the
// window is shown and even after it is active: the window, frame and all, then
// lies within its screen. A control the program gives the focus is scrolled into view, as the
// scroll area itself scrolls to one the Tab key reaches.
class ScreenFittedContent : public QObject {
 public:
  ScreenFittedContent(QMainWindow* window, QScrollArea* area, QSize design, QSize maximum);

  // The window at the size its screen allows it: the design size where it fits.
  void ResizeToFit();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sets the window's and the area's limits for the window's screen; when
  // `shrinkToScreen`, a window larger than its screen's available area takes it.
  void Fit(bool shrinkToScreen);
  QSize Chrome() const;
  QSize Minimum() const;
  void FollowScreen();
  void CountFrame();
  void WatchFocusOf(QWidget* control);

  QMainWindow* window_;
  QScrollArea* area_;
  QSize design_;
  QSize maximum_;
  QMargins counted_;          // the window system's frame, as far as it was known
  QPointer<QWindow> handle_;  // whose screen changes are followed
  QPointer<QScreen> screen_;  // whose available area the limits follow
};

}  // namespace tesqa::gui
