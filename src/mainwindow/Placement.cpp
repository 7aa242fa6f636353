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

// How long a window that is opening is kept over its window once the window
// system shows it.
constexpr int kOpeningMs = 3000;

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

// Watches the frames an X window manager announces for the program's windows
// (_NET_FRAME_EXTENTS), a property no Qt event reports: each change reaches its
// window as FrameAnnounced. Asked on Qt's own connection, it also tells the frame a
// window manager that announces none reparented a window into, where a window
// stands, and whether the user holds a mouse button.
class X11FrameWatch final : public QObject, public QAbstractNativeEventFilter {
 public:
  // The window system of the running program; none where it is not X11.
  static X11FrameWatch* Instance() {
    static QPointer<X11FrameWatch> instance;
    if (!instance && qGuiApp) {
      auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
      if (x11 && x11->connection()) instance = new X11FrameWatch(x11->connection());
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

  // Whether a mouse button is down: a window moving meanwhile is dragged.
  bool ButtonHeld() {
    auto* pointer = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
    constexpr uint16_t kButtons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                  XCB_KEY_BUT_MASK_BUTTON_3;
    const bool held = pointer && (pointer->mask & kButtons);
    std::free(pointer);
    return held;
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

  explicit X11FrameWatch(xcb_connection_t* c)
      : QObject(qApp),
        c_(c),
        root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root),
        extents_(Atom("_NET_FRAME_EXTENTS")) {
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
  X11FrameWatch* x = X11FrameWatch::Instance();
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
  X11FrameWatch* x = X11FrameWatch::Instance();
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

// Whether the user drags a window that moves now: a move with a mouse button
// held is the user's; any other is the window system's own placement.
bool UserDrags() {
#if TESQA_XCB
  if (X11FrameWatch* x = X11FrameWatch::Instance()) return x->ButtonHeld();
#endif
  return true;
}

// Keeps a window the program places wholly on its screen. While it opens, it is
// kept centred over the window it opens over, wherever the window system puts it:
// the window system may move it to a place of its own after it shows it, and
// announce its frame late or twice. The window is the user's once the user drags
// it, or a few seconds after the window system has shown it; from then on a frame
// announced for it only keeps it within the screen's available area.
class KeptOnScreen : public QObject {
 public:
  explicit KeptOnScreen(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    ending_.setSingleShot(true);
    connect(&ending_, &QTimer::timeout, this, [this] { opening_ = false; });
  }

  // The window is about to open over `over`.
  void Open(QWidget* over) {
    over_ = over;
    opening_ = true;
    exposed_ = false;
    ending_.stop();
    Place();
    if (window_->isVisible()) Shown();
  }

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == FrameAnnounced()) {
      Place();
    } else if (type == QEvent::Show) {
      Shown();
    } else if (opening_ && !placing_ && type == QEvent::Move &&
               window_->geometry().topLeft() != at_) {
      // Not where the program put it: the user's drag, else the window system's.
      if (UserDrags()) {
        opening_ = false;
      } else {
        Place();
      }
    }
    return false;
  }

 private:
  void Shown() {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == watched_) return;
    watched_ = handle;
    new EventHook(handle, this, [this](QEvent* event) {
      if (event->type() != QEvent::Expose || exposed_ || !watched_ || !watched_->isExposed())
        return;
      exposed_ = true;
      ending_.start(kOpeningMs);
    });
  }

  void Place() {
    if (!window_) return;
    const QScopedValueRollback<bool> placing(placing_, true);
    const bool overIt = opening_ && (!over_ || over_->isVisible());
    if (overIt) {
      PlaceOnScreen(*window_, over_, true);
    } else if (window_->isVisible()) {
      PlaceOnScreen(*window_, window_, false);
    }
    at_ = window_->geometry().topLeft();
  }

  QPointer<QWidget> window_;
  QPointer<QWidget> over_;
  QPointer<QWindow> watched_;
  QTimer ending_;  // the end of its opening
  QPoint at_;      // where the program last put it
  bool opening_ = false;
  bool placing_ = false;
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
  if (OnTheScreen(window) || window.testAttribute(Qt::WA_Moved)) {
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
  KeptOnScreen* kept = nullptr;
  for (QObject* child : window.children()) {
    if ((kept = dynamic_cast<KeptOnScreen*>(child))) break;
  }
  if (!kept) kept = new KeptOnScreen(&window);
  kept->Open(over);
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
