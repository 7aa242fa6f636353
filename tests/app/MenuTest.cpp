#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTest>
#include <QWindow>

#include "app/BrachyAboutWndw.h"
#include "app/BrachyHelpWndw.h"
#include "app/MenuBars.h"
#include "app/ShellFixture.h"
#include "mainwindow/Controls.h"
#include "mainwindow/MenuRouter.h"
#include "printing/Printing.h"
#include "support/BoxFeedback.h"

namespace tesqa::testing {
namespace {

using tesqa::gui::MenuRouter;

struct Shown {
  std::string name;
  std::string text;
  std::string shortcut;
  int index;  // kNoIndex when none
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.name << " \"" << s.text << "\" " << s.shortcut << " " << s.index;
}

// The items of a menu as shown, depth first.
void Collect(QMenu* menu, std::vector<Shown>& out) {
  for (QAction* a : menu->actions()) {
    const QVariant index = a->property("Index");
    out.push_back({a->objectName().toStdString(), a->text().toStdString(),
                   a->shortcut().toString(QKeySequence::PortableText).toStdString(),
                   index.isValid() ? index.toInt() : kNoIndex});
    if (a->menu()) Collect(a->menu(), out);
  }
}

std::vector<Shown> ShownItems(QMenuBar* bar) {
  std::vector<Shown> out;
  for (QAction* a : bar->actions()) {
    out.push_back({a->objectName().toStdString(), a->text().toStdString(), "", kNoIndex});
    Collect(a->menu(), out);
  }
  return out;
}

const std::vector<Shown> kEditMenu = {
    {"EditMenu", "&Edit", "", kNoIndex},
    {"EditUndo", "&Undo", "Ctrl+Z", kNoIndex},
    {"UntitledMenu1", "", "", kNoIndex},
    {"EditCut", "Cu&t", "Ctrl+X", kNoIndex},
    {"EditCopy", "&Copy", "Ctrl+C", kNoIndex},
    {"EditPaste", "&Paste", "Ctrl+V", kNoIndex},
    {"EditClear", "Clear", "", kNoIndex},
    {"UntitledMenu0", "", "", kNoIndex},
    {"EditSelectAll", "Select &All", "Ctrl+A", kNoIndex},
};

std::vector<Shown> WithEdit(std::vector<Shown> file) {
  file.insert(file.end(), kEditMenu.begin(), kEditMenu.end());
  return file;
}

TEST_F(ShellTest, TheMainWindowsMenuBarHoldsEveryItemInOrder) {
  BrachyWndw& w = OpenWindow();
  auto* bar = qobject_cast<QMenuBar*>(w.menuWidget());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(ShownItems(bar), WithEdit({
                                 {"FileMenu", "&File", "", kNoIndex},
                                 {"FileNew", "New", "", kNoIndex},
                                 {"UntitledItem", "", "", kNoIndex},
                                 {"FileOpen", "Open...", "", kNoIndex},
                                 {"FileSavePhysics", "Save Physics", "", kNoIndex},
                                 {"FileSaveAsBinary", "As Binary File...", "", kNoIndex},
                                 {"FileSaveAsXML", "As .xml File...", "", kNoIndex},
                                 {"SaveFileAsPrefs", "As Preferences", "", kNoIndex},
                                 {"UntitledItem", "", "", kNoIndex},
                                 {"FilePageSetup", "Page Setup...", "", kNoIndex},
                                 {"FilePrint", "Print...", "", kNoIndex},
                                 {"FileAbout", "About TesQA...", "", kNoIndex},
                                 {"FileQuit", "&Quit", "", kNoIndex},
                             }));
  EXPECT_EQ(w.FileAbout()->menuRole(), QAction::AboutRole);
  EXPECT_EQ(w.FileQuit()->menuRole(), QAction::QuitRole);
  EXPECT_EQ(w.SaveFileAsPrefs()->menuRole(), QAction::NoRole);
  // Real separators: a line, with no label on it.
  for (QAction* a : bar->findChildren<QAction*>()) {
    if (a->objectName().startsWith("Untitled")) {
      EXPECT_TRUE(a->isSeparator()) << a->objectName().toStdString();
    }
    EXPECT_NE(a->text(), "-") << a->objectName().toStdString();
  }
}

TEST_F(ShellTest, TheApplicationsMenuBarLacksPrintingAndIndexesTheSaveItems) {
  EXPECT_EQ(ShownItems(AppMenuBar()), WithEdit({
                                          {"FileMenu", "&File", "", kNoIndex},
                                          {"FileNew", "New", "", kNoIndex},
                                          {"FileOpen", "Open...", "", kNoIndex},
                                          {"FileSavePhysics", "Save Physics", "", kNoIndex},
                                          {"FileSaveAsBinary", "As Binary File...", "", 1},
                                          {"FileSaveAsXML", "As .xml File...", "", 1},
                                          {"SaveFileAsPrefs", "As Preferences", "", kNoIndex},
                                          {"FileAbout", "About TesQA...", "", kNoIndex},
                                          {"FileQuit", "&Quit", "", kNoIndex},
                                      }));
  EXPECT_EQ(AppMenuBar(), AppMenuBar());
}

TEST_F(ShellTest, TheMainWindowHandlesItsEightCommands) {
  BrachyWndw& w = OpenWindow();
  auto& router = MenuRouter::Instance();
  for (const char* name : {"FileNew", "FilePrint", "FilePageSetup", "FileOpen", "SaveFileAsPrefs",
                           "FileSaveAsBinary", "FileSaveAsXML", "FileSavePhysics"}) {
    EXPECT_TRUE(router.HasWindowHandler(&w, name)) << name;
  }
  for (const char* name : {"FileAbout", "FileQuit", "EditUndo", "EditCopy", "FileMenu"}) {
    EXPECT_FALSE(router.HasWindowHandler(&w, name)) << name;
  }
  EXPECT_TRUE(router.Dispatch(&w, "FilePrint", kNoIndex));
  EXPECT_TRUE(router.Dispatch(&w, "FilePageSetup", kNoIndex));
  EXPECT_TRUE(router.Dispatch(&w, "FileSavePhysics", kNoIndex));
  EXPECT_TRUE(feedback.messages.empty());
}

void CloseAboutWindow() {
  if (BrachyAboutWndw* about = BrachyAboutWndw::Existing()) about->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ShellTest, AboutShowsTheAboutWindowFromAnyWindow) {
  BrachyWndw& w = OpenWindow();
  EXPECT_FALSE(MenuRouter::Instance().Dispatch(&w, "FileAbout", kNoIndex));  // not "handled"
  ASSERT_NE(BrachyAboutWndw::Existing(), nullptr);
  EXPECT_TRUE(BrachyAboutWndw::Existing()->isVisible());
  CloseAboutWindow();

  QWidget other;
  QMenuBar* bar = tesqa::gui::CreateAppMenuBar(&other);
  bar->findChild<QAction*>("FileAbout")->trigger();
  ASSERT_NE(BrachyAboutWndw::Existing(), nullptr);
  EXPECT_TRUE(BrachyAboutWndw::Existing()->isVisible());
  CloseAboutWindow();
}

TEST_F(ShellTest, NewGoesToTheWindowInFrontAndOtherwiseToTheApplication) {
  BrachyWndw& w = OpenWindow();
  int appNews = 0;
  MenuRouter::Instance().AddAppHandler("FileNew", [&](int) {
    ++appNews;
    return true;
  });
  Module1::gPlaque.patientName = "Roe, Jane";
  w.FileNew()->trigger();
  EXPECT_EQ(Module1::gPlaque.patientName, "");
  EXPECT_EQ(appNews, 0);  // the window's handler ended the dispatch

  // From a window without handlers of its own (the About, help, 3D windows).
  QWidget other;
  QMenuBar* bar = tesqa::gui::CreateAppMenuBar(&other);
  bar->findChild<QAction*>("FileNew")->trigger();
  EXPECT_EQ(appNews, 1);
  bar->findChild<QAction*>("FileOpen")->trigger();  // no handler there: nothing happens
  TheApp().ApplicationAddMenuHandlers();
}

// The items of `menu` as the user sees them once it opens: name -> enabled.
std::map<std::string, bool> EnabledWhenOpened(QMenuBar* bar, const char* menuName) {
  auto* menu = bar->findChild<QMenu*>(menuName);
  std::map<std::string, bool> shown;
  if (!menu) return shown;
  menu->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  Settle();
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) shown[a->objectName().toStdString()] = a->isEnabled();
  }
  menu->hide();
  Settle();
  return shown;
}

TEST_F(ShellTest, ItemsNoHandlerTakesAreShownDisabledInTheAboutAndHelpWindows) {
  OpenWindow();
  Module1::gPlaque.patientName = "Roe, Jane";
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw* about = BrachyAboutWndw::Existing();
  ASSERT_NE(about, nullptr);
  QMenuBar* bar = about->menuBar();
  const std::map<std::string, bool> file = EnabledWhenOpened(bar, "FileMenuMenu");
  EXPECT_EQ(file, (std::map<std::string, bool>{{"FileNew", true},
                                               {"FileOpen", false},
                                               {"FileSavePhysics", false},
                                               {"FileAbout", true},
                                               {"FileQuit", true}}));
  EXPECT_EQ(
      EnabledWhenOpened(bar, "FileSavePhysicsMenu"),
      (std::map<std::string, bool>{
          {"FileSaveAsBinary", false}, {"FileSaveAsXML", false}, {"SaveFileAsPrefs", false}}));
  // No text field in the About window: no Edit item does anything.
  for (const auto& [name, enabled] : EnabledWhenOpened(bar, "EditMenuMenu")) {
    EXPECT_FALSE(enabled) << name;
  }
  // New still works from there.
  bar->findChild<QAction*>("FileNew")->trigger();
  EXPECT_EQ(Module1::gPlaque.patientName, "");
  CloseAboutWindow();

  // The help text can be copied and selected, not changed.
  BrachyHelpWndw& help = BrachyHelpWndw::Instance();
  help.Show();
  ASSERT_TRUE(FocusOn(help.HelpField()));
  const std::map<std::string, bool> edit = EnabledWhenOpened(help.menuBar(), "EditMenuMenu");
  EXPECT_EQ(edit, (std::map<std::string, bool>{{"EditUndo", false},
                                               {"EditCut", false},
                                               {"EditCopy", true},
                                               {"EditPaste", false},
                                               {"EditClear", false},
                                               {"EditSelectAll", true}}));
  EXPECT_FALSE(EnabledWhenOpened(help.menuBar(), "FileMenuMenu").at("FileOpen"));
  help.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ShellTest, TheMainWindowsItemsAreEnabledWhereItsHandlersTakeThem) {
  BrachyWndw& w = OpenWindow();
  QMenuBar* bar = qobject_cast<QMenuBar*>(w.menuWidget());
  ASSERT_NE(bar, nullptr);
  for (const auto& [name, enabled] : EnabledWhenOpened(bar, "FileMenuMenu")) {
    EXPECT_TRUE(enabled) << name;
  }
  for (const auto& [name, enabled] : EnabledWhenOpened(bar, "FileSavePhysicsMenu")) {
    EXPECT_TRUE(enabled) << name;
  }
  ASSERT_TRUE(FocusOn(w.PassTolerance()));
  for (const auto& [name, enabled] : EnabledWhenOpened(bar, "EditMenuMenu")) {
    EXPECT_TRUE(enabled) << name;
  }
}

// A menu of the bar as the user opens it: a click on its title ("FileMenu", "EditMenu").
QMenu* ClickMenu(QMenuBar* bar, const QString& title) {
  auto* menu = bar->findChild<QMenu*>(title + "Menu");
  if (!menu) return nullptr;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  return WaitUntil([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

QMenu* ClickEditMenu(QMenuBar* bar) {
  return ClickMenu(bar, "EditMenu");
}

// Its items as shown: name -> enabled.
std::map<std::string, bool> Enabled(QMenu* menu) {
  std::map<std::string, bool> shown;
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) shown[a->objectName().toStdString()] = a->isEnabled();
  }
  return shown;
}

// Types `text` over what `field` shows, as the user would, without committing it.
bool TypeWithoutCommitting(QLineEdit* field, const char* text) {
  if (!FocusOn(field)) return false;
  field->selectAll();
  QTest::keyClicks(field, text);
  return true;
}

// Chooses an item of the open menu with the mouse.
void ClickItem(QMenu* menu, const char* name) {
  QAction* item = menu->findChild<QAction*>(name);
  ASSERT_NE(item, nullptr) << name;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  WaitUntil([menu] { return !menu->isVisible(); });
  Settle();
}

TEST_F(ShellTest, TheEditMenuOpenedWithTheMouseOffersWhatTheFocusedFieldCanDo) {
  BrachyWndw& w = OpenWindow();
  ASSERT_TRUE(ShowExposed(&w));
  QMenuBar* bar = qobject_cast<QMenuBar*>(w.menuWidget());
  ASSERT_NE(bar, nullptr);

  // Where the user may type, every item; the menu leaves the focus in the field
  // and commits nothing.
  QLineEdit* tolerance = w.PassTolerance();
  ASSERT_TRUE(TypeWithoutCommitting(tolerance, "25"));
  QMenu* menu = ClickEditMenu(bar);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Enabled(menu), (std::map<std::string, bool>{{"EditUndo", true},
                                                        {"EditCut", true},
                                                        {"EditCopy", true},
                                                        {"EditPaste", true},
                                                        {"EditClear", true},
                                                        {"EditSelectAll", true}}));
  ClickItem(menu, "EditSelectAll");
  EXPECT_EQ(QApplication::focusWidget(), tolerance);
  EXPECT_EQ(tolerance->selectedText(), "25");
  ASSERT_NE(menu = ClickEditMenu(bar), nullptr);
  ClickItem(menu, "EditCopy");
  EXPECT_EQ(QApplication::clipboard()->text(), "25");
  EXPECT_TRUE(feedback.messages.empty()) << "nothing was committed";

  // The five shortcuts with the menu closed.
  QTest::keyClick(tolerance, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(tolerance->text(), "");
  QTest::keyClick(tolerance, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(tolerance->text(), "25");
  QApplication::clipboard()->setText("7");
  QTest::keyClick(tolerance, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(tolerance, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(tolerance->text(), "7");
  QTest::keyClick(tolerance, Qt::Key_A, Qt::ControlModifier);
  QApplication::clipboard()->clear();
  QTest::keyClick(tolerance, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "7");

  // In a field the program writes, copying and selecting only.
  const std::map<std::string, bool> readOnly = {{"EditUndo", false},  {"EditCut", false},
                                                {"EditCopy", true},   {"EditPaste", false},
                                                {"EditClear", false}, {"EditSelectAll", true}};
  QLineEdit* shown = w.QADoseField();
  ASSERT_TRUE(FocusOn(shown));
  ASSERT_NE(menu = ClickEditMenu(bar), nullptr);
  EXPECT_EQ(Enabled(menu), readOnly);
  ClickItem(menu, "EditSelectAll");
  EXPECT_EQ(QApplication::focusWidget(), shown);
  EXPECT_EQ(shown->selectedText(), shown->text());

  // The keyboard's roads to the menu offer the same: Alt+E, and Alt, then the arrows.
  QTest::keyClick(shown, Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
  EXPECT_EQ(Enabled(menu), readOnly);
  QTest::keyClick(menu, Qt::Key_Escape);  // the menu closes; the bar keeps the keys
  QTest::keyClick(bar, Qt::Key_Escape);   // and gives them back
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), shown);
  QTest::keyClick(shown, Qt::Key_Alt);
  QTest::keyClick(bar, Qt::Key_Right);
  QTest::keyClick(bar, Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
  EXPECT_EQ(Enabled(menu), readOnly);
  shown->deselect();
  QTest::keyClick(menu, Qt::Key_A);  // "Select &All"
  Settle();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), shown);
  EXPECT_EQ(shown->selectedText(), shown->text());
}

TEST_F(ShellTest, AltTakesTheKeysToTheMenuBarWithoutCommittingTheField) {
  BrachyWndw& w = OpenWindow();
  ASSERT_TRUE(ShowExposed(&w));
  QMenuBar* bar = qobject_cast<QMenuBar*>(w.menuWidget());
  ASSERT_NE(bar, nullptr);
  QLineEdit* tolerance = w.PassTolerance();
  ASSERT_TRUE(TypeWithoutCommitting(tolerance, "25"));

  // Alt, then the arrows to the Edit menu: the typed text waits, as with the mouse.
  QTest::keyClick(tolerance, Qt::Key_Alt);
  QTest::keyClick(bar, Qt::Key_Right);
  QTest::keyClick(bar, Qt::Key_Down);
  QMenu* menu = bar->findChild<QMenu*>("EditMenuMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }));
  EXPECT_TRUE(menu->findChild<QAction*>("EditPaste")->isEnabled());
  QTest::keyClick(menu, Qt::Key_Escape);
  QTest::keyClick(bar, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), tolerance);
  EXPECT_EQ(tolerance->text(), "25");
  EXPECT_TRUE(feedback.messages.empty()) << "nothing was committed";
  EXPECT_EQ(Module1::gPassTolerance, 10.0);

  // Return then commits it, once.
  QTest::keyClick(tolerance, Qt::Key_Return);
  Settle();
  EXPECT_EQ(feedback.messages.size(), 1u);

  // A click elsewhere while the bar holds the keys leaves the field: it commits.
  ASSERT_TRUE(TypeWithoutCommitting(tolerance, "12"));
  QTest::keyClick(tolerance, Qt::Key_Alt);
  ASSERT_EQ(QApplication::focusWidget(), bar);
  QTest::mouseClick(w.CalcPointX(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Module1::gPassTolerance, 12.0);
}

TEST_F(ShellTest, QuitClosesTheMainWindow) {
  BrachyWndw& w = OpenWindow();
  w.FileQuit()->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(BrachyWndw::Existing(), nullptr);
}

TEST_F(ShellTest, TheEditItemsActOnTheFocusedField) {
  BrachyWndw& w = OpenWindow();
  QLineEdit* field = w.PassTolerance();
  ASSERT_TRUE(FocusOn(field));
  field->setText("12.5");
  w.EditSelectAll()->trigger();
  EXPECT_EQ(field->selectedText(), "12.5");
  w.EditCopy()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "12.5");
  w.EditClear()->trigger();
  EXPECT_EQ(field->text(), "");
  w.EditUndo()->trigger();
  EXPECT_EQ(field->text(), "12.5");
  field->setSelection(0, 2);
  w.EditCut()->trigger();
  EXPECT_EQ(field->text(), ".5");
  EXPECT_EQ(QApplication::clipboard()->text(), "12");
  field->setCursorPosition(2);
  w.EditPaste()->trigger();
  EXPECT_EQ(field->text(), ".512");

  // A read-only field can be copied from but not changed.
  // (Leaving the tolerance commits what was pasted into it and refreshes the panel.)
  QLineEdit* shown = w.QADoseField();
  ASSERT_TRUE(FocusOn(shown));
  shown->setText("1.234");
  w.EditSelectAll()->trigger();
  w.EditCut()->trigger();
  w.EditPaste()->trigger();
  w.EditClear()->trigger();
  EXPECT_EQ(shown->text(), "1.234");
  w.EditCopy()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "1.234");
}

// --- A command acts on what was typed ------------------------------------------------------

// Chooses an item with the mouse: a click on the menu's title in the bar, then on
// each submenu head on the way ("FileSavePhysics"), then on the item.
void ChooseWithMouse(QMenuBar* bar, const std::vector<const char*>& path) {
  ASSERT_GE(path.size(), 2u);
  QMenu* menu = ClickMenu(bar, path.front());
  ASSERT_NE(menu, nullptr) << path.front();
  for (size_t i = 1; i + 1 < path.size(); ++i) {
    QAction* head = menu->findChild<QAction*>(path[i]);
    ASSERT_NE(head, nullptr) << path[i];
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(head).center());
    menu = head->menu();
    ASSERT_NE(menu, nullptr) << path[i];
    ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); })) << path[i];
  }
  ClickItem(menu, path.back());
}

// Clicks a cell of `list` and types `text` over it in the editor that opens,
// without committing it.
bool TypeInCell(QAbstractItemView* list, int row, int column, const char* text) {
  if (!FocusOn(list)) return false;
  const QRect cell = list->visualRect(list->model()->index(row, column));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  Settle();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!editor || !list->isAncestorOf(editor)) return false;
  editor->selectAll();
  QTest::keyClicks(editor, text);
  return editor->text() == text;
}

// The print dialog of the tests for the lifetime of this object: it prints on
// `page` and records what `read` gives while it is open.
class PrintDialogSeam {
 public:
  explicit PrintDialogSeam(std::function<double()> read) {
    previous_ = tesqa::gui::SetPrintDialog([this, read](QPrinter&, QWidget*) -> QPaintDevice* {
      atPrint.push_back(read());
      page = QImage(595, 842, QImage::Format_RGB32);
      page.fill(Qt::magenta);
      return &page;
    });
  }
  ~PrintDialogSeam() { tesqa::gui::SetPrintDialog(previous_); }
  PrintDialogSeam(const PrintDialogSeam&) = delete;
  PrintDialogSeam& operator=(const PrintDialogSeam&) = delete;

  std::vector<double> atPrint;
  QImage page;

 private:
  tesqa::gui::PrintDialog previous_;
};

// A field or cell the user types into, what the typed text commits, and where
// it is kept.
struct TypedEdit {
  const char* name;
  int tab;
  std::function<bool(BrachyWndw&)> type;  // types without committing
  std::function<double()> stored;
  double typed;
  bool inPreferences;
};

const std::vector<TypedEdit>& TypedEdits() {
  static const std::vector<TypedEdit> edits = {
      {"a g(r) cell", 1, [](BrachyWndw& w) { return TypeInCell(w.PhysicsList(), 3, 1, "0.5"); },
       [] { return Module1::gPhysics.gr_line.dataPts.at(3).y; }, 0.5, true},
      {"the half-life", 1,
       [](BrachyWndw& w) { return TypeWithoutCommitting(w.PhysicsHalfLifeField(), "30"); },
       [] { return Module1::gPhysics.halfLife; }, 30.0, true},
      {"the check point's X", 0,
       [](BrachyWndw& w) { return TypeWithoutCommitting(w.CalcPointX(), "3"); },
       [] { return Module1::gCalcPoint.x; }, 3.0, false},
      {"the tolerance", 0,
       [](BrachyWndw& w) { return TypeWithoutCommitting(w.PassTolerance(), "12"); },
       [] { return Module1::gPassTolerance; }, 12.0, true},
  };
  return edits;
}

class TypedThenChosen : public ShellTest {
 protected:
  // The main window on screen with the demo case, on `tab`, as at a first launch.
  BrachyWndw& OpenDemo(int tab) {
    CloseMainWindow();
    RemovePreferences();
    Module1::InitGlobals();
    BrachyWndw& w = OpenWindow();
    EXPECT_TRUE(ShowExposed(&w));
    w.OpenFile(SampleFile("I125-6711.vphys6"));
    w.OpenFile(SampleFile("Demo-COMS16.vqa6"));
    ClickTab(w, tab);
    feedback.messages.clear();
    return w;
  }
  static QMenuBar* Bar(BrachyWndw& w) { return qobject_cast<QMenuBar*>(w.menuWidget()); }

  // What the preferences file holds, read as the next launch reads it.
  static double StoredInPreferences(const TypedEdit& edit) {
    Module1::InitGlobals();
    EXPECT_EQ(tesqa::ReadPreferences(tesqa::gui::PreferencesFolder()),
              tesqa::PreferencesRead::Loaded);
    return edit.stored();
  }
};

// Each command, chosen with the mouse, after each kind of typing: the page, the
// preferences written and those read back after Quit hold what was typed.
TEST_F(TypedThenChosen, TheCommandActsOnTheTypedValue) {
  enum class Command { Print, SaveAsPreferences, Quit };
  for (Command command : {Command::Print, Command::SaveAsPreferences, Command::Quit}) {
    for (const TypedEdit& edit : TypedEdits()) {
      SCOPED_TRACE(std::string(edit.name) + ", command " + std::to_string(int(command)));
      BrachyWndw& w = OpenDemo(edit.tab);
      ASSERT_TRUE(edit.type(w));
      ASSERT_NE(edit.stored(), edit.typed);
      PrintDialogSeam dialog(edit.stored);
      switch (command) {
        case Command::Print: {
          ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(Bar(w), {"FileMenu", "FilePrint"}));
          EXPECT_EQ(dialog.atPrint, std::vector<double>{edit.typed});
          const QImage printed = dialog.page;
          // The same page as once the window has settled on the typed value.
          Settle();
          ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(Bar(w), {"FileMenu", "FilePrint"}));
          EXPECT_TRUE(printed == dialog.page) << "the page does not show what was typed";
          break;
        }
        case Command::SaveAsPreferences:
          ASSERT_NO_FATAL_FAILURE(
              ChooseWithMouse(Bar(w), {"FileMenu", "FileSavePhysics", "SaveFileAsPrefs"}));
          EXPECT_EQ(feedback.messages, std::vector<std::string>{"Preferences saved."});
          feedback.messages.clear();
          break;
        case Command::Quit:
          ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(Bar(w), {"FileMenu", "FileQuit"}));
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          EXPECT_EQ(BrachyWndw::Existing(), nullptr);
          break;
      }
      EXPECT_EQ(edit.stored(), edit.typed);
      EXPECT_TRUE(feedback.messages.empty());
      if (command != Command::Print && edit.inPreferences) {
        EXPECT_EQ(StoredInPreferences(edit), edit.typed);
      }
      CloseMainWindow();
    }
  }
}

// The window closed by the window manager, active or behind another program's
// window, and the program ended by the desktop (its session ending): all close
// the main window, which commits first.
TEST_F(TypedThenChosen, ClosingOrEndingFromOutsideKeepsTheTypedValue) {
  enum class Road { CloseActive, CloseInactive, DesktopQuits };
  for (Road road : {Road::CloseActive, Road::CloseInactive, Road::DesktopQuits}) {
    SCOPED_TRACE(static_cast<int>(road));
    BrachyWndw& w = OpenDemo(0);
    ASSERT_TRUE(TypeWithoutCommitting(w.PassTolerance(), "12"));
    if (road == Road::CloseInactive) {
      QApplication::setActiveWindow(nullptr);  // another program's window in front
      Settle();
      ASSERT_EQ(QApplication::focusWidget(), nullptr);
      ASSERT_EQ(w.PassTolerance()->text(), "12");
      ASSERT_EQ(Module1::gPassTolerance, 10.0) << "nothing was committed yet";
    }
    if (road == Road::DesktopQuits) {
      QEvent quit(QEvent::Quit);
      QApplication::sendEvent(qApp, &quit);
    } else {
      QCloseEvent close;  // as the window manager's close request arrives
      QApplication::sendEvent(w.windowHandle(), &close);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BrachyWndw::Existing(), nullptr);
    EXPECT_EQ(StoredInPreferences(TypedEdits()[3]), 12.0);
  }
}

TEST_F(TypedThenChosen, TheKeyboardsRoadsCommitFirst) {
  BrachyWndw& w = OpenDemo(0);
  QLineEdit* tolerance = w.PassTolerance();
  PrintDialogSeam dialog([] { return Module1::gPassTolerance; });

  // Alt+F, the arrows to "Print...", Return.
  ASSERT_TRUE(TypeWithoutCommitting(tolerance, "12"));
  QTest::keyClick(tolerance, Qt::Key_F, Qt::AltModifier);
  QMenu* file = Bar(w)->findChild<QMenu*>("FileMenuMenu");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(WaitUntil([file] { return file->isVisible(); }));
  for (int i = 0; i < 10 && file->activeAction() != w.FilePrint(); ++i) {
    QTest::keyClick(file, Qt::Key_Down);
  }
  ASSERT_EQ(file->activeAction(), w.FilePrint());
  QTest::keyClick(file, Qt::Key_Return);
  Settle();
  EXPECT_EQ(dialog.atPrint, std::vector<double>{12.0});

  // A shortcut the command was given.
  w.FilePrint()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  ASSERT_TRUE(TypeWithoutCommitting(tolerance, "13"));
  QTest::keyClick(tolerance, Qt::Key_P, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(dialog.atPrint, (std::vector<double>{12.0, 13.0}));

  // A value the commit refuses is reported once, and the command runs on what
  // the commit left.
  ASSERT_TRUE(TypeWithoutCommitting(tolerance, "25"));
  QTest::keyClick(tolerance, Qt::Key_P, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(dialog.atPrint, (std::vector<double>{12.0, 13.0, 10.0}));
  EXPECT_EQ(feedback.messages, std::vector<std::string>{
                                   "QA tolerance is expressed as a percentage between 1 and 20%"});
}

// --- The menus by the window system's roads, with real boxes ------------------------------

// A key as the window system delivers it to the window in front: through the
// shortcut map, to the open menu while there is one.
void Key(BrachyWndw& w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(w.windowHandle(), key, modifiers);
  Settle();
}

// Types `text` (digits and points) through the window.
void TypeKeys(BrachyWndw& w, const char* text) {
  for (const char* c = text; *c; ++c) {
    Key(w, *c == '.' ? Qt::Key_Period : static_cast<Qt::Key>(Qt::Key_0 + (*c - '0')));
  }
}

// A click as the window system delivers it, at the middle of `control`.
void ClickThroughWindow(BrachyWndw& w, QWidget* control, QPoint at = {-1, -1}) {
  if (at == QPoint(-1, -1)) at = control->rect().center();
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, control->mapTo(&w, at));
  Settle();
}

// Opens the File menu by one of the user's roads; true when it shows.
enum class MenuRoad { AltF, AltThenDown, Click };

bool OpenFileMenu(BrachyWndw& w, MenuRoad road) {
  QMenuBar* bar = qobject_cast<QMenuBar*>(w.menuWidget());
  QMenu* file = bar->findChild<QMenu*>("FileMenuMenu");
  switch (road) {
    case MenuRoad::AltF:
      Key(w, Qt::Key_F, Qt::AltModifier);
      break;
    case MenuRoad::AltThenDown:
      Key(w, Qt::Key_Alt);
      Key(w, Qt::Key_Down);
      break;
    case MenuRoad::Click:
      ClickThroughWindow(w, bar, bar->actionGeometry(file->menuAction()).center());
      break;
  }
  return WaitUntil([file] { return file->isVisible(); });
}

// With the File menu open, the arrows to `item`, then Return.
void ChooseWithKeys(BrachyWndw& w, QAction* item) {
  QMenu* file = qobject_cast<QMenuBar*>(w.menuWidget())->findChild<QMenu*>("FileMenuMenu");
  for (int i = 0; i < 12 && file->activeAction() != item; ++i) Key(w, Qt::Key_Down);
  ASSERT_EQ(file->activeAction(), item);
  Key(w, Qt::Key_Return);
  WaitUntil([file] { return !file->isVisible(); });
  Settle();
}

// Alt+F, the arrows to "Save Physics", Right, the arrows to "As Preferences",
// Return: each key through the window, `deliver` sending the last.
void ChooseAsPreferencesWithKeys(BrachyWndw& w,
                                 const std::function<void(Qt::Key)>& deliver = nullptr) {
  ASSERT_TRUE(OpenFileMenu(w, MenuRoad::AltF));
  QMenu* file = qobject_cast<QMenuBar*>(w.menuWidget())->findChild<QMenu*>("FileMenuMenu");
  for (int i = 0; i < 12 && file->activeAction() != w.FileSavePhysics(); ++i) {
    Key(w, Qt::Key_Down);
  }
  Key(w, Qt::Key_Right);
  QMenu* save = w.FileSavePhysics()->menu();
  ASSERT_TRUE(WaitUntil([save] { return save->isVisible(); }));
  for (int i = 0; i < 4 && save->activeAction() != w.SaveFileAsPrefs(); ++i) {
    Key(w, Qt::Key_Down);
  }
  ASSERT_EQ(save->activeAction(), w.SaveFileAsPrefs());
  if (deliver) {
    deliver(Qt::Key_Return);
  } else {
    Key(w, Qt::Key_Return);
  }
}

// The user back in the main window once another window of the program has gone:
// the window manager activates it.
void ComeBack(BrachyWndw& w) {
  if (!w.isActiveWindow()) QApplication::setActiveWindow(&w);
}

// File > Save Physics > As Preferences, chosen with the mouse or the keys; its
// box "Preferences saved." has come up and been closed.
enum class Road { Mouse, Keys };
void ChooseAsPreferences(BrachyWndw& w, Road road, const BoxFeedback& boxes) {
  if (road == Road::Mouse) {
    ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(qobject_cast<QMenuBar*>(w.menuWidget()),
                                            {"FileMenu", "FileSavePhysics", "SaveFileAsPrefs"}));
  } else {
    ASSERT_NO_FATAL_FAILURE(ChooseAsPreferencesWithKeys(w));
  }
  ASSERT_TRUE(WaitUntil([&] { return !boxes.messages.empty(); }));
  EXPECT_EQ(boxes.messages, std::vector<std::string>{"Preferences saved."});
}

// The user's steps that crashed the program: the keys to the File menu and back,
// a refused tolerance typed, the menu opened again. Opening and moving in the menu
// commit nothing; the command chosen then commits, shows the one box after the
// menu has closed, and runs on what the commit left; the menus go on working.
TEST_F(TypedThenChosen, OpeningAMenuCommitsNothingAndTheBoxComesAfterItClosed) {
  const std::string refused = "QA tolerance is expressed as a percentage between 1 and 20%";
  for (MenuRoad road : {MenuRoad::AltF, MenuRoad::AltThenDown, MenuRoad::Click}) {
    SCOPED_TRACE(static_cast<int>(road));
    BrachyWndw& w = OpenDemo(0);
    BoxFeedback boxes;
    PrintDialogSeam dialog([] { return Module1::gPassTolerance; });
    QMenu* file = Bar(w)->findChild<QMenu*>("FileMenuMenu");
    Key(w, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([file] { return file->isVisible(); }));
    Key(w, Qt::Key_Down);
    Key(w, Qt::Key_Escape);
    Key(w, Qt::Key_Escape);
    ASSERT_FALSE(file->isVisible());

    QLineEdit* tolerance = w.PassTolerance();
    ClickThroughWindow(w, tolerance);
    ASSERT_EQ(QApplication::focusWidget(), tolerance);
    tolerance->selectAll();
    TypeKeys(w, "50");
    ASSERT_EQ(tolerance->text(), "50");

    ASSERT_TRUE(OpenFileMenu(w, road));
    Key(w, Qt::Key_Down);
    Key(w, Qt::Key_Down);
    EXPECT_TRUE(file->isVisible());
    EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front();
    EXPECT_EQ(tolerance->text(), "50");
    EXPECT_EQ(Module1::gPassTolerance, 10.0);

    ASSERT_NO_FATAL_FAILURE(ChooseWithKeys(w, w.FilePrint()));
    EXPECT_EQ(boxes.messages, std::vector<std::string>{refused});
    EXPECT_EQ(dialog.atPrint, std::vector<double>{10.0});
    EXPECT_EQ(QApplication::focusWidget(), tolerance);

    // The menus still open and close.
    ASSERT_TRUE(OpenFileMenu(w, MenuRoad::AltF));
    Key(w, Qt::Key_Escape);
    Key(w, Qt::Key_Escape);
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(boxes.messages.size(), 1u);
  }
}

// A g(r) cell being edited: the menus opened by the keys leave it open with its
// typed text; the command chosen commits it first.
TEST_F(TypedThenChosen, OpeningAMenuLeavesACellBeingEdited) {
  for (MenuRoad road : {MenuRoad::AltF, MenuRoad::AltThenDown, MenuRoad::Click}) {
    SCOPED_TRACE(static_cast<int>(road));
    BrachyWndw& w = OpenDemo(1);
    BoxFeedback boxes;
    const TypedEdit& cell = TypedEdits()[0];
    ASSERT_TRUE(cell.type(w));
    QWidget* editor = QApplication::focusWidget();
    PrintDialogSeam dialog(cell.stored);

    ASSERT_TRUE(OpenFileMenu(w, road));
    Key(w, Qt::Key_Down);
    EXPECT_NE(cell.stored(), cell.typed);
    ASSERT_NO_FATAL_FAILURE(ChooseWithKeys(w, w.FilePrint()));
    EXPECT_EQ(dialog.atPrint, std::vector<double>{cell.typed});
    EXPECT_TRUE(boxes.messages.empty());
    // Back in the cell, or in its table when the refresh closed the editor.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == editor || w.PhysicsList()->isAncestorOf(focused) ||
                focused == w.PhysicsList())
        << focused->metaObject()->className();
  }
}

// After a command the user types on where they were: the focus is back in the
// field, whichever road chose the command and whatever box it showed.
TEST_F(TypedThenChosen, AfterTheCommandTheFocusIsBackInTheField) {
  for (Road road : {Road::Mouse, Road::Keys}) {
    SCOPED_TRACE(static_cast<int>(road));
    BrachyWndw& w = OpenDemo(0);
    BoxFeedback boxes;
    QLineEdit* tolerance = w.PassTolerance();
    ClickThroughWindow(w, tolerance);
    tolerance->selectAll();
    TypeKeys(w, "12");
    ASSERT_NO_FATAL_FAILURE(ChooseAsPreferences(w, road, boxes));
    EXPECT_EQ(Module1::gPassTolerance, 12.0);
    ComeBack(w);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == tolerance; }));
    QString typed = tolerance->text();
    if (tolerance->hasSelectedText()) {
      typed.replace(tolerance->selectionStart(), tolerance->selectedText().size(), "7");
    } else {
      typed.insert(tolerance->cursorPosition(), "7");
    }
    Key(w, Qt::Key_7);
    EXPECT_EQ(tolerance->text(), typed);
  }

  // A command that opens a window of its own leaves the user there.
  BrachyWndw& w = OpenDemo(0);
  ASSERT_TRUE(FocusOn(w.PassTolerance()));
  ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(Bar(w), {"FileMenu", "FileAbout"}));
  ASSERT_NE(BrachyAboutWndw::Existing(), nullptr);
  EXPECT_NE(QApplication::focusWidget(), w.PassTolerance());
  CloseAboutWindow();
}

// Boxes that note whether the window system was still delivering the key or
// click the test sent, that is whether a menu was still handling it, when they
// came up.
class BoxesNotingDelivery : public BoxFeedback {
 public:
  void Message(const std::string& text) override {
    duringDelivery.push_back(delivering_);
    BoxFeedback::Message(text);
  }
  // Has the window system deliver a key or click by `send`, then lets the event
  // loop go on.
  void Deliver(const std::function<void()>& send) {
    {
      const QScopedValueRollback<bool> during(delivering_, true);
      send();
    }
    Settle();
  }
  std::vector<bool> duringDelivery;

 private:
  bool delivering_ = false;
};

// The window system hands `window` a press and a release of `key`, through its
// shortcut map, and no more: unlike QTest's keys, the event loop does not go on.
void DeliverKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
  qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers);
}

// The same for a click of the left button at `at`.
void DeliverClick(QWindow* window, QPoint at) {
  const QPointF global = window->mapToGlobal(QPointF(at));
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // never a double click
  qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                      Qt::NoModifier, QTest::lastMouseTimestamp);
  qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      Qt::NoModifier, ++QTest::lastMouseTimestamp);
}

// A command chosen by the window system's roads runs once the menus have handled
// the choice: the box it shows comes up after the key or click that chose it was
// delivered, and the program goes on after OK.
TEST_F(TypedThenChosen, TheBoxOfAChosenCommandComesUpAfterTheMenusHandledTheChoice) {
  enum class By { Keys, Mouse, Shortcut };
  for (By road : {By::Keys, By::Mouse, By::Shortcut}) {
    SCOPED_TRACE(static_cast<int>(road));
    BrachyWndw& w = OpenDemo(0);
    BoxesNotingDelivery boxes;
    QLineEdit* tolerance = w.PassTolerance();
    ClickThroughWindow(w, tolerance);
    tolerance->selectAll();
    TypeKeys(w, "12");
    QMenu* file = Bar(w)->findChild<QMenu*>("FileMenuMenu");
    switch (road) {
      case By::Keys:
        ASSERT_NO_FATAL_FAILURE(ChooseAsPreferencesWithKeys(
            w, [&](Qt::Key key) { boxes.Deliver([&] { DeliverKey(w.windowHandle(), key); }); }));
        break;
      case By::Mouse: {
        ClickThroughWindow(w, Bar(w), Bar(w)->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(WaitUntil([file] { return file->isVisible(); }));
        QTest::mouseClick(file->windowHandle(), Qt::LeftButton, {},
                          file->actionGeometry(w.FileSavePhysics()).center());
        QMenu* save = w.FileSavePhysics()->menu();
        ASSERT_TRUE(WaitUntil([save] { return save->isVisible(); }));
        boxes.Deliver([&] {
          DeliverClick(save->windowHandle(), save->actionGeometry(w.SaveFileAsPrefs()).center());
        });
        break;
      }
      case By::Shortcut:
        w.SaveFileAsPrefs()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        boxes.Deliver([&] { DeliverKey(w.windowHandle(), Qt::Key_S, Qt::ControlModifier); });
        break;
    }
    ASSERT_TRUE(WaitUntil([&] { return !boxes.messages.empty(); }));
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"Preferences saved."});
    EXPECT_EQ(boxes.duringDelivery, std::vector<bool>{false})
        << "the box came up inside the menus' handling of the choice";
    EXPECT_EQ(Module1::gPassTolerance, 12.0);
    w.SaveFileAsPrefs()->setShortcut({});

    // The program goes on: the user is back in the field, the menus open and close.
    ComeBack(w);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == tolerance; }));
    ASSERT_TRUE(OpenFileMenu(w, MenuRoad::AltF));
    Key(w, Qt::Key_Escape);
    Key(w, Qt::Key_Escape);
    EXPECT_FALSE(file->isVisible());
    tolerance->selectAll();
    TypeKeys(w, "15");
    Key(w, Qt::Key_Return);
    EXPECT_EQ(Module1::gPassTolerance, 15.0);
    EXPECT_EQ(boxes.messages.size(), 1u);
  }
}

// The rows the table shows selected.
std::vector<int> SelectedRows(const QAbstractItemView* table) {
  std::vector<int> rows;
  for (const QModelIndex& row : table->selectionModel()->selectedRows()) rows.push_back(row.row());
  return rows;
}

// Clicks cell (row, column) of `table` through the window: its editor opens.
void ClickCell(BrachyWndw& w, QAbstractItemView* table, int row, int column) {
  ClickThroughWindow(w, table->viewport(),
                     table->visualRect(table->model()->index(row, column)).center());
}

// A cell typed into and committed by a command: then the table has the keys, with
// that cell current and its row selected, as a field has them back after a command.
TEST_F(TypedThenChosen, AfterTheCommandTheEditedCellIsCurrentAndItsRowSelected) {
  for (Road road : {Road::Mouse, Road::Keys}) {
    SCOPED_TRACE(static_cast<int>(road));
    BrachyWndw& w = OpenDemo(1);
    BoxFeedback boxes;
    OnDemandListbox* list = w.PhysicsList();
    ClickCell(w, list, 3, 1);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor != nullptr && list->isAncestorOf(editor));
    editor->selectAll();
    TypeKeys(w, "0.5");
    ASSERT_EQ(editor->text(), "0.5");
    ASSERT_EQ(Module1::gSelectedPhysicsRow, 3);

    ASSERT_NO_FATAL_FAILURE(ChooseAsPreferences(w, road, boxes));
    EXPECT_EQ(Module1::gPhysics.gr_line.dataPts.at(3).y, 0.5);
    ComeBack(w);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == list; }));
    EXPECT_EQ(list->currentIndex(), list->model()->index(3, 1));
    EXPECT_EQ(SelectedRows(list), std::vector<int>{3});
    EXPECT_EQ(Module1::gSelectedPhysicsRow, 3);

    // The next key goes to the table: the row below is selected.
    Key(w, Qt::Key_Down);
    EXPECT_EQ(SelectedRows(list), std::vector<int>{4});
    EXPECT_EQ(Module1::gSelectedPhysicsRow, 4);
  }
}

// The row selected in the Physics table stays selected while another window of
// the program has the keys (Help, a box, About) and when the user comes back.
TEST_F(TypedThenChosen, TheTablesSelectionOutlivesTheProgramsOtherWindows) {
  struct Other {
    const char* name;
    std::function<void(BrachyWndw&)> open;  // as the user opens it
    std::function<QWidget*()> shown;        // the window that came up, if it stays
  };
  const Other others[] = {
      {"Help, pressed with the mouse", [](BrachyWndw& w) { ClickThroughWindow(w, w.HelpBtn()); },
       [] { return static_cast<QWidget*>(BrachyHelpWndw::Existing()); }},
      {"the box of As Preferences, chosen by the keys",
       [](BrachyWndw& w) { ChooseAsPreferencesWithKeys(w); }, [] { return nullptr; }},
      {"About, chosen with the mouse",
       [](BrachyWndw& w) {
         ChooseWithMouse(Bar(w), {"FileMenu", "FileAbout"});
       },
       [] { return static_cast<QWidget*>(BrachyAboutWndw::Existing()); }},
  };
  for (const Other& other : others) {
    SCOPED_TRACE(other.name);
    BrachyWndw& w = OpenDemo(1);
    BoxFeedback boxes;
    OnDemandListbox* list = w.PhysicsList();
    ClickCell(w, list, 2, 0);
    Key(w, Qt::Key_Escape);  // the cell's editor closes; the table has the keys
    ASSERT_EQ(QApplication::focusWidget(), list);
    ASSERT_EQ(SelectedRows(list), std::vector<int>{2});

    ASSERT_NO_FATAL_FAILURE(other.open(w));
    if (QWidget* shown = other.shown()) {
      ASSERT_TRUE(WaitUntil([shown] { return shown->isActiveWindow(); }));
      EXPECT_EQ(SelectedRows(list), std::vector<int>{2});
      shown->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !boxes.messages.empty(); }));
    }
    ComeBack(w);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == list; }));
    EXPECT_EQ(SelectedRows(list), std::vector<int>{2});
    EXPECT_EQ(Module1::gSelectedPhysicsRow, 2);
  }
}

// --- A drop commits first -------------------------------------------------------------------

// A drop on the window commits what the user typed before it opens the document, as
// a command does; a drop that is refused commits it too. The drag comes from another
// program's window, so the main window is not active when the drop arrives; a
// source that does not take the activation leaves it active.
TEST_F(TypedThenChosen, ADropCommitsWhatWasTypedFirst) {
  TempFolder folder;
  const std::filesystem::path notes = folder / "notes.txt";
  WriteBytes(notes, "a text of the user\n");
  enum class Drop { Document, Refused, Words };
  for (const bool active : {false, true}) {
    for (const Drop drop : {Drop::Document, Drop::Refused, Drop::Words}) {
      for (const TypedEdit& edit : TypedEdits()) {
        SCOPED_TRACE(std::string(edit.name) + (active ? ", active" : ", behind another window") +
                     ", drop " + std::to_string(int(drop)));
        const std::string name = edit.name;
        BrachyWndw& w = OpenDemo(edit.tab);
        ASSERT_TRUE(edit.type(w));
        QPointer<QWidget> typedInto = QApplication::focusWidget();
        ASSERT_NE(edit.stored(), edit.typed);
        QWidget other;
        if (!active) {
          other.setWindowTitle("Files");
          other.resize(300, 200);
          ASSERT_TRUE(ShowExposed(&other));
          ASSERT_TRUE(WaitUntil([&] { return !w.isActiveWindow(); }));
          // A cell's editor closes, and commits, when its window is left; a field waits.
          if (name != "a g(r) cell") {
            ASSERT_NE(edit.stored(), edit.typed);
          }
        }
        // The check point comes with a QA export: the physics is dropped for it.
        const std::filesystem::path document = name == "the check point's X"
                                                   ? SampleFile("I125-6711.vphys6")
                                                   : SampleFile("Demo-COMS16.vqa6");
        QWidget* table = edit.tab == 1 ? static_cast<QWidget*>(w.PhysicsList())
                                       : static_cast<QWidget*>(w.CalcPointList());
        switch (drop) {
          case Drop::Document:
            // On the control typed into, or its table once a cell's editor has closed.
            ASSERT_TRUE(DropFiles(typedInto ? typedInto.data() : table, {document}));
            EXPECT_EQ(feedback.messages, std::vector<std::string>{});
            break;
          case Drop::Refused:
            ASSERT_TRUE(DropFiles(w.TabPanel1(), {notes}));
            EXPECT_EQ(feedback.messages.size(), 1u);
            break;
          case Drop::Words: {
            QMimeData words;
            words.setText("some words");
            DropMime(table, words);
            EXPECT_EQ(feedback.messages,
                      std::vector<std::string>{"The dropped object was not a file or folder"});
            break;
          }
        }
        EXPECT_EQ(edit.stored(), edit.typed);
        other.close();
        CloseMainWindow();
      }
    }
  }
}

// A value the commit refuses is reported in its box before the document opens;
// the drop then goes on.
TEST_F(TypedThenChosen, ADropAfterARefusedValueReportsItOnceThenOpens) {
  BrachyWndw& w = OpenDemo(0);
  BoxFeedback boxes;
  ASSERT_TRUE(TypeWithoutCommitting(w.PassTolerance(), "25"));
  QWidget other;
  other.resize(300, 200);
  ASSERT_TRUE(ShowExposed(&other));
  ASSERT_TRUE(WaitUntil([&] { return !w.isActiveWindow(); }));
  Module1::gPlaque.model = "another plan";
  ASSERT_TRUE(DropFiles(w.CalcPointList(), {SampleFile("Demo-COMS16.vqa6")}));
  EXPECT_EQ(boxes.messages, std::vector<std::string>{
                                "QA tolerance is expressed as a percentage between 1 and 20%"});
  EXPECT_EQ(Module1::gPassTolerance, 10.0);
  EXPECT_NE(Module1::gPlaque.model, "another plan") << "the document was not opened";
  other.close();
}

// --- Typing on the current cell edits it -----------------------------------------------------

// In the Physics table with no cell open, a digit, "." or "-" opens the cell the
// user sees and types into it, as a click on the cell and typing would; no key
// searches the rows. So after Escape, after a command that committed the cell, and
// after Help, About or a box.
TEST_F(TypedThenChosen, TypingOnTheCurrentCellEditsIt) {
  struct Before {
    const char* name;
    std::function<void(BrachyWndw&, const BoxFeedback&)> act;
    std::function<QWidget*()> shown;  // a window it leaves open, to be closed
  };
  const Before befores[] = {
      {"Escape", [](BrachyWndw& w, const BoxFeedback&) { Key(w, Qt::Key_Escape); },
       [] { return nullptr; }},
      {"a command that committed the cell",
       [](BrachyWndw& w, const BoxFeedback& boxes) {
         TypeKeys(w, "0.5");
         ChooseAsPreferences(w, Road::Mouse, boxes);
       },
       [] { return nullptr; }},
      {"Help",
       [](BrachyWndw& w, const BoxFeedback&) {
         Key(w, Qt::Key_Escape);
         ClickThroughWindow(w, w.HelpBtn());
       },
       [] { return static_cast<QWidget*>(BrachyHelpWndw::Existing()); }},
      {"About",
       [](BrachyWndw& w, const BoxFeedback&) {
         Key(w, Qt::Key_Escape);
         ChooseWithMouse(Bar(w), {"FileMenu", "FileAbout"});
       },
       [] { return static_cast<QWidget*>(BrachyAboutWndw::Existing()); }},
  };
  constexpr int kRow = 3;
  constexpr int kColumn = 1;
  for (const Before& before : befores) {
    SCOPED_TRACE(before.name);
    BrachyWndw& w = OpenDemo(1);
    BoxFeedback boxes;
    OnDemandListbox* list = w.PhysicsList();
    ClickCell(w, list, kRow, kColumn);
    ASSERT_NO_FATAL_FAILURE(before.act(w, boxes));
    if (QWidget* shown = before.shown()) {
      ASSERT_TRUE(WaitUntil([shown] { return shown->isActiveWindow(); }));
      shown->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ComeBack(w);
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == list; }));
    ASSERT_EQ(SelectedRows(list), std::vector<int>{kRow});
    // The plotted curve chosen by its heading; the cell typed into brings back its own.
    ClickThroughWindow(w, list->horizontalHeader()->viewport(),
                       QPoint(list->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
    ASSERT_EQ(Module1::gPlotColumn0, 2);
    ASSERT_EQ(Module1::gPlotRow, -1);
    ASSERT_EQ(QApplication::focusWidget(), list);

    TypeKeys(w, "0.75");
    EXPECT_EQ(SelectedRows(list), std::vector<int>{kRow});
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor == nullptr || !list->isAncestorOf(editor)) {
      ADD_FAILURE() << "no cell opened";
      continue;
    }
    EXPECT_EQ(editor->text(), "0.75");
    EXPECT_EQ(list->currentIndex(), list->model()->index(kRow, kColumn));
    EXPECT_EQ(Module1::gPlotRow, kRow);
    EXPECT_EQ(Module1::gPlotColumn0, 0);
    Key(w, Qt::Key_Return);
    EXPECT_EQ(Module1::gPhysics.gr_line.dataPts.at(kRow).y, 0.75);
    EXPECT_EQ(SelectedRows(list), std::vector<int>{kRow});
  }
}

// --- No save into a physics bundle ----------------------------------------------------------

// HOME is `home` for the lifetime of this object; then what it was.
class ScopedHome {
 public:
  explicit ScopedHome(const std::filesystem::path& home) : previous_(qgetenv("HOME")) {
    qputenv("HOME", QFile::encodeName(QString::fromStdString(home.string())));
  }
  ~ScopedHome() { qputenv("HOME", previous_); }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  QByteArray previous_;
};

TEST_F(ShellTest, TheSaveDialogsProposeNoBundleAndASaveIntoOneIsRefused) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const fs::path bundle = folder / "I125.vphys6";
  WriteBytes(bundle / "Physics.xml", DemoPhysicsXml());
  BrachyWndw& w = OpenWindow();
  ASSERT_TRUE(ShowExposed(&w));
  w.OpenFile(bundle);  // the last folder visited is the bundle's
  ASSERT_EQ(Module1::gPhysics.uniqueID, "6711");
  feedback.messages.clear();
  QMenuBar* bar = qobject_cast<QMenuBar*>(w.menuWidget());

  std::vector<fs::path> proposed;
  fs::path answer;
  struct RealSaveDialogAfter {
    ~RealSaveDialogAfter() { tesqa::gui::SetSaveDialog({}); }
  } restore;
  tesqa::gui::SetSaveDialog([&](QWidget* parent, const FolderItem& file) {
    EXPECT_EQ(parent, &w);
    proposed.push_back(file);
    return answer;
  });

  // Where the dialog opens: the Documents folder, else the home folder, never a
  // bundle or a folder inside one.
  const fs::path home = folder / "home";
  fs::create_directories(home);
  fs::create_directories(bundle / "home");
  struct Case {
    const char* what;
    fs::path home;
    std::function<void()> prepare;
    fs::path opensIn;
  };
  const Case cases[] = {
      {"no Documents folder", home, [] {}, home},
      {"a Documents folder", home, [&] { fs::create_directory(home / "Documents"); },
       home / "Documents"},
      {"Documents a link to a bundle", home,
       [&] {
         fs::remove(home / "Documents");
         fs::create_directory_symlink(bundle, home / "Documents");
       },
       home},
      {"home inside a bundle", bundle / "home", [] {}, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    ScopedHome scoped(c.home);
    proposed.clear();
    ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(bar, {"FileMenu", "FileSavePhysics", "FileSaveAsXML"}));
    ASSERT_NO_FATAL_FAILURE(
        ChooseWithMouse(bar, {"FileMenu", "FileSavePhysics", "FileSaveAsBinary"}));
    EXPECT_EQ(proposed, (std::vector<fs::path>{c.opensIn / "TesQAPhysics_6711.xml",
                                               c.opensIn / "TesQAPhysics_6711.tesqa"}));
  }

  // A file chosen inside the bundle is refused, saying why; nothing is written.
  answer = bundle / "TesQAPhysics_6711.xml";
  ASSERT_NO_FATAL_FAILURE(ChooseWithMouse(bar, {"FileMenu", "FileSavePhysics", "FileSaveAsXML"}));
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_NE(feedback.messages[0].find("\"I125.vphys6\", a physics bundle of the planning product"),
            std::string::npos)
      << feedback.messages[0];
  EXPECT_FALSE(fs::exists(answer));
  EXPECT_EQ(ReadBytes(bundle / "Physics.xml"), DemoPhysicsXml());
}

}  // namespace
}  // namespace tesqa::testing
