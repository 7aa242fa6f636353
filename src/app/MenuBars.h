#pragma once

#include <functional>
#include <string>

#include <QObject>

class QMenuBar;
class QWidget;

// The two menu bars, built from one table. BrachyMenuBar() (declared with the
// menu router) is the main window's; AppMenuBar() is the application's.
namespace tesqa::gui {

// Which bar an item belongs to.
enum MenuBarKind { kBrachyBar = 1, kAppBar = 2 };

// A new bar of the given kind: File and Edit menus with every item, each
// QAction named after its item. Chosen items go to the menu router by name,
// offered first to the window that holds the bar (the active window for a bar
// of no window); Quit closes the windows and ends the program; the Edit items
// act on the focused text field.
QMenuBar* CreateMenuBar(MenuBarKind kind, QWidget* parent = nullptr);

// The application's menus for a window of its own (the About, help and 3D
// windows): a widget belongs to one window, so each such window takes a bar
// built from the same table.
QMenuBar* CreateAppMenuBar(QWidget* window);

// The platform's text editing on the focused field for an Edit item
// ("EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll").
// False when no field that edits text has the focus.
bool EditFocusedField(const std::string& itemName);
// Whether that item would change or copy anything in the focused field.
bool CanEditFocusedField(const std::string& itemName);

// The commands the user chose from a menu that have not yet run to their end: a
// chosen command runs once the menus' own event handling has ended, and what
// the program would do meanwhile on its own (a document handed over) comes
// after it, after any event loop of its own (a box) too.
class ChosenCommands : public QObject {
  Q_OBJECT

 public:
  static ChosenCommands& Instance();
  // True while a chosen command waits to run or is running.
  bool Waiting() const { return waiting_ > 0; }

 Q_SIGNALS:
  // The last command waiting has run to its end, or was dropped unrun (its
  // window went before it could run).
  void AllRun();

 private:
  friend class ChosenCommand;
  int waiting_ = 0;
};

// Runs `command`, which the user chose in `window` (a menu item, a drop), once
// the event handling that chose it has ended, counted among the chosen commands
// until it has run; dropped unrun when `window` goes first.
void RunWhenChosenHandlingEnds(QObject* window, const std::function<void()>& command);

// Closes every window (the main window writes the preferences as it closes),
// then ends the event loop.
void QuitCommand();

}  // namespace tesqa::gui

// The application's menu bar, created on first use and kept to the end of the
// run. It belongs to no window (on macOS it is the menu bar shown while no
// window with a bar of its own is in front).
QMenuBar* AppMenuBar();
