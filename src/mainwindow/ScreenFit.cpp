#include "mainwindow/ScreenFit.h"

#include <QChildEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include "mainwindow/Placement.h"

namespace tesqa::gui {

QSize ContentMinimum(QSize design, QSize room, int scrollBarExtent) {
  // However small a screen claims to be, the window keeps a size to scroll in.
  room = room.expandedTo(QSize(160, 120));
  bool across = design.width() > room.width();
  bool down = design.height() > room.height();
  // A scroll bar takes room from the other way, which may then scroll too.
  for (int pass = 0; pass < 2; ++pass) {
    across = across || (down && design.width() + scrollBarExtent > room.width());
    down = down || (across && design.height() + scrollBarExtent > room.height());
  }
  const QSize withBars(design.width() + (down ? scrollBarExtent : 0),
                       design.height() + (across ? scrollBarExtent : 0));
  return withBars.boundedTo(room);
}

ScreenFittedContent::ScreenFittedContent(QMainWindow* window, QScrollArea* area, QSize design,
                                         QSize maximum)
    : QObject(window), window_(window), area_(area), design_(design), maximum_(maximum) {
  window->installEventFilter(this);
  WatchFocusOf(area->widget());
}

QSize ScreenFittedContent::Chrome() const {
  const QWidget* menu = window_->menuWidget();
  return {0, menu ? menu->sizeHint().height() : 0};
}

QSize ScreenFittedContent::Minimum() const {
  const QScreen* screen = window_->screen();
  if (!screen) return design_;
  const QSize room = screen->availableGeometry().size().shrunkBy(FrameMargins(*window_)) - Chrome();
  const int bar =
      area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_->verticalScrollBar());
  return ContentMinimum(design_, room, bar);
}

void ScreenFittedContent::Fit(bool shrinkToScreen) {
  const QSize minimum = Minimum();
  const QSize chrome = Chrome();
  area_->setMinimumSize(minimum);
  area_->setMaximumSize(maximum_);
  window_->setMinimumSize(minimum + chrome);
  window_->setMaximumSize(maximum_ + chrome);
  if (!shrinkToScreen || !window_->isVisible() || !window_->screen()) return;
  const QSize frame = window_->frameGeometry().size();
  const QSize available = window_->screen()->availableGeometry().size();
  if (frame.width() > available.width() || frame.height() > available.height()) {
    PlaceOnScreen(*window_, window_, false);
  }
}

void ScreenFittedContent::ResizeToFit() {
  Fit(false);
  window_->resize(Minimum() + Chrome());
}

void ScreenFittedContent::FollowScreen() {
  QWindow* handle = window_->windowHandle();
  if (handle && handle != handle_) {
    handle_ = handle;
    connect(handle, &QWindow::screenChanged, this, [this] {
      FollowScreen();
      Fit(true);
    });
  }
  QScreen* screen = window_->screen();
  if (screen == screen_) return;
  if (screen_) disconnect(screen_, nullptr, this, nullptr);
  screen_ = screen;
  if (screen_) {
    connect(screen_, &QScreen::availableGeometryChanged, this, [this] { Fit(true); });
  }
}

void ScreenFittedContent::CountFrame() {
  // The window system frames the window after it is shown. Where it does not
  // announce the frame, the frame is looked at whenever the window is moved,
  // resized or activated.
  if (!window_->isVisible()) return;
  const QMargins frame = FrameMargins(*window_);
  if (frame == counted_) return;
  counted_ = frame;
  Fit(false);
  KeepOnScreen(*window_);
}

void ScreenFittedContent::WatchFocusOf(QWidget* control) {
  // Every control of the content, those it gets later as well (a cell's editor).
  control->installEventFilter(this);
  for (QWidget* inner : control->findChildren<QWidget*>()) inner->installEventFilter(this);
}

bool ScreenFittedContent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == FrameAnnounced()) {
      CountFrame();
      return false;
    }
    switch (event->type()) {
      case QEvent::Show:
        FollowScreen();
        counted_ = FrameMargins(*window_);
        Fit(false);
        KeepOnScreen(*window_);
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        CountFrame();
        break;
      default:
        break;
    }
    return false;
  }
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) WatchFocusOf(static_cast<QWidget*>(child));
    return false;
  }
  // The scroll area scrolls to a control that the Tab key reaches; a click shows
  // what it hits, and a window or a menu coming back leaves the view as it was.
  if (event->type() != QEvent::FocusIn ||
      static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason) {
    return false;
  }
  auto* control = static_cast<QWidget*>(watched);
  if (!area_->widget()->isAncestorOf(control)) return false;
  // Room round it for its neighbours: a caption beside a field, the edge under a
  // button of the bottom row.
  constexpr int kMargin = 20;
  area_->ensureWidgetVisible(control, kMargin, kMargin);
  return false;
}

}  // namespace tesqa::gui
