#include "app/SecondaryWindow.h"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "app/OnScreen.h"

namespace tesqa::gui {

ClosesLikeABox::ClosesLikeABox(QWidget* window) : QObject(window), window_(window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, window, &QWidget::close);
  window->installEventFilter(this);
}

void ClosesLikeABox::ShowInFront() {
  QWidget* active = QApplication::activeWindow();
  if (active && active != window_) cameFrom_ = active;
  BringToFront(*window_);
}

bool ClosesLikeABox::eventFilter(QObject*, QEvent* event) {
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
