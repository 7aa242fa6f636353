#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include "app/BrachyAboutWndw.h"
#include "app/BrachyHelpWndw.h"
#include "app/MenuBars.h"
#include "app/ShellFixture.h"
#include "mainwindow/Controls.h"
#include "mainwindow/MenuRouter.h"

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

// The Edit menu as the user opens it: a click on its title in the menu bar.
QMenu* ClickEditMenu(QMenuBar* bar) {
  auto* menu = bar->findChild<QMenu*>("EditMenuMenu");
  if (!menu) return nullptr;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  return WaitUntil([menu] { return menu->isVisible(); }, 3000) ? menu : nullptr;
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
  WaitUntil([menu] { return !menu->isVisible(); }, 3000);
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
  ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }, 3000));
  EXPECT_EQ(Enabled(menu), readOnly);
  QTest::keyClick(menu, Qt::Key_Escape);  // the menu closes; the bar keeps the keys
  QTest::keyClick(bar, Qt::Key_Escape);   // and gives them back
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), shown);
  QTest::keyClick(shown, Qt::Key_Alt);
  QTest::keyClick(bar, Qt::Key_Right);
  QTest::keyClick(bar, Qt::Key_Down);
  ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }, 3000));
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
  ASSERT_TRUE(WaitUntil([menu] { return menu->isVisible(); }, 3000));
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

}  // namespace
}  // namespace tesqa::testing
