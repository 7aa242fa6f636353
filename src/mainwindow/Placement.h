#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Where the program's top-level windows go on their screens, and which window
// is in front: the main window, the About, Help and 3D windows and the boxes.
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

// The window a box comes over: the active one; while the window system has not
// yet activated one (the main window just shown), the main window `main`.
QWidget* WindowForABox(QWidget* main);

// Keeps the shown top-level `window`, frame and all, within its screen's
// available area: where the program put it, it moves it within the area (and
// shrinks it where it is larger); where the window system put it, the place is
// the window system's, which Qt may not know yet, and it only shrinks it where
// it is larger than the area.
void KeepOnScreen(QWidget& window);

// Places a window that is about to open for the first time over the window it
// opens from (the main window `main` when it is shown, else the active one),
// wholly on that window's screen, and keeps it there while the window system
// puts it there.
void OpenOnScreen(QWidget& window, QWidget* main);

// Shows `window` in front and active.
void BringToFront(QWidget& window);

// A window the user opens from another one: ShowInFront brings it to the front,
// and once it has closed, the window the user came from is active again with
// its focus where it was.
class ShownInFront : public QObject {
 public:
  explicit ShownInFront(QWidget* window);

  // The window active until now is the one the user comes back to.
  void ShowInFront();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QPointer<QWidget> cameFrom_;
  bool closing_ = false;
};

}  // namespace tesqa::gui
