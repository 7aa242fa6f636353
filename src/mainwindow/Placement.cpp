#include "mainwindow/Placement.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tesqa::gui {

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

QRect Inside(QRect frame, const QRect& area) {
  frame.setSize(frame.size().boundedTo(area.size()));
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
  return frame;
}

void PlaceOnScreen(QWidget& window, const QWidget* over, bool centred) {
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins margins = window.isVisible() ? FrameMargins(window)
                           : over             ? FrameMargins(*over)
                                              : QMargins();
  QRect frame(window.frameGeometry().topLeft(), window.size().grownBy(margins));
  if (centred) frame.moveCenter(over ? over->frameGeometry().center() : area.center());
  const QRect placed = Inside(frame, area);
  const QSize size = placed.size().shrunkBy(margins).expandedTo(window.minimumSize());
  if (size != window.size()) window.resize(size);
  if (placed.topLeft() != window.frameGeometry().topLeft()) window.move(placed.topLeft());
}

void KeepOnScreen(QWidget& window) {
  if (!window.isVisible() || !window.screen()) return;
  if (window.testAttribute(Qt::WA_Moved)) {
    PlaceOnScreen(window, &window, false);
    return;
  }
  const QSize room = window.screen()->availableGeometry().size().shrunkBy(FrameMargins(window));
  const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize());
  if (size != window.size()) window.resize(size);
}

QWidget* WindowForABox(QWidget* main) {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return main && main->isVisible() ? main : nullptr;
}

namespace {

QWidget* WindowToOpenOver(QWidget* main) {
  if (main && main->isVisible()) return main;
  return QApplication::activeWindow();
}

// Keeps a window wholly on its screen while the window system puts it there (it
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

}  // namespace

void OpenOnScreen(QWidget& window, QWidget* main) {
  PlaceOnScreen(window, WindowToOpenOver(main), true);
  new KeptOnScreenWhileOpening(&window);
}

void BringToFront(QWidget& window) {
  // A minimised window is not brought to the front by raising it alone.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  if (window.isActiveWindow()) return;
  window.raise();
  window.activateWindow();
}

ShownInFront::ShownInFront(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
}

void ShownInFront::ShowInFront() {
  QWidget* active = QApplication::activeWindow();
  if (active && active != window_) cameFrom_ = active;
  BringToFront(*window_);
}

bool ShownInFront::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      closing_ = false;
      break;
    case QEvent::Close:
      closing_ = true;
      break;
    case QEvent::Hide:
      // Hidden by its closing, not by being minimised: the window system need not
      // give the activation back to where it came from.
      if (std::exchange(closing_, false) && cameFrom_ && cameFrom_->isVisible() &&
          !cameFrom_->isMinimized()) {
        cameFrom_->raise();
        cameFrom_->activateWindow();
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace tesqa::gui
