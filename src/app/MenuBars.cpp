#include "app/MenuBars.h"

#include <map>
#include <memory>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextEdit>

#include "mainwindow/ControlEvents.h"
#include "mainwindow/Controls.h"
#include "mainwindow/Guard.h"
#include "mainwindow/MenuRouter.h"

namespace tesqa::gui {
namespace {

enum class ItemKind { Menu, Item, Submenu, Separator, About, Quit, Edit };

constexpr int kBoth = kBrachyBar | kAppBar;

struct MenuRow {
  const char* name;
  ItemKind kind;
  const char* text;
  const char* parent;  // "" for a menu of the bar itself
  int bars;
  const char* shortcut = "";
  bool indexedInApp = false;  // Index 1 in the application's bar
};

// Both bars, in the order of display. "Ctrl" is Cmd on macOS.
constexpr MenuRow kMenuTable[] = {
    {"FileMenu", ItemKind::Menu, "&File", "", kBoth},
    {"FileNew", ItemKind::Item, "New", "FileMenu", kBoth},
    {"UntitledItem", ItemKind::Separator, "", "FileMenu", kBrachyBar},
    {"FileOpen", ItemKind::Item, "Open...", "FileMenu", kBoth},
    {"FileSavePhysics", ItemKind::Submenu, "Save Physics", "FileMenu", kBoth},
    {"FileSaveAsBinary", ItemKind::Item, "As Binary File...", "FileSavePhysics", kBoth, "", true},
    {"FileSaveAsXML", ItemKind::Item, "As .xml File...", "FileSavePhysics", kBoth, "", true},
    {"SaveFileAsPrefs", ItemKind::Item, "As Preferences", "FileSavePhysics", kBoth},
    {"UntitledItem", ItemKind::Separator, "", "FileMenu", kBrachyBar},
    {"FilePageSetup", ItemKind::Item, "Page Setup...", "FileMenu", kBrachyBar},
    {"FilePrint", ItemKind::Item, "Print...", "FileMenu", kBrachyBar},
    {"FileAbout", ItemKind::About, "About TesQA...", "FileMenu", kBoth},
    {"FileQuit", ItemKind::Quit, "&Quit", "FileMenu", kBoth},
    {"EditMenu", ItemKind::Menu, "&Edit", "", kBoth},
    {"EditUndo", ItemKind::Edit, "&Undo", "EditMenu", kBoth, "Ctrl+Z"},
    {"UntitledMenu1", ItemKind::Separator, "", "EditMenu", kBoth},
    {"EditCut", ItemKind::Edit, "Cu&t", "EditMenu", kBoth, "Ctrl+X"},
    {"EditCopy", ItemKind::Edit, "&Copy", "EditMenu", kBoth, "Ctrl+C"},
    {"EditPaste", ItemKind::Edit, "&Paste", "EditMenu", kBoth, "Ctrl+V"},
    {"EditClear", ItemKind::Edit, "Clear", "EditMenu", kBoth},
    {"UntitledMenu0", ItemKind::Separator, "", "EditMenu", kBoth},
    {"EditSelectAll", ItemKind::Edit, "Select &All", "EditMenu", kBoth, "Ctrl+A"},
};

// How deep the menus' own event handling is running: a menu, the bar or an
// item taking a click, a key or a shortcut.
int menuEventDepth = 0;

template <class Base>
class CountedEvents : public Base {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) override {
    const QScopedValueRollback<int> depth(menuEventDepth, menuEventDepth + 1);
    return Base::event(e);
  }
};
using Bar = CountedEvents<QMenuBar>;
using Menu = CountedEvents<QMenu>;
using Item = CountedEvents<QAction>;

// The window a command from `bar` goes to first.
QWidget* FrontWindowOf(QMenuBar* bar) {
  return bar->parentWidget() ? bar->window() : QApplication::activeWindow();
}

}  // namespace

// One command the user chose, counted from its choice until it has run to its
// end or its call was dropped unrun: the queued call owns it, and nothing but
// its going ends the count.
class ChosenCommand {
 public:
  ChosenCommand() { ++ChosenCommands::Instance().waiting_; }
  ~ChosenCommand() {
    ChosenCommands& all = ChosenCommands::Instance();
    if (--all.waiting_ == 0) Q_EMIT all.AllRun();
  }
  ChosenCommand(const ChosenCommand&) = delete;
  ChosenCommand& operator=(const ChosenCommand&) = delete;
};

void RunWhenChosenHandlingEnds(QObject* window, const std::function<void()>& command) {
  QMetaObject::invokeMethod(
      window ? window : qApp, [command, chosen = std::make_shared<ChosenCommand>()] { command(); },
      Qt::QueuedConnection);
}

namespace {

// Runs `command` for the window in front of `bar`. Chosen by the user, it waits
// until the menus have closed and their event handling has ended: a box that
// the commit or the command shows then never runs inside a menu's or the bar's
// event handling, which does not survive it. Triggered by the program, it runs
// at once. A window that goes before the command runs takes the command along.
void Choose(QMenuBar* bar, const std::function<void(QWidget* front)>& command) {
  QWidget* front = FrontWindowOf(bar);
  if (menuEventDepth == 0) {
    command(front);
    return;
  }
  RunWhenChosenHandlingEnds(front, [command, front] { command(front); });
}

void Route(QMenuBar* bar, QAction* item) {
  const QVariant index = item->property("Index");
  const std::string name = item->objectName().toStdString();
  Choose(bar, [name, index = index.isValid() ? index.toInt() : kNoIndex](QWidget* front) {
    MenuRouter::Instance().Dispatch(front, name, index);
  });
}

const MenuRow* RowOf(const QAction* item) {
  const QByteArray name = item->objectName().toLatin1();
  for (const MenuRow& row : kMenuTable) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Whether a chosen item would be taken: by a handler of the window in front or
// of the application, by the focused field for the Edit items; a submenu when
// one of its items would be. Quit always is.
bool IsTaken(QMenuBar* bar, QAction* item) {
  const MenuRow* row = RowOf(item);
  if (!row) return true;
  switch (row->kind) {
    case ItemKind::Quit:
      return true;
    case ItemKind::Separator:
    case ItemKind::Menu:
      return item->isEnabled();
    case ItemKind::Edit:
      return CanEditFocusedField(row->name);
    case ItemKind::Submenu:
      if (item->menu()) {
        for (QAction* sub : item->menu()->actions()) {
          if (!sub->isSeparator() && IsTaken(bar, sub)) return true;
        }
      }
      [[fallthrough]];
    case ItemKind::About:
    case ItemKind::Item:
      return MenuRouter::Instance().Takes(FrontWindowOf(bar), row->name);
  }
  return true;
}

// Items no one would take are shown disabled while the menu is open; decided
// each time it opens, for the window then in front.
void EnableItems(QMenuBar* bar, QMenu* menu) {
  for (QAction* item : menu->actions()) {
    if (!item->isSeparator()) item->setEnabled(IsTaken(bar, item));
  }
}

QAction* AddAction(QMenu* parent, const char* text) {
  QAction* item = new Item(QString::fromUtf8(text), parent);
  parent->addAction(item);
  return item;
}

QAction* AddItem(QMenuBar* bar, QMenu* parent, const MenuRow& row, MenuBarKind kind) {
  QAction* item = nullptr;
  switch (row.kind) {
    case ItemKind::Separator:
      item = parent->addSeparator();  // a line, never a "-" label
      break;
    case ItemKind::Quit:
      item = AddAction(parent, row.text);
      item->setMenuRole(QAction::QuitRole);
      // What the user typed is committed first, as for every command.
      QObject::connect(item, &QAction::triggered, item, [bar] {
        Choose(bar, [](QWidget* front) { RunCommand(front, [] { Guarded(QuitCommand); }); });
      });
      break;
    case ItemKind::Edit: {
      // The field keeps its text as it stands: nothing is committed.
      item = AddAction(parent, row.text);
      item->setMenuRole(QAction::NoRole);
      const std::string name = row.name;
      QObject::connect(item, &QAction::triggered, item,
                       [name] { Guarded([&] { EditFocusedField(name); }); });
      break;
    }
    case ItemKind::About:
    case ItemKind::Item:
      item = AddAction(parent, row.text);
      item->setMenuRole(row.kind == ItemKind::About ? QAction::AboutRole : QAction::NoRole);
      QObject::connect(item, &QAction::triggered, item, [bar, item] { Route(bar, item); });
      break;
    case ItemKind::Menu:
    case ItemKind::Submenu:
      break;  // made by the caller
  }
  item->setObjectName(row.name);
  if (*row.shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
  if (row.indexedInApp && kind == kAppBar) item->setProperty("Index", 1);
  return item;
}

}  // namespace

QMenuBar* CreateMenuBar(MenuBarKind kind, QWidget* parent) {
  QMenuBar* bar = new Bar(parent);
  bar->setObjectName(kind == kBrachyBar ? "BrachyMenuBar" : "AppMenuBar");
  std::map<std::string, QMenu*> menus;
  for (const MenuRow& row : kMenuTable) {
    if (!(row.bars & kind)) continue;
    if (row.kind == ItemKind::Menu || row.kind == ItemKind::Submenu) {
      QMenu* menu;
      if (row.kind == ItemKind::Menu) {
        menu = new Menu(QString::fromUtf8(row.text), bar);
        bar->addMenu(menu);
      } else {
        menu = new Menu(QString::fromUtf8(row.text), menus.at(row.parent));
        menus.at(row.parent)->addMenu(menu);
      }
      menu->setObjectName(QString::fromLatin1(row.name) + "Menu");
      menu->menuAction()->setObjectName(row.name);
      menu->menuAction()->setMenuRole(QAction::NoRole);
      // A submenu head may be chosen where the platform allows it.
      if (row.kind == ItemKind::Submenu) {
        QAction* head = menu->menuAction();
        QObject::connect(head, &QAction::triggered, head, [bar, head] { Route(bar, head); });
      }
      QObject::connect(menu, &QMenu::aboutToShow, menu,
                       [bar, menu] { Guarded([&] { EnableItems(bar, menu); }); });
      // Closed, the items take their shortcuts again: what they would do is
      // decided when they are chosen.
      QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* item : menu->actions()) item->setEnabled(true);
      });
      menus[row.name] = menu;
    } else {
      AddItem(bar, menus.at(row.parent), row, kind);
    }
  }
  return bar;
}

QMenuBar* CreateAppMenuBar(QWidget* window) {
  return CreateMenuBar(kAppBar, window);
}

namespace {

void RemoveSelection(QLineEdit* field) {
  if (field->hasSelectedText()) field->del();
}

template <class Area>
void RemoveSelection(Area* area) {
  area->textCursor().removeSelectedText();
}

// What the keyboard's edit keys do in a field: copying and selecting always,
// changing the text only where the user may type.
template <class Field>
bool EditField(Field* field, const std::string& itemName) {
  if (itemName == "EditCopy") {
    field->copy();
  } else if (itemName == "EditSelectAll") {
    field->selectAll();
  } else if (itemName == "EditUndo") {
    if (!field->isReadOnly()) field->undo();
  } else if (itemName == "EditCut") {
    if (!field->isReadOnly()) field->cut();
  } else if (itemName == "EditPaste") {
    if (!field->isReadOnly()) field->paste();
  } else if (itemName == "EditClear") {
    if (!field->isReadOnly()) RemoveSelection(field);
  } else {
    return false;
  }
  return true;
}

// The field the Edit items act on: the focused one, or a date picker's text.
QWidget* FocusedField() {
  QWidget* focused = QApplication::focusWidget();
  if (IsMenu(focused)) focused = ControlEvents::Instance().KeysLentToMenus();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(focused)) {
    focused = spin->findChild<QLineEdit*>();
  }
  return focused;
}

template <class Field>
bool CanEdit(const Field* field, const std::string& itemName) {
  if (itemName == "EditCopy" || itemName == "EditSelectAll") return true;
  return !field->isReadOnly();
}

// `use` on the focused field, whichever kind of text field it is; false without one.
template <class Use>
bool OnFocusedField(Use use) {
  QWidget* focused = FocusedField();
  if (auto* field = qobject_cast<QLineEdit*>(focused)) return use(field);
  if (auto* area = qobject_cast<QPlainTextEdit*>(focused)) return use(area);
  if (auto* area = qobject_cast<QTextEdit*>(focused)) return use(area);
  return false;
}

}  // namespace

bool EditFocusedField(const std::string& itemName) {
  return OnFocusedField([&](auto* field) { return EditField(field, itemName); });
}

bool CanEditFocusedField(const std::string& itemName) {
  return OnFocusedField([&](auto* field) { return CanEdit(field, itemName); });
}

ChosenCommands& ChosenCommands::Instance() {
  static ChosenCommands commands;
  return commands;
}

void QuitCommand() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

}  // namespace tesqa::gui

QMenuBar* BrachyMenuBar() {
  // The window that takes the bar owns it; a later main window gets a new one.
  static QPointer<QMenuBar> bar;
  if (!bar) bar = tesqa::gui::CreateMenuBar(tesqa::gui::kBrachyBar);
  return bar;
}

QMenuBar* AppMenuBar() {
  static QPointer<QMenuBar> bar;
  if (!bar) bar = tesqa::gui::CreateMenuBar(tesqa::gui::kAppBar);
  return bar;
}
