#include "mainwindow/MenuRouter.h"

#include <optional>

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "mainwindow/ControlEvents.h"
#include "mainwindow/Controls.h"
#include "mainwindow/Guard.h"

namespace tesqa::gui {

MenuRouter& MenuRouter::Instance() {
  static MenuRouter router;
  return router;
}

void MenuRouter::AddWindowHandler(QObject* window, const std::string& itemName, Handler handler) {
  if (!windows_.contains(window)) {
    QObject::connect(window, &QObject::destroyed, [this, window] { windows_.erase(window); });
  }
  windows_[window][itemName] = std::move(handler);
}

void MenuRouter::AddAppHandler(const std::string& itemName, Handler handler) {
  app_[itemName] = std::move(handler);
}

bool MenuRouter::HasWindowHandler(QObject* window, const std::string& itemName) const {
  auto w = windows_.find(window);
  return w != windows_.end() && w->second.contains(itemName);
}

bool MenuRouter::Takes(QObject* frontWindow, const std::string& itemName) const {
  return (frontWindow && HasWindowHandler(frontWindow, itemName)) || app_.contains(itemName);
}

bool MenuRouter::Dispatch(QWidget* frontWindow, const std::string& itemName, int index) {
  bool handled = false;
  RunCommand(frontWindow ? frontWindow : QApplication::activeWindow(),
             [&] { handled = Offer(frontWindow, itemName, index); });
  return handled;
}

bool MenuRouter::Offer(QWidget* frontWindow, const std::string& itemName, int index) {
  auto run = [&](const std::map<std::string, Handler>& handlers) {
    auto h = handlers.find(itemName);
    if (h == handlers.end()) return false;
    Handler handler = h->second;  // the handler may change the registry
    // A handler that throws has taken the command: it is logged once and not
    // offered again.
    const std::optional<bool> handled =
        Guarded([&] { return std::optional<bool>(handler(index)); });
    return handled.value_or(true);
  };
  if (frontWindow) {
    auto w = windows_.find(frontWindow);
    if (w != windows_.end() && run(w->second)) return true;
  }
  return run(app_);
}

void CommitFocusedEdit(QWidget* window) {
  if (!window) return;
  window = window->window();
  QPointer<QWidget> focused = window->focusWidget();
  if (!focused || focused == window) return;
  // A table holds nothing typed; a cell being edited is left for its table, which
  // keeps its current cell and selected row as when the user leaves the cell.
  QWidget* user = ControlEvents::Instance().UserFocus(window);
  QWidget* to = window;
  for (QWidget* w = user; w && w != window; w = w->parentWidget()) {
    if (auto* table = qobject_cast<QAbstractItemView*>(w)) {
      if (table == user) return;
      to = table;
      break;
    }
  }
  if (QApplication::focusWidget() == focused) {
    // Qt sends the field or cell editor its FocusOut (an item view's delegate
    // commits its editor on it) and reports the move to the control handlers.
    to->setFocus(Qt::OtherFocusReason);
    return;
  }
  // An inactive window moves its focus silently: the same two steps by hand.
  to->setFocus(Qt::OtherFocusReason);
  if (!qobject_cast<QMenuBar*>(focused.data())) {
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(focused, &out);
  }
  if (focused) ControlEvents::Instance().FocusMoved(focused, to);
}

namespace {

// The program's windows on screen: no menus, tooltips or other popups.
QList<QWidget*> ShownWindows() {
  QList<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog)) shown << w;
  }
  return shown;
}

}  // namespace

void RunCommand(QWidget* window, const std::function<void()>& command) {
  QPointer<QWidget> front = window ? window->window() : nullptr;
  QPointer<QWidget> field = ControlEvents::Instance().UserFocus(front);
  // A cell editor may close in the refresh that the commit starts: then its table.
  QPointer<QWidget> table;
  for (QWidget* w = field; w && w != front && !table; w = w->parentWidget()) {
    table = qobject_cast<QAbstractItemView*>(w);
  }
  const QList<QWidget*> shownBefore = ShownWindows();
  Guarded([&] { CommitFocusedEdit(front); });
  command();
  if (!front || !front->isVisible()) return;
  // A window the command opened keeps the user; so does a focus the command set.
  for (QWidget* w : ShownWindows()) {
    if (!shownBefore.contains(w)) return;
  }
  QWidget* active = QApplication::activeWindow();
  if (active && active != front) return;
  if (QWidget* focused = front->focusWidget(); focused && focused != front) return;
  for (QWidget* back : {field.data(), table.data()}) {
    if (back && back->window() == front && back->isVisible() && back->isEnabled()) {
      back->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace tesqa::gui
