#pragma once

#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Where the program's top-level windows go on their screens, and which window
// is in front: the main window, the About, Help and 3D windows and the boxes.
namespace tesqa::gui {

// The window system's frame around the top-level `window`: as the window system
// announces it (on X11 the window's frame-extents property), else as far as it
// is known; none while the window has no frame.
QMargins FrameMargins(const QWidget& window);

// The top-level `window` and its frame where the window system has them.
QRect FrameOnScreen(const QWidget& window);

// The event a top-level window gets when the window system announces the frame
// it gets or has, whether it is shown or not.
QEvent::Type FrameAnnounced();

// `frame` moved, and shrunk where it is larger, to lie wholly inside `area`.
QRect MovedInto(QRect frame, const QRect& area);

// Puts the top-level `window` wholly on the screen that shows `over` (the primary
// screen without one): its frame inside that screen's available area, over the
// middle of `over` where the window system has it when `centred`, else as near as
// may be to where it is. A window whose frame the window system has not told yet
// is taken to get the frame that `over` has.
void PlaceOnScreen(QWidget& window, const QWidget* over, bool centred);

// The window a box comes over: the active one; while the window system has not
// yet activated one (the main window just shown), the main window `main`.
QWidget* WindowForABox(QWidget* main);

// Keeps the shown top-level `window`, frame and all, within its screen's
// available area: once the window system shows it, or where the program put it,
// it moves it within the area (and shrinks it where it is larger); before that,
// where the window system puts it, the place is the window system's, which Qt
// does not know yet, and it only shrinks it where it is larger than the area.
void KeepOnScreen(QWidget& window);

// Places a window that is about to open over the window it opens from (the main
// window `main` when it is shown, else the active one), wholly on that window's
// screen, and keeps it there while the window system puts it where it goes.
void OpenOnScreen(QWidget& window, QWidget* main);

// Places a window that is about to show (a box) over the window `over` it
// belongs to, where the window system put that window, wholly on its screen, and
// keeps it there while the window system puts it where it goes. A frame the
// window system announces for it later keeps it within the screen's available
// area.
void OpenOverOnScreen(QWidget& window, QWidget* over);

// Shows `window` in front and active.
void BringToFront(QWidget& window);

// A window the user opens from another one: ShowInFront brings it to the front,
// and once it has closed, the window the user came from is active again with
// its focus where it was.
class ReturnFocusOnClose : public QObject {
 public:
  explicit ReturnFocusOnClose(QWidget* window);

  // The window active until now is the one the user comes back to.
  void ShowInFront();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QPointer<QWidget> cameFrom_;
  bool closing_ = false;
};

}  // namespace tesqa::gui
