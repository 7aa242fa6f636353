#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QMainWindow;
class QScreen;
class QScrollArea;
class QWidget;
class QWindow;

namespace tesqa::gui {

// The window system's frame around the top-level `window`, as far as it is known.
QMargins FrameMargins(const QWidget& window);

// `frame` moved, and shrunk where it is larger, to lie wholly inside `area`.
QRect Inside(QRect frame, const QRect& area);

// Puts the top-level `window` wholly on the screen that shows `over` (the primary
// screen without one): its frame inside that screen's available area, over the
// middle of `over` when `centred`, else as near as may be to where it is. A window
// not shown yet is taken to get the frame that `over` has.
void PlaceOnScreen(QWidget& window, const QWidget* over, bool centred);

// Keeps `window` wholly on its screen while the window system puts it there (it
// may frame and move it after it is shown); once the window is active, where it
// goes is the user's.
class KeptOnScreenWhileOpening : public QObject {
 public:
  explicit KeptOnScreenWhileOpening(QWidget* window);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
};

// The smallest size of a content area of `design` size where the screen leaves
// it `room`: the design size where that fits; else as much as the room allows,
// with the scroll bar that the content then needs across the other way, where
// the room has space for it.
QSize ContentMinimum(QSize design, QSize room, int scrollBarExtent);

// A top-level window whose content area, of a fixed design size, scrolls where
// the window's screen is too small for it. The window's smallest size follows its
// screen: at most the screen's available area less the window system's frame,
// never more than the design size with `chrome` (a menu bar) on top. Where the
// screen is large enough nothing scrolls and nothing moves. The window system's
// frame is counted once it is known, which may be only after the window is shown
// and even after it is active: the window, frame and all, then lies within its
// screen. A control that takes the focus from the keyboard is scrolled into view.
class ScreenFittedContent : public QObject {
 public:
  ScreenFittedContent(QMainWindow* window, QScrollArea* area, QSize design, QSize maximum);

  // Sets the window's and the area's limits for the window's screen; when
  // `shrinkToScreen`, a window larger than its screen's available area takes it.
  void Fit(bool shrinkToScreen);
  // The window at the size its screen allows it: the design size where it fits.
  void ResizeToFit();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize Chrome() const;
  QSize Minimum() const;
  void FollowScreen();
  void CountFrame();
  void KeepOnScreen();
  void ScrollIntoView(QWidget* control);

  QMainWindow* window_;
  QScrollArea* area_;
  QSize design_;
  QSize maximum_;
  QMargins counted_;          // the window system's frame, as far as it was known
  QPointer<QWindow> handle_;  // whose screen changes are followed
  QPointer<QScreen> screen_;  // whose available area the limits follow
};

}  // namespace tesqa::gui
