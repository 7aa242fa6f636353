#include "mainwindow/Placement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if TESQA_XCB
#include <xcb/xcb.h>
#endif

namespace tesqa::gui {

namespace {

// How long a window that is opening is kept on its screen once the window
// system shows it.
constexpr int kOpeningMs = 3000;
// How long a box waits for the window system to put a window just shown where
// it goes, before it comes over it all the same.
constexpr int kPlacingMs = 5000;

// Runs `seen` on each event `watched` gets while this lives (as long as `owner`
// does); the event goes on.
class EventHook : public QObject {
 public:
  EventHook(QObject* watched, QObject* owner, std::function<void(QEvent*)> seen)
      : QObject(owner), seen_(std::move(seen)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    seen_(event);
    return false;
  }

 private:
  std::function<void(QEvent*)> seen_;
};

QMargins ToWindowUnits(QMargins native, qreal scale) {
  return {qRound(native.left() / scale), qRound(native.top() / scale),
          qRound(native.right() / scale), qRound(native.bottom() / scale)};
}

#if TESQA_XCB

// What the X window system says of the program's windows, asked on Qt's own
// connection: the frame a window manager announces (_NET_FRAME_EXTENTS) or
// reparented it into, and where a window stands. A window manager announces a
// frame by a property of the window, which no Qt event reports: each change
// reaches the window as FrameAnnounced.
class X11 final : public QObject, public QAbstractNativeEventFilter {
 public:
  // The window system of the running program; none where it is not X11.
  static X11* Instance() {
    static QPointer<X11> instance;
    if (!instance && qGuiApp) {
      auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
      if (x11 && x11->connection()) instance = new X11(x11->connection());
    }
    return instance;
  }

  // Left, top, right, bottom, as announced; none where no frame is announced.
  std::optional<QMargins> Announced(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> margins;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
      // The property's order: left, right, top, bottom.
      const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      if (std::all_of(v, v + 4, [](uint32_t e) { return e <= kLargestEdge; })) {
        margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
      }
    }
    std::free(reply);
    return margins;
  }

  // The frame a window manager that announces none reparented `window` into:
  // the window of the root's that holds it; none where the root holds it itself.
  QMargins Reparented(xcb_window_t window) {
    xcb_window_t top = window;
    for (int depth = 0; depth < kDeepest; ++depth) {
      auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
      if (!tree) return {};
      const xcb_window_t parent = tree->parent;
      const bool atRoot = parent == tree->root || parent == XCB_NONE;
      std::free(tree);
      if (atRoot) break;
      top = parent;
    }
    if (top == window) return {};
    auto* inner = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    auto* outer = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, top), nullptr);
    auto* at = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, top, 0, 0),
                                               nullptr);
    QMargins margins;
    if (inner && outer && at) {
      const int border = outer->border_width;
      margins = QMargins(at->dst_x + border, at->dst_y + border,
                         outer->width + border - inner->width - at->dst_x,
                         outer->height + border - inner->height - at->dst_y);
    }
    std::free(inner);
    std::free(outer);
    std::free(at);
    return margins;
  }

  // Where the top left corner of `window` stands on the screen.
  std::optional<QPoint> OnScreen(xcb_window_t window) {
    auto* at = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    std::optional<QPoint> point;
    if (at) point = QPoint(at->dst_x, at->dst_y);
    std::free(at);
    return point;
  }

  // Asks the window manager to announce the frame it will give `window`, which is
  // not shown yet (_NET_REQUEST_FRAME_EXTENTS).
  void AskForFrame(xcb_window_t window) {
    xcb_client_message_event_t ask = {};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = request_;
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->atom != extents_) return false;
    // Told once Qt has seen the change too, never from inside the window
    // system's own handling.
    QWidget* window = QWidget::find(WId(change->window));
    if (window && window->isWindow())
      QCoreApplication::postEvent(window, new QEvent(FrameAnnounced()));
    return false;
  }

 private:
  // No frame is wider than this; a property that says otherwise is no frame.
  static constexpr uint32_t kLargestEdge = 4096;
  // Window managers nest a window a few levels deep at most.
  static constexpr int kDeepest = 8;

  explicit X11(xcb_connection_t* c)
      : QObject(qApp),
        c_(c),
        root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
        extents_(Atom("_NET_FRAME_EXTENTS")),
        request_(Atom("_NET_REQUEST_FRAME_EXTENTS")) {
    qApp->installNativeEventFilter(this);
  }

  xcb_atom_t Atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_atom_t extents_;
  xcb_atom_t request_;
};

// The X window of the top-level `window`, once it has one.
std::optional<xcb_window_t> X11Window(const QWidget& window) {
  if (!window.isWindow() || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  return xcb_window_t(window.internalWinId());
}

#endif

// Whether the window system shows the top-level `window`: shown by the program
// and put on the screen, frame and all.
bool OnTheScreen(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return window.isVisible() && handle && handle->isExposed();
}

// The frame the window system has told for `window`: announced, or for a window
// on the screen the one it was put in; none where the window system tells none.
std::optional<QMargins> ToldFrame(const QWidget& window) {
#if TESQA_XCB
  X11* x = X11::Instance();
  const auto id = X11Window(window);
  if (!x || !id) return std::nullopt;
  const qreal scale = window.devicePixelRatioF();
  if (const auto announced = x->Announced(*id)) return ToWindowUnits(*announced, scale);
  if (OnTheScreen(window)) return ToWindowUnits(x->Reparented(*id), scale);
#else
  (void)window;
#endif
  return std::nullopt;
}

// The shown top-level `window` without its frame where the window system has it.
QRect ClientOnScreen(const QWidget& window) {
  QRect client = window.geometry();
#if TESQA_XCB
  X11* x = X11::Instance();
  const auto id = X11Window(window);
  const QScreen* screen = window.screen();
  if (x && id && screen && window.isVisible()) {
    if (const auto native = x->OnScreen(*id)) {
      // A screen's top left corner is the same in the window's units and the
      // window system's.
      const QPoint origin = screen->geometry().topLeft();
      const QPointF at = QPointF(*native - origin) / window.devicePixelRatioF();
      client.moveTopLeft(origin + at.toPoint());
    }
  }
#endif
  return client;
}

QWidget* WindowToOpenOver(QWidget* main) {
  if (main && main->isVisible()) return main;
  return QApplication::activeWindow();
}

// Keeps a window that is opening wholly on its screen, over the window it opens
// over: while the window system puts it there it may frame the window and move it
// through places of its own before it shows it, which say nothing; the frame it
// announces is counted, and once it shows the window, the window is kept within
// the screen's available area where the window system put it. The window is the
// user's once it is active, once the user has moved it, or a few seconds after
// the window system has shown it.
class KeptOnScreenWhileOpening : public QObject {
 public:
  KeptOnScreenWhileOpening(QWidget* window, QWidget* over)
      : QObject(window), window_(window), over_(over) {
    window->installEventFilter(this);
    if (window->isVisible()) Shown();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == FrameAnnounced()) {
      const bool overIt = over_ && over_->isVisible();
      Place(overIt ? over_.data() : window_.data(), overIt);
      return false;
    }
    switch (type) {
      case QEvent::Show:
        Shown();
        break;
      case QEvent::Move:
        // Where the program did not put it once it is on the screen: the user
        // moved it.
        if (exposed_ && !placing_ && window_->geometry().topLeft() != at_) deleteLater();
        break;
      case QEvent::Resize:
        if (exposed_ && !placing_) Place(window_, false);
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
  void Shown() {
    AskForFrame(*window_);
    QWindow* handle = window_->windowHandle();
    if (!handle || watching_) return;
    watching_ = true;
    new EventHook(handle, this, [this, handle](QEvent* event) {
      if (event->type() != QEvent::Expose || exposed_ || !handle->isExposed()) return;
      exposed_ = true;
      Place(window_, false);
      QTimer::singleShot(kOpeningMs, this, &QObject::deleteLater);
    });
  }

  void Place(const QWidget* over, bool centred) {
    if (!window_ || !window_->isVisible()) return;
    const QScopedValueRollback<bool> placing(placing_, true);
    PlaceOnScreen(*window_, over, centred);
    at_ = window_->geometry().topLeft();
  }

  QPointer<QWidget> window_;
  QPointer<QWidget> over_;
  QPoint at_;  // where the program last put it
  bool placing_ = false;
  bool watching_ = false;
  bool exposed_ = false;
};

}  // namespace

QMargins FrameMargins(const QWidget& window) {
  if (const auto told = ToldFrame(window)) return *told;
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

QRect FrameOnScreen(const QWidget& window) {
  return ClientOnScreen(window).marginsAdded(FrameMargins(window));
}

QEvent::Type FrameAnnounced() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

void AskForFrame(QWidget& window) {
#if TESQA_XCB
  if (X11* x = X11::Instance(); x && window.isWindow())
    x->AskForFrame(xcb_window_t(window.winId()));
#else
  (void)window;
#endif
}

QRect MovedInto(QRect frame, const QRect& area) {
  frame.setSize(frame.size().boundedTo(area.size()));
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
  return frame;
}

void PlaceOnScreen(QWidget& window, const QWidget* over, bool centred) {
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const bool shown = OnTheScreen(window);
  std::optional<QMargins> margins = ToldFrame(window);
  if (!margins) margins = shown ? FrameMargins(window) : over ? FrameMargins(*over) : QMargins();
  const QRect client = shown ? ClientOnScreen(window) : window.geometry();
  QRect frame = client.marginsAdded(*margins);
  if (centred) frame.moveCenter(over ? FrameOnScreen(*over).center() : area.center());
  const QRect placed = MovedInto(frame, area).marginsRemoved(*margins);
  const QSize size = placed.size().expandedTo(window.minimumSize());
  if (placed.topLeft() != client.topLeft()) {
    window.setGeometry(QRect(placed.topLeft(), size));
  } else if (size != client.size()) {
    window.resize(size);
  }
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

void OpenOnScreen(QWidget& window, QWidget* main) {
  OpenOverOnScreen(window, WindowToOpenOver(main));
}

void OpenOverOnScreen(QWidget& window, QWidget* over) {
  PlaceOnScreen(window, over, true);
  new KeptOnScreenWhileOpening(&window, over);
}

namespace {
int awaiting = 0;
}  // namespace

bool AwaitingPlace() {
  return awaiting > 0;
}

void AwaitPlace(QWidget& window) {
  const QPointer<QWidget> placing = &window;
  const QPointer<QWindow> handle = window.windowHandle();
  if (!window.isVisible() || !handle || handle->isExposed()) return;
  const QScopedValueRollback<int> nested(awaiting, awaiting + 1);
  QEventLoop wait;
  const EventHook placed(handle, nullptr, [&wait, &handle](QEvent* event) {
    if ((event->type() == QEvent::Expose && handle->isExposed()) || event->type() == QEvent::Hide) {
      wait.quit();
    }
  });
  QObject::connect(handle, &QObject::destroyed, &wait, &QEventLoop::quit);
  QTimer::singleShot(kPlacingMs, &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  // The window system announced the frame before it showed the window: the
  // window counts it before anything comes over it.
  if (placing) QCoreApplication::sendPostedEvents(placing, FrameAnnounced());
}

void BringToFront(QWidget& window) {
  // A minimised window is not brought to the front by raising it alone.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  if (window.isActiveWindow()) return;
  window.raise();
  window.activateWindow();
}

ReturnFocusOnClose::ReturnFocusOnClose(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
}

void ReturnFocusOnClose::ShowInFront() {
  QWidget* active = QApplication::activeWindow();
  if (active && active != window_) cameFrom_ = active;
  BringToFront(*window_);
}

bool ReturnFocusOnClose::eventFilter(QObject*, QEvent* event) {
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
