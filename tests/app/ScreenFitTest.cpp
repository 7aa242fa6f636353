// The windows on the screens users have. ctest runs these tests on a screen of
// 1600 x 1200, where the main window has room for its design; on a laptop's
// 1366 x 768; and on 1920 x 1000 scaled by 4/3 (a 12-point desktop), 1440 x 750
// in the window's units. Where the room is short, the main window takes the room
// there is and its content scrolls; every control stays within reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#if TESQA_TEST_XCB
#include <xcb/xcb.h>
#endif

#include "app/BrachyAboutWndw.h"
#include "app/BrachyHelpWndw.h"
#include "app/SecondaryWindows.h"
#include "app/ShellFixture.h"
#include "mainwindow/QtFeedback.h"
#include "printing/PrintingFixture.h"
#include "support/MainWindowTestSupport.h"
#include "view3d/Brachy3DWndw.h"

namespace tesqa::testing {
namespace {

constexpr QSize kDesign(1024, 750);

QScrollArea* Scroller(BrachyWndw& w) {
  return qobject_cast<QScrollArea*>(w.centralWidget());
}

// The room the screen's available area leaves the content: less the frame the
// window system puts round the window and the menu bar above the content.
QSize RoomForContent(BrachyWndw& w) {
  const QRect frame = w.frameGeometry();
  const QRect inner = w.geometry();
  const QSize margins = frame.size() - inner.size();
  return w.screen()->availableGeometry().size() - margins - QSize(0, w.menuWidget()->height());
}

std::vector<QPushButton*> BottomRow(BrachyWndw& w) {
  return {w.PageSetupBtn(), w.PrintBtn(), w.NewBtn(), w.DefaultBtn(), w.HelpBtn()};
}

// Where `control` stands in the part of the content that is in view.
QRect InView(BrachyWndw& w, const QWidget* control) {
  return QRect(control->mapTo(Scroller(w)->viewport(), QPoint(0, 0)), control->size());
}

QRect OnScreen(const QWidget* control) {
  return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
}

// A press on the groove of `bar`, past its slider towards the end (`forward`) or
// back towards the start, where the window system puts it.
void ClickGroove(BrachyWndw& w, QScrollBar* bar, bool forward) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  const QRect page = bar->style()->subControlRect(
      QStyle::CC_ScrollBar, &option,
      forward ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage, bar);
  ASSERT_FALSE(page.isEmpty()) << "nowhere left to scroll";
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, bar->mapTo(&w, page.center()));
  Settle();
}

// Scrolls with the mouse, on the scroll bars, until `control` is wholly in view.
void ScrollIntoViewWithTheMouse(BrachyWndw& w, QWidget* control) {
  const QRect view = Scroller(w)->viewport()->rect();
  for (int click = 0; click < 40 && !view.contains(InView(w, control)); ++click) {
    const QRect at = InView(w, control);
    if (at.bottom() > view.bottom() || at.top() < view.top()) {
      ASSERT_TRUE(Scroller(w)->verticalScrollBar()->isVisible()) << "no way down";
      ClickGroove(w, Scroller(w)->verticalScrollBar(), at.bottom() > view.bottom());
    } else {
      ASSERT_TRUE(Scroller(w)->horizontalScrollBar()->isVisible()) << "no way across";
      ClickGroove(w, Scroller(w)->horizontalScrollBar(), at.right() > view.right());
    }
  }
}

void ScrollToTheStart(BrachyWndw& w) {
  Scroller(w)->verticalScrollBar()->setValue(0);
  Scroller(w)->horizontalScrollBar()->setValue(0);
  Settle();
}

class ScreenFit : public ShellTest {
 protected:
  BrachyWndw& OpenOnScreen() {
    BrachyWndw& w = OpenWindow();
    EXPECT_TRUE(ShowExposed(&w));
    // The window system frames the window, and the window follows, as it opens.
    WaitUntil([&] { return w.screen()->availableGeometry().contains(w.frameGeometry()); }, 2000);
    Settle();
    return w;
  }
  bool RoomForTheDesign(BrachyWndw& w) {
    const QSize room = RoomForContent(w);
    return room.width() >= kDesign.width() && room.height() >= kDesign.height();
  }
};

// On every screen the whole window, its frame too, lies within the screen's
// available area, and the content keeps its design. Where the screen holds the
// design, the window is exactly it and nothing scrolls; where it does not, the
// window takes the room there is and the content scrolls the way it is short.
TEST_F(ScreenFit, TheWindowLiesWithinTheScreenAtTheSizeTheScreenAllows) {
  BrachyWndw& w = OpenOnScreen();
  const QRect area = w.screen()->availableGeometry();
  const QSize room = RoomForContent(w);
  EXPECT_TRUE(area.contains(w.frameGeometry()))
      << ::testing::PrintToString(w.frameGeometry()) << " on " << ::testing::PrintToString(area);
  EXPECT_EQ(w.ContentArea()->size(), kDesign);
  EXPECT_TRUE(
      SaveScreenshot(w, QString("mainwindow-on-%1x%2.png").arg(area.width()).arg(area.height())));
  QScrollBar* down = Scroller(w)->verticalScrollBar();
  QScrollBar* across = Scroller(w)->horizontalScrollBar();
  if (RoomForTheDesign(w)) {
    EXPECT_EQ(w.centralWidget()->size(), kDesign);
    EXPECT_FALSE(down->isVisible());
    EXPECT_FALSE(across->isVisible());
    EXPECT_EQ(w.minimumSize(), kDesign + QSize(0, w.menuWidget()->height()));
    EXPECT_EQ(OnContent(w, w.NewBtn()), QRect(734, 714, 70, 20));
    EXPECT_EQ(InView(w, w.NewBtn()), QRect(734, 714, 70, 20));
    return;
  }
  // Short of height: as tall as the room, with a vertical scroll bar, and as wide
  // as the design and that bar where the room has that width.
  const int bar = down->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, down);
  const bool shortOfHeight = room.height() < kDesign.height();
  const bool shortOfWidth = room.width() < kDesign.width() + (shortOfHeight ? bar : 0);
  EXPECT_EQ(down->isVisible(), shortOfHeight);
  EXPECT_EQ(across->isVisible(), shortOfWidth);
  if (shortOfHeight) {
    EXPECT_EQ(w.centralWidget()->height(), room.height());
    EXPECT_EQ(down->maximum(), kDesign.height() - Scroller(w)->viewport()->height());
  }
  if (shortOfHeight && !shortOfWidth) {
    EXPECT_EQ(w.centralWidget()->width(), kDesign.width() + bar);
  }
  // The window cannot be made smaller than the room it took.
  const QSize taken = w.size();
  w.resize(taken - QSize(200, 200));
  Settle();
  EXPECT_EQ(w.size(), taken);
}

// Each button of the bottom row is reached with the mouse: the scroll bars bring
// it into view, within the screen, and a click there presses it.
TEST_F(ScreenFit, EachButtonOfTheBottomRowIsReachedWithTheMouse) {
  BrachyWndw& w = OpenOnScreen();
  const QRect area = w.screen()->availableGeometry();
  ScrollToTheStart(w);
  for (QPushButton* button : BottomRow(w)) {
    SCOPED_TRACE(button->objectName().toStdString());
    int clicks = 0;
    const QMetaObject::Connection counted =
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    ASSERT_NO_FATAL_FAILURE(ScrollIntoViewWithTheMouse(w, button));
    EXPECT_TRUE(Scroller(w)->viewport()->rect().contains(InView(w, button)));
    EXPECT_TRUE(area.contains(OnScreen(button))) << ::testing::PrintToString(OnScreen(button));
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, button->mapTo(&w, QPoint(10, 10)));
    Settle();
    EXPECT_EQ(clicks, 1);
    QObject::disconnect(counted);
    CloseLiveWindow<BrachyHelpWndw>();
    QApplication::setActiveWindow(&w);
  }
}

// Each button of the bottom row is reached with the keyboard: Tab into it from the
// control before it, while the content is scrolled to its start, and the button
// shows whole, within the screen.
TEST_F(ScreenFit, AControlTheKeyboardFocusesIsScrolledIntoView) {
  BrachyWndw& w = OpenOnScreen();
  const QRect area = w.screen()->availableGeometry();
  for (QPushButton* button : BottomRow(w)) {
    SCOPED_TRACE(button->objectName().toStdString());
    ASSERT_TRUE(FocusOn(button));
    QTest::keyClick(w.windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    Settle();
    ASSERT_NE(QApplication::focusWidget(), button);
    ScrollToTheStart(w);
    QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(Scroller(w)->viewport()->rect().contains(InView(w, button)))
        << ::testing::PrintToString(InView(w, button));
    EXPECT_TRUE(area.contains(OnScreen(button)));
  }
  // So is a control the program gives the focus back to, after a command.
  ASSERT_TRUE(FocusOn(w.NewBtn()));
  ScrollToTheStart(w);
  w.NewBtn()->clearFocus();
  w.NewBtn()->setFocus(Qt::OtherFocusReason);
  Settle();
  EXPECT_TRUE(Scroller(w)->viewport()->rect().contains(InView(w, w.NewBtn())));
}

// The printed page shows the whole window, the bottom row too, however it is
// scrolled on the screen; a capture of what is in view would cut it off.
TEST_F(ScreenFit, APrintCarriesTheWholeWindowScrolledOrNot) {
  BrachyWndw& w = OpenOnScreen();
  ScrollToTheStart(w);
  const qreal ratio = w.devicePixelRatioF();
  const QSize content = kDesign * ratio;
  QImage page = BlankPage(QSize(content.width(), content.width() * 842 / 595));
  {
    ScopedPrintDialog dialog([&page](QPrinter&, QWidget*) { return &page; });
    w.FilePrint()->trigger();
    Settle();
  }
  EXPECT_EQ(PrintedArea(page), QRect(QPoint(0, 0), content));
  // The New button as it stands on the page: its own picture (at a scale of 4/3 a
  // window unit's device pixels may fall a pixel apart).
  QPushButton* button = w.NewBtn();
  const QImage drawn = button->grab().toImage();
  const QPoint at = OnContent(w, button).topLeft() * ratio;
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) <
           48;
  };
  int best = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int same = 0;
      for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
          const QPoint p = at + QPoint(x + dx, y + dy);
          same += page.valid(p) && near(drawn.pixel(x, y), page.pixel(p));
        }
      }
      best = std::max(best, same);
    }
  }
  EXPECT_GT(best, drawn.width() * drawn.height() * 9 / 10);
  EXPECT_TRUE(feedback.messages.empty());
}

// Counts the paints each widget gets while this lives.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
  std::map<const QObject*, int> paints;
};

// A widget in the scroll area that is asked to repaint is painted once, as where
// there is no scroll area, even when its containers are asked to repaint too.
TEST_F(ScreenFit, EveryWidgetAskedToRepaintIsPaintedOnce) {
  BrachyWndw& w = OpenOnScreen();
  const QList<QWidget*> widgets = w.findChildren<QWidget*>();
  PaintCounter counter;
  for (QWidget* widget : widgets) widget->update();
  Settle();
  int controls = 0;
  for (const QWidget* widget : widgets) {
    if (!counter.paints.contains(widget)) continue;
    ++controls;
    EXPECT_EQ(counter.paints[widget], 1)
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  }
  // The controls in view were painted: the bottom row, say, or the window's top.
  EXPECT_GT(controls, 20);
}

// The Help, About and 3D windows, a message box and the Open dialog open over the
// main window, within the screen's available area, from a main window just inside
// the screen's bottom right corner or dragged past it.
TEST_F(ScreenFit, SecondaryWindowsAndBoxesOpenWithinTheScreen) {
  std::vector<SecondaryWindow> windows = HelpAndAbout();
  windows.push_back({"3D", [](BrachyWndw& main) -> QWidget* {
                       main.Show3DBtn()->click();
                       return Brachy3DWndw::Existing();
                     }});
  BrachyWndw& main = OpenOnScreen();
  const QRect area = main.screen()->availableGeometry();
  for (QPoint place : PlacesNearTheBottomRight(main)) {
    SCOPED_TRACE(::testing::PrintToString(place));
    MoveFrameTo(main, place);
    for (const SecondaryWindow& window : windows) ExpectOpensOnScreenOverMain(main, window);
    // The program's own box, over the main window.
    QApplication::setActiveWindow(&main);
    QRect box;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!shown || !shown->windowHandle() || !shown->windowHandle()->isExposed()) return;
      box = shown->frameGeometry();
      shown->accept();
    });
    look.start(20);
    QTimer::singleShot(5000, &look, [] {
      if (QWidget* left = QApplication::activeModalWidget()) left->close();
    });
    tesqa::gui::QtFeedback().Message("The dropped object was not recognized");
    look.stop();
    ASSERT_FALSE(box.isNull()) << "the box never showed";
    EXPECT_TRUE(area.contains(box)) << ::testing::PrintToString(box);
    // The Open dialog, placed as File > Open shows it, without its event loop.
    tesqa::gui::DocumentOpenDialog dialog(&main);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Settle();
    EXPECT_TRUE(area.contains(dialog.frameGeometry()))
        << ::testing::PrintToString(dialog.frameGeometry());
    dialog.close();
  }
}

#if TESQA_TEST_XCB
// What a desktop panel does: the window system's work area, the screen's
// available area, set on the root window as window managers set it.
class WorkArea {
 public:
  explicit WorkArea(QRect area) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    connection_ = x11->connection();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const char name[] = "_NET_WORKAREA";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
    if (!reply) return;
    atom_ = reply->atom;
    free(reply);
    Set(area);
  }
  ~WorkArea() {
    if (!atom_) return;
    xcb_delete_property(connection_, root_, atom_);
    xcb_flush(connection_);
  }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  bool Set(QRect area) {
    if (!atom_) return false;
    const uint32_t values[] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()),
                               uint32_t(area.height())};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom_, XCB_ATOM_CARDINAL, 32, 4,
                        values);
    xcb_flush(connection_);
    return true;
  }

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t atom_ = 0;
};

// A panel that takes room from the screen while the window is open leaves the
// window within what is left, its content scrolled; once it goes, the window
// keeps no limit of its screen's that is smaller than its design.
TEST_F(ScreenFit, ThePanelOfADesktopTakesRoomAndTheWindowFollows) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no window system";
  BrachyWndw& w = OpenOnScreen();
  QScreen* screen = w.screen();
  const QRect whole = screen->geometry();
  // A panel along the bottom of the screen that leaves 600 device pixels, less
  // than the window's design in the units of any screen here.
  const qreal ratio = screen->devicePixelRatio();
  const QRect left(QPoint(0, 0), QSize(qRound(whole.width() * ratio), 600));
  WorkArea panel(left);
  ASSERT_TRUE(WaitUntil([&] { return screen->availableGeometry().height() < whole.height(); }));
  Settle();
  const QRect area = screen->availableGeometry();
  EXPECT_TRUE(area.contains(w.frameGeometry())) << ::testing::PrintToString(w.frameGeometry());
  EXPECT_TRUE(Scroller(w)->verticalScrollBar()->isVisible());
  EXPECT_LE(w.minimumSize().height(), area.height());
  ASSERT_NO_FATAL_FAILURE(ScrollIntoViewWithTheMouse(w, w.HelpBtn()));
  EXPECT_TRUE(area.contains(OnScreen(w.HelpBtn())));

  // The panel gone, a screen with room for the design has the window at it again.
  ASSERT_TRUE(panel.Set(QRect(QPoint(0, 0), whole.size() * ratio)));
  ASSERT_TRUE(WaitUntil([&] { return screen->availableGeometry() == whole; }));
  Settle();
  if (RoomForTheDesign(w)) {
    EXPECT_EQ(w.minimumSize(), kDesign + QSize(0, w.menuWidget()->height()));
    EXPECT_GE(w.centralWidget()->height(), kDesign.height());
    EXPECT_FALSE(Scroller(w)->verticalScrollBar()->isVisible());
    EXPECT_FALSE(Scroller(w)->horizontalScrollBar()->isVisible());
  }
}
#endif

}  // namespace
}  // namespace tesqa::testing
