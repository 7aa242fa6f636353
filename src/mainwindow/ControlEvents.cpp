#include "mainwindow/ControlEvents.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWindow>

#include "mainwindow/Controls.h"
#include "mainwindow/Guard.h"
#include "model/Feedback.h"
#include "model/NumberText.h"

namespace tesqa::gui {

char32_t KeyCode(const QString& key) {
  const QList<uint> codes = key.toUcs4();
  return codes.isEmpty() ? 0 : codes.front();
}

bool IsCommitKey(const QString& key) {
  const char32_t code = KeyCode(key);
  return code == kReturnKey || code == kEnterKey;
}

bool IsCancelKey(const QString& key) {
  return KeyCode(key) == kEscapeKey;
}

void CommitChangedTextOnLeave(QLineEdit* field,
                              std::function<bool(QLineEdit*, const QString&)> keyDown) {
  if (field == nullptr) return;
  ControlEvents::Instance().OnLostFocus(field, [field, keyDown = std::move(keyDown)] {
    if (field->isModified()) keyDown(field, QString(QChar(kReturnKey)));
  });
}

std::optional<double> TakeTypedNumber(QLineEdit* field, double bound) {
  field->setModified(false);
  const std::optional<double> value = ReadTypedNumber(field->text().toStdString(), bound);
  if (!value) CurrentFeedback().Beep();
  return value;
}

namespace {

// The width a line edit gives its text, as its own painting computes it.
int TextRoom(const QLineEdit* field) {
  QStyleOptionFrame option;
  option.initFrom(field);
  option.rect = field->contentsRect();
  option.lineWidth = field->hasFrame()
                         ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                         : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  const QRect contents =
      field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field) -
      field->textMargins();
  constexpr int kLineEditMargin = 2;  // each side, inside the contents
  constexpr int kCursor = 1;
  return contents.width() - 2 * kLineEditMargin - kCursor;
}

// "1.5e7": the value with `digits` digits after the point in exponent form.
std::string ExponentText(double value, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits);
  std::string text(buf, r.ptr);
  const size_t e = text.find('e');
  std::string exponent = text.substr(e + 1);
  text.erase(e + 1);
  if (exponent.front() == '+') exponent.erase(0, 1);
  const bool minus = exponent.front() == '-';
  if (minus) exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return text + (minus ? "-" : "") + exponent;
}

}  // namespace

QString FittingNumberText(const QLineEdit* field, double value, const char* pattern) {
  const QFontMetrics metrics(field->font());
  const int room = TextRoom(field);
  auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; };
  std::string shape = pattern;
  QString text = QString::fromStdString(FormatPattern(value, shape));
  if (room <= 0) return text;  // not laid out yet: nothing to fit
  // Fewer decimals first: the value rounded, every integer digit kept.
  while (!fits(text) && shape.find('.') != std::string::npos) {
    shape.pop_back();
    if (shape.back() == '.') shape.pop_back();
    text = QString::fromStdString(FormatPattern(value, shape));
  }
  if (fits(text) || !std::isfinite(value)) return text;
  for (int digits = 3; digits >= 0; --digits) {
    const QString shorter = QString::fromStdString(ExponentText(value, digits));
    if (fits(shorter) || digits == 0) return shorter;
  }
  return text;
}

std::optional<QString> KeyText(const QKeyEvent& event) {
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    return std::nullopt;
  }
  auto code = [](int c) { return std::optional<QString>(QString(QChar(c))); };
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return std::nullopt;
    case Qt::Key_Return:
      return code(13);
    case Qt::Key_Enter:
      return code(3);
    case Qt::Key_Left:
      return code(28);
    case Qt::Key_Right:
      return code(29);
    case Qt::Key_Up:
      return code(30);
    case Qt::Key_Down:
      return code(31);
    case Qt::Key_Backspace:
      return code(8);
    case Qt::Key_Delete:
      return code(127);
    case Qt::Key_Escape:
      return code(27);
    case Qt::Key_Home:
      return code(1);
    case Qt::Key_End:
      return code(4);
    case Qt::Key_Help:
      return code(5);
    case Qt::Key_PageUp:
      return code(11);
    case Qt::Key_PageDown:
      return code(12);
    default:
      break;
  }
  if (event.text().isEmpty()) return std::nullopt;
  return event.text();
}

namespace {

bool Within(const QWidget* control, const QWidget* w) {
  return w && (w == control || control->isAncestorOf(w));
}

// Keys with which the user turns the pages of a tab panel.
bool IsPageKey(const QKeyEvent& event, bool onTabBar) {
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return ctrl;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
      return onTabBar;
    default:
      return false;
  }
}

}  // namespace

bool IsMenu(const QWidget* w) {
  return w && (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w->window()));
}

namespace {

// The focus going to the menus is no leaving: the field or the cell editor the
// user is in never hears of it (a cell editor's delegate commits on any focus
// loss), so that opening a menu, by any road, commits nothing and shows no box.
class MenusBorrowKeys : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::MenuBarFocusReason && reason != Qt::PopupFocusReason) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || IsMenu(w)) return false;
    return IsMenu(QApplication::focusWidget()) ||
           (reason == Qt::PopupFocusReason && IsMenu(QApplication::activePopupWidget()));
  }
};

// A press on a button that takes the focus by the Tab key alone (one that only
// opens another window) leaves the focus where it is. Qt would hand the focus of
// such a press to the first container that takes a click's, the window's
// background, and so take it from the field or table the user is in; no focus
// policy of the button changes that, and the background must take a click's
// focus. Qt leaves the focus alone where the pressed control's focus proxy has
// it. So the proxy is the focused widget until the press has reached the button.
class PressOnOpenerKeepsFocus : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || !event->spontaneous()) return false;
    if (opener_) {
      opener_->setFocusProxy(nullptr);
      const bool reached = watched == opener_;
      opener_ = nullptr;
      if (reached) return false;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return false;
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowHandle() == window) top = w;
    }
    if (!top) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    auto* opener = qobject_cast<QAbstractButton*>(top->childAt(at));
    QWidget* focused = top->focusWidget();
    if (!opener || opener->focusPolicy() != Qt::TabFocus || !focused || focused == opener) {
      return false;
    }
    opener->setFocusProxy(focused);
    opener_ = opener;
    return false;
  }

 private:
  QPointer<QAbstractButton> opener_;
};

}  // namespace

ControlEvents& ControlEvents::Instance() {
  static ControlEvents* instance = [] {
    auto* events = new ControlEvents;
    // Focus moves are followed as a whole, so a control's own parts (a list's
    // cell editor, a tab panel's tab bar) do not count as leaving it.
    QObject::connect(qApp, &QApplication::focusChanged, events,
                     [events](QWidget* old, QWidget* now) {
                       // The window lost or regained activation: no control was left.
                       if (old && now) events->FocusMoved(old, now);
                     });
    qApp->installEventFilter(new MenusBorrowKeys(events));
    qApp->installEventFilter(new PressOnOpenerKeepsFocus(events));
    return events;
  }();
  return *instance;
}

void ControlEvents::FocusMoved(QWidget* old, QWidget* now) {
  // The menus only borrow the keys: what typed text a field holds waits until
  // the focus truly leaves it. From the bar into its menus and back, the keys
  // stay lent to the same widget.
  if (IsMenu(now)) {
    if (IsMenu(old)) return;
    const bool lent = !qobject_cast<QMenuBar*>(now) || old->window() == now->window();
    lentToMenus_ = lent ? old : nullptr;
    if (lent) return;
  } else if (IsMenu(old)) {
    QWidget* lender = lentToMenus_;
    lentToMenus_ = nullptr;
    if (lender == now) return;  // given back
    old = lender;
    // It heard nothing when the menus took the keys: it is left now.
    if (old) {
      QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
      QApplication::sendEvent(old, &out);
    }
  }
  std::vector<std::function<void()>> lost, got;
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    auto* control = static_cast<QWidget*>(it.key());
    const bool was = old && Within(control, old);
    const bool is = Within(control, now);
    if (was && !is && it->lostFocus) lost.push_back(it->lostFocus);
    if (!was && is && it->gotFocus) got.push_back(it->gotFocus);
  }
  for (auto& handler : lost) Guarded(handler);
  for (auto& handler : got) Guarded(handler);
}

QWidget* ControlEvents::UserFocus(QWidget* window) const {
  if (!window) return nullptr;
  window = window->window();
  QWidget* focused = window->focusWidget();
  if (IsMenu(focused)) focused = lentToMenus_;
  if (!focused || focused == window || focused->window() != window) return nullptr;
  return focused;
}

ControlEvents::Hooks& ControlEvents::HooksOf(QWidget* control) {
  if (!hooks_.contains(control)) Watch(control);
  return hooks_[control];
}

void ControlEvents::Watch(QWidget* control) {
  hooks_.insert(control, Hooks{});
  QList<QObject*> parts{control};
  if (auto* panel = qobject_cast<QTabWidget*>(control)) parts << panel->tabBar();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) parts << area->viewport();
  for (QObject* part : parts) {
    watched_.insert(part, control);
    part->installEventFilter(this);
    connect(part, &QObject::destroyed, this, [this](QObject* gone) {
      watched_.remove(gone);
      hooks_.remove(gone);
    });
  }
}

void ControlEvents::OnMouseDown(QWidget* c, std::function<bool(int, int)> h) {
  HooksOf(c).mouseDown = std::move(h);
}
void ControlEvents::OnMouseDrag(QWidget* c, std::function<void(int, int)> h) {
  HooksOf(c).mouseDrag = std::move(h);
}
void ControlEvents::OnKeyDown(QWidget* c, std::function<bool(const QString&)> h) {
  HooksOf(c).keyDown = std::move(h);
}
void ControlEvents::OnGotFocus(QWidget* c, std::function<void()> h) {
  HooksOf(c).gotFocus = std::move(h);
}
void ControlEvents::OnLostFocus(QWidget* c, std::function<void()> h) {
  HooksOf(c).lostFocus = std::move(h);
}

bool ControlEvents::ButtonClicked(QAbstractButton* button) {
  auto it = hooks_.find(button);
  if (it == hooks_.end() || !it->mouseDown) return true;
  const QPoint at = it->heldPress.value_or(QPoint(0, 0));
  it->heldPress.reset();
  auto handler = it->mouseDown;
  return !Guarded([&] { return handler(at.x(), at.y()); });
}

bool ControlEvents::MousePress(QWidget* control, Hooks& hooks, const QPoint& globalPos,
                               bool tabSwitch) {
  if (!hooks.mouseDown) return false;
  const QPoint at = control->mapFromGlobal(globalPos);
  if (!tabSwitch && qobject_cast<QAbstractButton*>(control)) {
    hooks.heldPress = at;  // runs with the click, if one follows
    return false;
  }
  auto handler = hooks.mouseDown;
  const bool taken = Guarded([&] { return handler(at.x(), at.y()); });
  auto it = hooks_.find(control);  // the handler may have changed the table
  if (it != hooks_.end()) it->pressTaken = taken && !tabSwitch;
  return taken;
}

bool ControlEvents::eventFilter(QObject* watched, QEvent* event) {
  QWidget* control = watched_.value(watched);
  if (!control) return false;
  auto it = hooks_.find(control);
  if (it == hooks_.end()) return false;
  Hooks& hooks = *it;
  auto* panel = qobject_cast<QTabWidget*>(control);
  if (!control->isEnabled()) return false;  // an inactive control takes no input

  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      const bool taken = MousePress(control, hooks, me->globalPosition().toPoint(), false);
      // Only the left button drags.
      if (me->button() != Qt::LeftButton) {
        if (auto again = hooks_.find(control); again != hooks_.end()) again->pressTaken = false;
      }
      return taken;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (hooks.pressTaken && hooks.mouseDrag && (me->buttons() & Qt::LeftButton)) {
        const QPoint at = control->mapFromGlobal(me->globalPosition().toPoint());
        auto handler = hooks.mouseDrag;
        Guarded([&] { handler(at.x(), at.y()); });
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      hooks.pressTaken = false;
      if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        const QPoint at = button->mapFromGlobal(me->globalPosition().toPoint());
        if (!button->rect().contains(at)) hooks.heldPress.reset();  // no click follows
      }
      return false;
    }
    case QEvent::Wheel: {
      // Turning the pages with the wheel is a user's page change like a click.
      if (panel && watched == panel->tabBar()) {
        auto* we = static_cast<QWheelEvent*>(event);
        MousePress(control, hooks, we->globalPosition().toPoint(), true);
      }
      return false;
    }
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(event);
      if (panel && IsPageKey(*ke, watched == panel->tabBar())) {
        MousePress(control, hooks, control->mapToGlobal(QPoint(0, 0)), true);
        return false;
      }
      // Keys that a child passed on (a cell editor's, say) are not the control's own.
      if (!hooks.keyDown || QApplication::focusWidget() != control) return false;
      const std::optional<QString> key = KeyText(*ke);
      if (!key) return false;
      auto handler = hooks.keyDown;
      return Guarded([&] { return handler(*key); });
    }
    default:
      return false;
  }
}

}  // namespace tesqa::gui
