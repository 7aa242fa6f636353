#pragma once

#include <functional>
#include <map>
#include <string>

class QMenuBar;
class QObject;
class QWidget;

namespace tesqa::gui {

// Menu commands by item name. A window registers its handlers for itself; the
// application registers its own. A chosen item goes first to the handler of the
// frontmost window, then, when that window has none or its handler returns
// false, to the application's; a handler that returns true ends the dispatch.
class MenuRouter {
 public:
  // A handler gets the item's index (kNoIndex when it has none).
  using Handler = std::function<bool(int index)>;

  static MenuRouter& Instance();

  // The handlers of a window live as long as the window.
  void AddWindowHandler(QObject* window, const std::string& itemName, Handler handler);
  void AddAppHandler(const std::string& itemName, Handler handler);
  bool HasWindowHandler(QObject* window, const std::string& itemName) const;
  // Whether a handler of `frontWindow` (may be null) or of the application takes the item.
  bool Takes(QObject* frontWindow, const std::string& itemName) const;

  // Offers the item to `frontWindow` (may be null: the active window), then to
  // the application, as a command (RunCommand): the command acts on what the user
  // typed. Runs each handler inside the guard; true when one handled it. A handler
  // that throws ends the dispatch.
  bool Dispatch(QWidget* frontWindow, const std::string& itemName, int index);

 private:
  bool Offer(QWidget* frontWindow, const std::string& itemName, int index);

  std::map<QObject*, std::map<std::string, Handler>> windows_;
  std::map<std::string, Handler> app_;
};

// Commits the changed text of `window`'s focused field or open table cell
// exactly as the focus leaving it would: the focus goes to the window itself (from
// a cell to its table, which keeps its current cell and selection), so the same
// handlers run, with the same refusals and messages. A menu bar that
// holds the keys counts as the field that lent them. Works as well for a window
// that is not active (closed or quit from elsewhere). Nothing for a null window.
void CommitFocusedEdit(QWidget* window);

// Runs a command chosen in `window` (may be null): first the text being edited
// there is committed (CommitFocusedEdit), then `command` runs on what the commit
// left, and then the field or cell the user was in has the focus again, unless it
// is gone or the command opened a window of its own or put the focus elsewhere.
void RunCommand(QWidget* window, const std::function<void()>& command);

}  // namespace tesqa::gui

// The main window's menu bar, built by the application shell; the window takes
// it over. Null while there is none.
QMenuBar* BrachyMenuBar();
