#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "mainwindow/ControlEvents.h"
#include "mainwindow/Controls.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/Guard.h"
#include "mainwindow/MenuRouter.h"
#include "mainwindow/ModuleGui.h"
#include "mainwindow/OnDemandListbox.h"
#include "model/Errors.h"
#include "model/NumberText.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"
#include "view3d/OpenGLSurface.h"

namespace {

using tesqa::gui::ControlEvents;

using tesqa::testing::Settle;
using tesqa::testing::WaitUntil;

// A shown top-level widget that holds the controls of one test.
struct Host {
  Host() : widget(std::make_unique<QWidget>()) {
    widget->resize(400, 200);
    new QHBoxLayout(widget.get());
  }
  template <class W>
  W* Add(W* control) {
    widget->layout()->addWidget(control);
    return control;
  }
  void Show() { tesqa::testing::ShowExposed(widget.get()); }
  std::unique_ptr<QWidget> widget;
};

// Binds a button as the window's layout does: MouseDown through the event
// filter, Action on a click after the held-back MouseDown.
void BindButton(QAbstractButton* button, std::vector<std::string>& log,
                bool mouseDownTakes = false) {
  ControlEvents::Instance().OnMouseDown(button, [&log, mouseDownTakes](int, int) {
    log.push_back("MouseDown");
    return mouseDownTakes;
  });
  QObject::connect(button, &QAbstractButton::clicked, [button, &log] {
    if (ControlEvents::Instance().ButtonClicked(button)) log.push_back("Action");
  });
}

TEST(ControlEvents, ButtonActsOnlyForAClickByTheUser) {
  Host host;
  auto* box = host.Add(new QCheckBox("Use coefficients"));
  auto* radio = host.Add(new QRadioButton("g(r)"));
  std::vector<std::string> log;
  BindButton(box, log);
  host.Show();

  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  EXPECT_EQ(log, (std::vector<std::string>{"MouseDown", "Action"}));
  EXPECT_TRUE(box->isChecked());

  log.clear();  // a press dragged off the button: no click, so no flag and no action
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(box->width() + 50, box->height() + 50));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(box->isChecked());

  box->setChecked(false);  // a value the program writes
  box->click();            // ... and a programmatic click are not the user's
  log.clear();
  box->setChecked(true);
  EXPECT_TRUE(log.empty());

  box->setFocus();  // the keyboard is the user's too
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(log, (std::vector<std::string>{"MouseDown", "Action"}));

  std::vector<std::string> radioLog;  // a MouseDown that takes the click stops the action
  BindButton(radio, radioLog, true);
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
  EXPECT_EQ(radioLog, (std::vector<std::string>{"MouseDown"}));
}

TEST(ControlEvents, EveryUserPageChangeCountsAsAUsersOne) {
  Host host;
  auto* panel = host.Add(new QTabWidget);
  panel->addTab(new QWidget, "Sources");
  panel->addTab(new QWidget, "Physics");
  bool dirty = false;
  std::vector<std::string> log;
  ControlEvents::Instance().OnMouseDown(panel, [&](int, int) {
    dirty = true;
    return false;
  });
  QObject::connect(panel, &QTabWidget::currentChanged, [&](int page) {
    log.push_back((dirty ? "user " : "program ") + std::to_string(page));
    dirty = false;
  });
  host.Show();
  QTabBar* bar = panel->tabBar();

  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  panel->setCurrentIndex(0);
  QWheelEvent wheel(QPointF(bar->tabRect(0).center()),
                    QPointF(bar->mapToGlobal(bar->tabRect(0).center())), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &wheel);
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Left);
  QTest::keyClick(panel, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(log, (std::vector<std::string>{"user 1", "program 0", "user 1", "user 0", "user 1"}));

  // A click on the selected tab changes nothing and leaves the flag set.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_TRUE(dirty);
}

TEST(ControlEvents, TypedReturnCommitsOtherKeysPassTheFilter) {
  Host host;
  auto* field = host.Add(new QLineEdit);
  auto* other = host.Add(new QLineEdit);
  std::vector<QString> committed;
  std::vector<QString> keys;
  ControlEvents::Instance().OnKeyDown(field, [&](const QString& key) {
    keys.push_back(key);
    if (key == QString(QChar(13)) || key == QString(QChar(3))) {
      committed.push_back(field->text());
      return true;
    }
    return Module1::PosNumeric(key, field);
  });
  host.Show();
  field->setFocus();
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), field);

  tesqa::testing::RecordingFeedback feedback;
  QTest::keyClicks(field, "1-2.5a");
  EXPECT_EQ(field->text(), "12.5");
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(committed, (std::vector<QString>{"12.5", "12.5"}));
  EXPECT_EQ(field->text(), "12.5") << "Return is taken, not typed";
  QTest::keyClick(field, Qt::Key_Left);
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "125");
  EXPECT_EQ(feedback.beeps, 2) << "the \"-\" and the \"a\"";

  // Shortcuts and Tab never reach the handler.
  const size_t seen = keys.size();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(field->selectedText(), "125");
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_EQ(keys.size(), seen);
  EXPECT_EQ(QApplication::focusWidget(), other);
}

// Counts the focus losses a widget hears of.
class FocusOuts : public QObject {
 public:
  explicit FocusOuts(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) ++count;
    return false;
  }
  int count = 0;
};

TEST(ControlEvents, FocusGainAndLossReachTheirHandlers) {
  Host host;
  auto* a = host.Add(new QLineEdit);
  auto* b = host.Add(new QLineEdit);
  std::vector<std::string> log;
  ControlEvents::Instance().OnLostFocus(a, [&] { log.push_back("a lost"); });
  ControlEvents::Instance().OnGotFocus(a, [&] { log.push_back("a got"); });
  ControlEvents::Instance().OnGotFocus(b, [&] { log.push_back("b got"); });
  host.Show();
  b->setFocus();
  Settle();
  log.clear();
  a->setFocus();
  Settle();
  b->setFocus();
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"a got", "a lost", "b got"}));
  // The window losing and regaining activation is no focus change of a control.
  log.clear();
  QApplication::setActiveWindow(nullptr);
  Settle();
  QApplication::setActiveWindow(host.widget.get());
  Settle();
  EXPECT_TRUE(log.empty());

  // An open menu only borrows the keys: the field neither loses the focus nor
  // hears of a loss while the menu holds them, and gets them back as it had them;
  // the focus going from the menu to another control is the field's leaving.
  FocusOuts heard(a);
  a->setFocus();
  Settle();
  log.clear();
  heard.count = 0;
  QMenu menu(host.widget.get());
  menu.addAction("One");
  menu.addAction("Two");
  auto open = [&] {
    menu.popup(a->mapToGlobal(QPoint(0, a->height())));
    EXPECT_TRUE(WaitUntil([&] { return menu.isVisible(); }));
    menu.setFocus(Qt::PopupFocusReason);  // as the keys moving in a menu give it
    QTest::keyClick(&menu, Qt::Key_Down);
    Settle();
  };
  open();
  EXPECT_EQ(QApplication::focusWidget(), &menu);
  QTest::keyClick(&menu, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(QApplication::focusWidget(), a);
  EXPECT_EQ(ControlEvents::Instance().UserFocus(host.widget.get()), a);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(heard.count, 0);

  open();
  b->setFocus(Qt::MouseFocusReason);
  Settle();
  menu.hide();
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"a lost", "b got"}));
  EXPECT_EQ(heard.count, 1);
}

// A press on a button that takes the focus by the Tab key alone (one that opens
// another window, as Help does) leaves the focus in the field the user is in,
// and the button's click arrives. Qt hands the focus of a press on a control that
// takes none by a click to the first container around it that does, which the
// window's content is, so that a click on its background leaves a field; no focus
// policy of the button changes that. So the program lends the focused field to
// the pressed button as its focus proxy, and Qt leaves the focus where the proxy
// has it. A button that takes no focus at all is left to Qt: its case shows what
// Qt does with a press, which the program's lending rests on.
TEST(ControlEvents, APressOnAButtonThatOpensAWindowLeavesTheFocusInTheField) {
  struct Case {
    const char* name;
    Qt::FocusPolicy policy;
    bool fieldKeepsTheFocus;
  } const cases[] = {
      {"Qt's own: the content takes the press's focus", Qt::NoFocus, false},
      {"an opener: the field keeps it", Qt::TabFocus, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    auto* content = host.Add(new QWidget);
    content->setFocusPolicy(Qt::ClickFocus);  // as the window's content
    auto* layout = new QHBoxLayout(content);
    auto* field = new QLineEdit;
    auto* button = new QPushButton("Help...");
    layout->addWidget(field);
    layout->addWidget(button);
    button->setFocusPolicy(c.policy);
    std::vector<std::string> log;
    BindButton(button, log);
    host.Show();
    field->setFocus();
    Settle();
    ASSERT_TRUE(field->hasFocus());

    QTest::mouseClick(host.widget->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(host.widget.get(), button->rect().center()));
    Settle();
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown", "Action"}));
    EXPECT_EQ(field->hasFocus(), c.fieldKeepsTheFocus);
    EXPECT_EQ(QApplication::focusWidget(), c.fieldKeepsTheFocus ? field : content);
    EXPECT_EQ(button->focusProxy(), nullptr) << "the field is lent for the press only";
  }
}

TEST(ControlEvents, AHandlerThatThrowsIsLoggedOnceAndTheProgramGoesOn) {
  Host host;
  auto* field = host.Add(new QLineEdit);
  int calls = 0;
  ControlEvents::Instance().OnKeyDown(field, [&](const QString&) -> bool {
    if (++calls == 1) throw tesqa::IOError("disk gone");
    return false;
  });
  host.Show();
  field->setFocus();
  Settle();
  tesqa::testing::RecordingFeedback feedback;
  QTest::keyClick(field, Qt::Key_1);
  QTest::keyClick(field, Qt::Key_2);
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(feedback.logEntries.size(), 1u);
  EXPECT_EQ(feedback.logEntries[0],
            "UnhandledException error: Code: 4  Message: disk gone  Reason: input/output  Stack: ");
  EXPECT_TRUE(feedback.messages.empty()) << "no message box for it";
}

TEST(Guard, EntriesForEveryKindOfException) {
  tesqa::testing::RecordingFeedback feedback;
  EXPECT_EQ(tesqa::gui::Guarded([]() -> int { throw std::runtime_error("bad"); }), 0);
  tesqa::gui::Guarded([] { throw 42; });
  EXPECT_TRUE(tesqa::gui::Guarded([] { return true; }));
  ASSERT_EQ(feedback.logEntries.size(), 2u);
  EXPECT_EQ(feedback.logEntries[0],
            "UnhandledException error: Code: 0  Message: bad  Reason:   Stack: ");
  EXPECT_EQ(feedback.logEntries[1].rfind("UnhandledException error: Code: ", 0), 0u);
}

class Throwing : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw tesqa::FormatError("date");
    return QObject::event(e);
  }
};

TEST(Guard, TheApplicationIsTheBackstop) {
  tesqa::testing::RecordingFeedback feedback;
  Throwing object;
  QEvent event(QEvent::User);
  QApplication::sendEvent(&object, &event);
  ASSERT_EQ(feedback.logEntries.size(), 1u);
  EXPECT_EQ(feedback.logEntries[0],
            "UnhandledException error: Code: 5  Message: date  Reason: format  Stack: ");
}

TEST(MenuRouter, WindowFirstThenApplication) {
  using tesqa::gui::MenuRouter;
  auto window = std::make_unique<QWidget>();
  std::vector<std::string> log;
  MenuRouter& router = MenuRouter::Instance();
  router.AddAppHandler("TestNew", [&](int) {
    log.push_back("app New");
    return true;
  });
  router.AddAppHandler("TestAbout", [&](int) {
    log.push_back("app About");
    return false;
  });
  router.AddWindowHandler(window.get(), "TestNew", [&](int) {
    log.push_back("window New");
    return true;
  });
  router.AddWindowHandler(window.get(), "TestSave", [&](int index) {
    log.push_back("window Save " + std::to_string(index));
    return false;
  });

  EXPECT_TRUE(router.Dispatch(window.get(), "TestNew", kNoIndex));
  EXPECT_FALSE(router.Dispatch(window.get(), "TestAbout", kNoIndex));
  EXPECT_FALSE(router.Dispatch(window.get(), "TestSave", 1));
  EXPECT_TRUE(router.Dispatch(nullptr, "TestNew", kNoIndex));
  EXPECT_FALSE(router.Dispatch(window.get(), "TestNothing", kNoIndex));
  EXPECT_EQ(log, (std::vector<std::string>{"window New", "app About", "window Save 1", "app New"}));

  QWidget* gone = window.get();
  window.reset();  // a closed window's handlers go with it
  EXPECT_FALSE(router.HasWindowHandler(gone, "TestNew"));

  tesqa::testing::RecordingFeedback feedback;
  router.AddAppHandler("TestThrow", [](int) -> bool { throw tesqa::NilObjectError("gPS"); });
  EXPECT_TRUE(router.Dispatch(nullptr, "TestThrow", kNoIndex));  // a throw ends the dispatch
  EXPECT_EQ(feedback.logEntries.size(), 1u);
}

TEST(DarkMode, DarkWhenTheWindowIsDarkerThanTheText) {
  QPalette p;
  p.setColor(QPalette::Window, QColor(240, 240, 240));
  p.setColor(QPalette::WindowText, QColor(0, 0, 0));
  EXPECT_FALSE(tesqa::gui::IsDarkPalette(p));
  p.setColor(QPalette::Window, QColor(30, 30, 30));
  p.setColor(QPalette::WindowText, QColor(220, 220, 220));
  EXPECT_TRUE(tesqa::gui::IsDarkPalette(p));
  p.setColor(QPalette::WindowText, QColor(30, 30, 30));
  EXPECT_FALSE(tesqa::gui::IsDarkPalette(p)) << "equal colours are not dark";
}

TEST(DarkMode, CustomPaintedViewsRepaintWhenTheSchemeChanges) {
  Host host;
  auto* canvas = host.Add(new Canvas);
  canvas->setMinimumSize(50, 50);
  int paints = 0;
  bool darkSeen = false;
  canvas->onPaint = [&](QPainter&, const QList<QRect>&) {
    ++paints;
    darkSeen = tesqa::gui::IsDarkMode();
  };
  host.Show();
  const QPalette original = QApplication::palette();
  const int before = paints;
  QPalette dark = original;
  dark.setColor(QPalette::Window, QColor(20, 20, 20));
  dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
  QApplication::setPalette(dark);
  EXPECT_TRUE(WaitUntil([&] { return paints > before && darkSeen; }));
  EXPECT_GT(paints, before);
  EXPECT_TRUE(darkSeen);
  QApplication::setPalette(original);
  Settle();
}

TEST(OpenGLSurface, OpensWithOrWithoutAnOpenGLContext) {
  Host host;
  auto* surface = host.Add(new OpenGLSurface);
  surface->setMinimumSize(146, 146);
  int opened = 0;
  int rendered = 0;
  surface->onOpen = [&] { ++opened; };
  surface->onRender = [&] {
    ++rendered;
    return false;
  };
  host.Show();
  surface->Render();
  Settle();
  const QImage picture = surface->Picture();
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(surface->HasContext(), OpenGLSurface::OpenGLAvailable());
  if (surface->HasContext()) {
    EXPECT_EQ(opened, 1);
    EXPECT_GE(rendered, 1);
  } else {
    EXPECT_EQ(opened, 0) << "no context: the scene is never set up";
  }
}

TEST(UpDownArrows, OneStepPerClickAndByKeys) {
  Host host;
  auto* arrows = host.Add(new UpDownArrows);
  arrows->setFixedSize(13, 23);
  int up = 0, down = 0;
  QObject::connect(arrows, &UpDownArrows::Up, [&] { ++up; });
  QObject::connect(arrows, &UpDownArrows::Down, [&] { ++down; });
  host.Show();
  QTest::mouseClick(arrows->childAt(6, 4), Qt::LeftButton);
  QTest::mouseClick(arrows->childAt(6, 18), Qt::LeftButton);
  QTest::mouseClick(arrows->childAt(6, 18), Qt::LeftButton);
  arrows->setFocus();
  QTest::keyClick(arrows, Qt::Key_Up);
  EXPECT_EQ(up, 2);
  EXPECT_EQ(down, 2);
}

}  // namespace

namespace {

TEST(Listbox, CellsAndHeadingsGoThroughTheirHandlers) {
  Host host;
  auto* list = host.Add(new Listbox);
  list->setColumnCount(2);
  list->setRowCount(3);
  list->setHorizontalHeaderLabels({"r(mm)", "g(r)"});
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c)
      list->setItem(r, c, new QTableWidgetItem(QString::number(r * 10 + c)));
  }
  list->SetColumnWidths("25%,*");
  std::set<std::pair<int, int>> backgrounds;
  std::set<int> headings;
  std::vector<std::string> log;
  list->onCellBackgroundPaint = [&](Graphics& g, int row, int column) {
    backgrounds.insert({row, column});
    g.FillRect(row % 2 ? QColor(244, 244, 244) : QColor(255, 255, 255));
    g.foreColor = QColor(0, 128, 0);
    return true;
  };
  list->onHeaderBackgroundPaint = [&](Graphics& g, int column) {
    headings.insert(column);
    g.FillRect(QColor(200, 200, 200));
    return true;
  };
  list->onHeaderPressed = [&](int column) {
    log.push_back("header " + std::to_string(column));
    return true;
  };
  list->onCellClick = [&](int row, int column, int, int) {
    log.push_back("click " + std::to_string(row) + "," + std::to_string(column));
    return false;
  };
  list->onCellKeyDown = [&](int row, int column, const QString& key) {
    log.push_back("key " + std::to_string(row) + "," + std::to_string(column) + " " +
                  std::to_string(key.at(0).unicode()) + " " +
                  list->item(row, column)->text().toStdString());
    if (key == QString(QChar(13))) return false;  // the list ends the edit
    return Module1::AllNumeric(key, nullptr);
  };
  list->onCellAction = [&](int row, int column) {
    log.push_back("action " + std::to_string(row) + "," + std::to_string(column));
  };
  host.widget->resize(400, 300);
  host.Show();
  list->viewport()->repaint();
  list->horizontalHeader()->viewport()->repaint();
  EXPECT_TRUE(WaitUntil([&] { return backgrounds.size() == 6u && headings.size() == 2u; }));
  EXPECT_EQ(backgrounds.size(), 6u);
  EXPECT_EQ(headings, (std::set<int>{0, 1}));
  EXPECT_EQ(list->columnWidth(0), list->viewport()->width() / 4);
  EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());

  QHeaderView* header = list->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  const QRect cell = list->visualItemRect(list->item(1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());

  tesqa::testing::RecordingFeedback feedback;
  list->item(1, 0)->setFlags(list->item(1, 0)->flags() | Qt::ItemIsEditable);
  list->editItem(list->item(1, 0));
  Settle();
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, list);
  QTest::keyClick(editor, Qt::Key_A);    // refused by the filter, with a beep
  QTest::keyClick(editor, Qt::Key_End);  // taken: it moves the cursor to the end
  QTest::keyClick(editor, Qt::Key_5);
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(feedback.beeps, 1) << "the letter";
  // The handlers see the text typed so far in the cell.
  EXPECT_EQ(log, (std::vector<std::string>{"header 1", "click 1,0", "key 1,0 97 10", "key 1,0 4 10",
                                           "key 1,0 53 10", "key 1,0 13 105", "action 1,0"}));
  EXPECT_EQ(list->item(1, 0)->text(), "105");
}

// A list of many rows asks for the texts of the cells it shows, and keeps what
// the program or the cell editor wrote until its rows or columns are replaced.
TEST(OnDemandListbox, AsksForShownCellsAndKeepsWrittenTexts) {
  Host host;
  auto* list = host.Add(new OnDemandListbox);
  list->setColumnCount(2);
  list->setHorizontalHeaderLabels({"x", "y"});
  std::set<int> asked;
  const auto source = [&asked](int row, int column) {
    asked.insert(row);
    return QString::number(row * 10 + column);
  };
  list->SetRows(100000, source);
  list->onCellBackgroundPaint = [](Graphics& g, int, int) {
    g.FillRect(QColor(255, 255, 255));
    return true;
  };
  host.widget->resize(400, 300);
  host.Show();
  list->viewport()->repaint();
  Settle();
  ASSERT_EQ(list->rowCount(), 100000);
  EXPECT_FALSE(asked.empty());
  EXPECT_LT(asked.size(), 100u) << "only the rows in view";
  EXPECT_EQ(list->Text(99999, 1), "999991");
  EXPECT_EQ(list->model()->index(5, 0).data().toString(), "50");
  EXPECT_FALSE(list->model()->index(1, 0).flags() & Qt::ItemIsEditable);

  // A written text stays; one that the cell shows anyway is not kept.
  list->SetText(2, 1, "edited");
  EXPECT_EQ(list->Text(2, 1), "edited");
  list->SetText(2, 1, "21");
  list->SetText(3, 0, "kept");

  // The editor's text, committed by Return.
  list->SetCellEditable(1, 0);
  EXPECT_TRUE(list->model()->index(1, 0).flags() & Qt::ItemIsEditable);
  list->setCurrentCell(1, 0);
  list->edit(list->model()->index(1, 0));
  Settle();
  QWidget* editor = QApplication::focusWidget();
  ASSERT_TRUE(editor && list->isAncestorOf(editor));
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClick(editor, Qt::Key_5);
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(list->Text(1, 0), "105");
  EXPECT_EQ(list->currentRow(), 1);

  // Fewer columns forget the texts and headings of those gone.
  list->SetText(4, 1, "gone");
  list->setColumnCount(1);
  EXPECT_EQ(list->Text(4, 1), "");
  list->setColumnCount(2);
  EXPECT_EQ(list->Text(4, 1), "41");
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "x");
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "2");
  EXPECT_EQ(list->Text(3, 0), "kept");

  // New rows: the source's texts again, every cell plain.
  list->SetRows(3, source);
  EXPECT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->Text(1, 0), "10");
  EXPECT_EQ(list->Text(3, 0), "");
  EXPECT_FALSE(list->model()->index(1, 0).flags() & Qt::ItemIsEditable);
  list->SetRows(0);
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(list->Text(0, 0), "");
}

}  // namespace

// A number shows whole in its field: fewer decimals first, then a short exponent
// form, and what is shown always reads as the value, rounded to the room there is.
TEST(FittingNumberText, TheShownTextFitsAndReadsAsTheValue) {
  struct Case {
    int width;
    double value;
    const char* pattern;
    double within;  // how far the text may read from the value
  };
  const Case cases[] = {
      {40, -123.456, "-###.00", 0.5},
      {40, 123456789.0, "###.00", 0.5e8},  // at worst its leading digit: "1e8"
      {40, -1e6, "-##.000000", 0.5e6},
      {40, 1e-7, "-##.000000", 0.5},
  };
  for (const Case& c : cases) {
    QLineEdit field;
    QFont font = field.font();
    font.setPixelSize(12);
    field.setFont(font);
    field.resize(c.width, 22);
    const QString text = tesqa::gui::FittingNumberText(&field, c.value, c.pattern);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), c.width - 4) << c.value;
    EXPECT_NEAR(text.toDouble(), c.value, c.within) << text.toStdString();
    // Room enough: the pattern as it is.
    field.resize(300, 22);
    EXPECT_EQ(tesqa::gui::FittingNumberText(&field, c.value, c.pattern).toStdString(),
              tesqa::FormatPattern(c.value, c.pattern));
  }
}
