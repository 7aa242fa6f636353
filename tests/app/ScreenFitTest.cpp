// The windows on the screens users have. ctest runs these tests on a screen of
// 1600 x 1200, where the main window has room for its design; on a laptop's
// 1366 x 768; and on 1920 x 1000 scaled by 4/3 (a 12-point desktop), 1440 x 750
// in the window's units. Where the room is short, the main window takes the room
// there is and its content scrolls; every control stays within reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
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
#include "mainwindow/Placement.h"
#include "mainwindow/QtFeedback.h"
#include "printing/PrintingFixture.h"
#include "support/MainWindowTestSupport.h"
#include "support/PaintCounter.h"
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

// The window system as a window manager and the user drive it, on a connection of
// the test's own: the frame extents a window manager announces, the frame it puts
// a window in, the keyboard focus it gives and takes.
// Sizes and places are the window system's, in device pixels.
class WindowSystem {
 public:
  WindowSystem() : c_(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(c_))
      root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  // A window put in a frame goes back to the root as the connection closes.
  ~WindowSystem() { xcb_disconnect(c_); }
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  bool Connected() const { return root_ != 0; }

  // Where `window` stands on the screen, and its size.
  QRect OnScreen(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    QRect r;
    if (geometry && at) r = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
    free(geometry);
    free(at);
    return r;
  }

  // The frame extents a window manager announces for `window`, which it does not
  // move.
  void AnnounceFrame(xcb_window_t window, QMargins frame) {
    const uint32_t extents[] = {uint32_t(frame.left()), uint32_t(frame.right()),
                                uint32_t(frame.top()), uint32_t(frame.bottom())};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_FRAME_EXTENTS"),
                        XCB_ATOM_CARDINAL, 32, 4, extents);
    xcb_flush(c_);
  }

  // Puts `window` in a frame of `frame` where it stands, as a window manager that
  // announces nothing does, and keeps the frame round it whatever size it asks
  // for (while Pump runs). The window is not moved on the screen, and told nothing.
  void PutInFrame(xcb_window_t window, QMargins frame) {
    const QRect at = OnScreen(window);
    framed_ = window;
    margins_ = frame;
    frame_ = xcb_generate_id(c_);
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    const QRect outer = at.marginsAdded(frame);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, frame_, root_, int16_t(outer.x()),
                      int16_t(outer.y()), uint16_t(outer.width()), uint16_t(outer.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &redirect);
    xcb_change_save_set(c_, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(c_, window, frame_, int16_t(frame.left()), int16_t(frame.top()));
    xcb_map_window(c_, frame_);
    xcb_flush(c_);
  }
  QRect Frame() { return frame_ ? OnScreen(frame_) : QRect(); }

  // Does what the framed window asks the window manager for: to be shown, or of
  // another size.
  void Pump() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const uint8_t type = event->response_type & ~0x80;
      if (type == XCB_MAP_REQUEST) {
        xcb_map_window(c_, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
      } else if (type == XCB_CONFIGURE_REQUEST) {
        const auto* asked = reinterpret_cast<xcb_configure_request_event_t*>(event);
        if (asked->window == framed_) Follow(*asked);
      }
      free(event);
    }
    xcb_flush(c_);
  }

  // The keyboard focus given to `window`, or to none.
  void Focus(xcb_window_t window) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(c_);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
  }

  void Follow(const xcb_configure_request_event_t& asked) {
    QRect at = OnScreen(framed_);
    if (asked.value_mask & XCB_CONFIG_WINDOW_X) at.moveLeft(asked.x);
    if (asked.value_mask & XCB_CONFIG_WINDOW_Y) at.moveTop(asked.y);
    if (asked.value_mask & XCB_CONFIG_WINDOW_WIDTH) at.setWidth(asked.width);
    if (asked.value_mask & XCB_CONFIG_WINDOW_HEIGHT) at.setHeight(asked.height);
    const QRect outer = at.marginsAdded(margins_);
    const int32_t frame[] = {outer.x(), outer.y(), outer.width(), outer.height()};
    xcb_configure_window(c_, frame_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         frame);
    const int32_t size[] = {at.width(), at.height()};
    xcb_configure_window(c_, framed_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    // Where it stands, as window managers tell a window they moved.
    xcb_configure_notify_event_t told = {};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = framed_;
    told.window = framed_;
    told.x = int16_t(at.x());
    told.y = int16_t(at.y());
    told.width = uint16_t(at.width());
    told.height = uint16_t(at.height());
    xcb_send_event(c_, 0, framed_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&told));
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_window_t frame_ = 0;
  xcb_window_t framed_ = 0;
  QMargins margins_;
};

// Whether `frame` fits in `area`, to a pixel however a scale rounds it.
bool Fits(QRect frame, QRect area) {
  return frame.width() <= area.width() + 1 && frame.height() <= area.height() + 1;
}

// The main window of a desktop whose work area is just the window: any frame
// makes the whole window larger than the room.
class ScreenFitWithoutRoom : public ScreenFit {
 protected:
  void SetUp() override {
    ScreenFit::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no window system";
    ASSERT_TRUE(system_.Connected());
    w_ = &OpenOnScreen();
    id_ = xcb_window_t(w_->winId());
    room_ = system_.OnScreen(id_);
    panel_.emplace(room_);
    QScreen* screen = w_->screen();
    ASSERT_TRUE(WaitUntil([&] { return screen->availableGeometry().size() != screen->size(); }));
    Settle();
    ASSERT_EQ(system_.OnScreen(id_).size(), room_.size()) << "the window fits its room";
  }
  void TearDown() override {
    panel_.reset();
    ScreenFit::TearDown();
  }

  // Runs the window manager's side until `done` holds, with room for a busy machine.
  bool Until(const std::function<bool()>& done) {
    return WaitUntil(
        [&] {
          system_.Pump();
          return done();
        },
        60000);
  }

  // Multiples of a 4/3 scale's 4 device pixels: the same frame in the window's units.
  static constexpr QMargins kFrame{4, 32, 4, 4};

  WindowSystem system_;
  BrachyWndw* w_ = nullptr;
  xcb_window_t id_ = 0;
  QRect room_;  // the work area, in device pixels
  std::optional<WorkArea> panel_;
};

// A frame the window manager announces after the window's last move (a frame
// extents property, and nothing more) is counted: the whole window, frame and
// all, fits the room.
TEST_F(ScreenFitWithoutRoom, TheFrameIsCountedWhenTheWindowSystemAnnouncesIt) {
  system_.AnnounceFrame(id_, kFrame);
  EXPECT_TRUE(Until([&] { return Fits(system_.OnScreen(id_).marginsAdded(kFrame), room_); }))
      << ::testing::PrintToString(system_.OnScreen(id_).marginsAdded(kFrame)) << " in "
      << ::testing::PrintToString(room_);
}

// Put in a frame by a window manager that announces nothing and moves nothing,
// the window counts the frame once the window manager activates it.
TEST_F(ScreenFitWithoutRoom, TheFrameIsCountedWhenTheWindowIsActivated) {
  system_.Focus(XCB_NONE);
  ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == nullptr; }));
  system_.PutInFrame(id_, kFrame);
  ASSERT_TRUE(Until([&] { return w_->windowHandle()->isExposed(); }));
  Settle();
  ASSERT_FALSE(Fits(system_.Frame(), room_)) << "counted before it was activated";
  system_.Focus(id_);
  EXPECT_TRUE(Until([&] {
    return QApplication::activeWindow() == w_ && Fits(system_.Frame(), room_);
  })) << ::testing::PrintToString(system_.Frame())
      << " in " << ::testing::PrintToString(room_);
}

// A click on a field the view shows half, and the window coming back after
// another was active, leave the view as it is; a control the program gives the
// focus is scrolled into view.
TEST_F(ScreenFit, AClickOrTheWindowComingBackLeavesTheViewAsItIs) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "no window system";
  BrachyWndw& w = OpenOnScreen();
  QScreen* screen = w.screen();
  // A panel leaves the window 600 device pixels, less than its design.
  WorkArea panel(QRect(0, 0, qRound(screen->geometry().width() * screen->devicePixelRatio()), 600));
  QScrollBar* down = Scroller(w)->verticalScrollBar();
  ASSERT_TRUE(WaitUntil([&] { return down->maximum() > 100; }));
  Settle();
  QLineEdit* field = w.CalcPointX();
  down->setValue(OnContent(w, field).center().y());
  Settle();
  const int value = down->value();
  const QRect view = Scroller(w)->viewport()->rect();
  ASSERT_LT(InView(w, field).top(), view.top());
  ASSERT_GT(InView(w, field).bottom(), view.top()) << "not half in view";
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                    field->mapTo(&w, QPoint(10, field->height() - 4)));
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), field) << "the click did not reach the field";
  EXPECT_EQ(down->value(), value) << "a click scrolled the view";

  // Another window active a while, then this one again, the focus on the field.
  down->setValue(value);
  QWidget other;
  ASSERT_TRUE(ShowExposed(&other));
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &other; }));
  ASSERT_TRUE(WaitUntil([&] {
    w.activateWindow();
    return QApplication::activeWindow() == &w;
  }));
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(down->value(), value) << "the window coming back scrolled the view";

  // The program gives the field the focus, as after a command.
  field->clearFocus();
  field->setFocus(Qt::OtherFocusReason);
  Settle();
  EXPECT_TRUE(view.contains(InView(w, field))) << ::testing::PrintToString(InView(w, field));
}
#endif

}  // namespace
}  // namespace tesqa::testing
