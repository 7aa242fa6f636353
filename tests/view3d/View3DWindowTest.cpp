/*
 * Drives the main window's small 3D view and the separate 3D window through real clicks, typed
 * text and synthetic mouse drags, then checks three things: pixels read back from each surface's
 * framebuffer against where Projected places plan points, frame counts taken by wrapping each
 * surface's onRender hook, and the quaternions the drags leave behind. The View3D fixture starts
 * every test with no 3D window, fresh globals, the light palette and a refreshed main window.
 * Tests that need drawing skip on the offscreen platform, sometimes after checking the
 * placeholders. The last test uses no fixture and calls the drawing entry point with no current
 * context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Controls.h"
#include "model/Module1.h"
#include "support/DemoCase.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowTestSupport.h"
#include "support/RecordingFeedback.h"
#include "view3d/Brachy3DWndw.h"
#include "view3d/GLDrawing.h"

// Declared in Qt's namespace so gtest finds it by argument-dependent lookup and prints a
// mismatched QSize as "w x h" rather than as raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << s.width() << " x " << s.height();
}
QT_END_NAMESPACE

namespace {

using tesqa::testing::Settle;

// These tests treat the offscreen platform as the one with no OpenGL and expect placeholders
// there.
bool Offscreen() {
  return QGuiApplication::platformName() == "offscreen";
}

using tesqa::testing::LightPalette;
using tesqa::testing::LightSchemeTest;

// `button` is the button whose state changed and `held` the buttons down after the event;
// sendEvent delivers at once, so a drag does not depend on the real cursor or the window system.
void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A press at `from`, moves in steps of 10 pixels to `to`, and the release.
void Drag(OpenGLSurface* surface, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = surface;
  Send(target, QEvent::MouseButtonPress, from, button, button);
  const QPoint delta = to - from;
  // One move per 10 pixels of the longer side, at least one: a 30-pixel drag sends moves at 10, 20
  // and 30, and a 5-pixel drag sends a single move.
  const int steps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / 10);
  for (int i = 1; i <= steps; ++i) {
    // Because i reaches steps, the last move lands exactly on `to`, so the release repeats the
    // final position rather than jumping.
    Send(target, QEvent::MouseMove, from + delta * i / steps, Qt::NoButton, button);
  }
  Send(target, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
  Settle();
}

// Compares component by component with no sign folding, so q and -q count as different. The ASSERT
// returns only from this helper, and the calling test goes on.
void ExpectRotation(const X3Core::X3Quaternion* q, double x, double y, double z, double w) {
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(q->X, x, 1e-4);
  EXPECT_NEAR(q->Y, y, 1e-4);
  EXPECT_NEAR(q->Z, z, 1e-4);
  EXPECT_NEAR(q->W, w, 1e-4);
}

// What the surface holds now, read back from its framebuffer without drawing a
// new frame; top row first.
QImage Shown(OpenGLSurface* surface) {
  // With no context there is nothing to read, and the null image makes the caller's pixel checks
  // fail.
  if (!surface->MakeCurrent()) return {};
  // The framebuffer is in device pixels, so a 472-pixel surface at ratio 2 reads back as 944 x
  // 944.
  const QSize size = surface->size() * surface->devicePixelRatio();
  QImage image(size, QImage::Format_RGBA8888);
  // RGBA8888 has the same byte order as GL_RGBA with GL_UNSIGNED_BYTE, and its 4-byte pixels keep
  // every row 4-aligned, so the rows go straight into image.bits().
  QOpenGLContext::currentContext()->functions()->glReadPixels(
      0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  // OpenGL returns the bottom row first; mirrored() flips vertically so row 0 is the top, as
  // QImage expects.
  return image.mirrored();
}

// Whether `colour` is within one pixel of `at`.
bool ColourNear(const QImage& image, QPoint at, QColor colour) {
  // The 3x3 search absorbs a pixel of rounding between Projected and the rasteriser. valid() skips
  // points off the image, and rgb() ignores alpha.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (image.valid(p) && image.pixelColor(p).rgb() == colour.rgb()) return true;
    }
  }
  return false;
}

// Where a plan point (mm) lands in a picture of the scene at the identity
// rotation: the eye 1.5 x (range + 4) mm in front of the origin, 45 degrees of
// vertical field; the scale of the scene cancels out.
QPoint Projected(const QImage& picture, double range, double x, double y, double z = 0.0) {
  const double w = picture.width();
  const double h = picture.height();
  // cot 22.5 degrees, about 2.4142, the focal factor of a 45-degree vertical field.
  const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
  // z toward the eye shortens the depth. At range 12.718 a point at z 0 lies 1.5 x 16.718 = 25.077
  // mm away.
  const double depth = 1.5 * (range + 4.0) - z;
  // Dividing by the aspect lets the height alone set the scale. In a 472 x 472 picture x = 7 gives
  // 2.4142 x 7 / 25.077, about 0.674, which lands at pixel floor(1.674 x 236) = 395.
  const double ndcX = f / (w / h) * x / depth;
  const double ndcY = f * y / depth;
  // Image rows grow downward, so y is flipped: y = 0 lands on row 236 of 472.
  return QPoint(int(std::floor((ndcX + 1.0) * w / 2.0)),
                int(std::floor(h - (ndcY + 1.0) * h / 2.0)));
}

// Exact colours, matched exactly by ColourNear: red for the check point, green along the x axis
// and cyan along the y axis.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kCyan(0, 255, 255);

class View3D : public LightSchemeTest {
 protected:
  void SetUp() override {
    LightSchemeTest::SetUp();
    tesqa::testing::CloseLiveWindow<Brachy3DWndw>();
    Module1::InitGlobals();
    w_ = &tesqa::testing::ShownWindow();
    // The main window is initialised after the globals are reset, so it starts from their
    // defaults.
    w_->Init();
    Refresh();
  }
  void TearDown() override {
    // Without OpenGL the views keep their placeholders and say so once at most.
    EXPECT_LE(feedback.logEntries.size(), Offscreen() ? 1u : 0u);
    tesqa::testing::CloseLiveWindow<Brachy3DWndw>();
    // Restores light so a dark-scheme test leaves no palette behind for the next one.
    QApplication::setPalette(LightPalette());
    Module1::InitGlobals();
    Refresh();
  }

  void Refresh() {
    // Set before UpdateTab so the tab is rebuilt from the current globals. Tests call this after
    // every change to globals or the palette.
    w_->plaqueDirty = true;
    w_->UpdateTab(Module1::gCalcMode);
    Settle();
  }

  // The 3D window as its button shows it.
  Brachy3DWndw& Shown3DWindow() {
    QPushButton* button = w_->Show3DBtn();
    // Clicks the real button. A second call returns the window already open, as the second-press
    // test expects.
    QTest::mouseClick(button, Qt::LeftButton);
    Brachy3DWndw* window = Brachy3DWndw::Existing();
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    Settle();
    return *window;
  }

  // The platform with a display must draw with OpenGL: a broken driver fails
  // here. The offscreen platform has none; its views show their placeholders.
  static void ExpectOpenGL() {
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE because the ASSERT only returns from this
    // static helper.
    ASSERT_TRUE(OpenGLSurface::OpenGLAvailable())
        << "no OpenGL on " << QGuiApplication::platformName().toStdString();
  }

  // Typed into a check-point field and committed with Return, as the user does.
  void TypeCoordinate(QLineEdit* field, const QString& text) {
    // Activates the main window first so the simulated keys reach the field.
    QApplication::setActiveWindow(w_);
    w_->activateWindow();
    field->setFocus();
    // Cleared first so the typed text replaces the old value instead of being appended to it.
    field->setText("");
    QTest::keyClicks(field, text);
    // Return commits the value; the tests then read it back from Module1::gCalcPoint.
    QTest::keyClick(field, Qt::Key_Return);
    Settle();
  }

  BrachyWndw* w_ = nullptr;
  tesqa::testing::RecordingFeedback feedback;
};

TEST_F(View3D, BothViewsDrawTheCheckPointAndTheAxesInBothSchemes) {
  ASSERT_NO_FATAL_FAILURE(tesqa::testing::LoadDemoCase());
  Refresh();
  Brachy3DWndw& window = Shown3DWindow();
  if (Offscreen()) {
    for (OpenGLSurface* surface : {w_->OpenGLSurface1(), window.OpenGLSurface2()}) {
      EXPECT_FALSE(surface->HasContext());
      EXPECT_FALSE(surface->MakeCurrent());
      EXPECT_EQ(surface->Picture().pixelColor(2, 2).rgb(), QColor(Qt::white).rgb());
    }
    GTEST_SKIP() << "the offscreen platform has no OpenGL: placeholders only";
  }
  ASSERT_NO_FATAL_FAILURE(ExpectOpenGL());
  const double range = Module1::gPlaque.range;
  // Pins the demo's range so the projected pixel positions below are known.
  ASSERT_NEAR(range, 12.718, 1e-3);
  const Point3D cp = Module1::gCalcPoint;
  ASSERT_EQ(cp.x, 7.0);
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(LightPalette()) : LightPalette());
    Refresh();
    const QString scheme = dark ? "dark" : "light";
    tesqa::testing::SaveScreenshot(*w_, "view3d-main-" + scheme + ".png");
    tesqa::testing::SaveScreenshot(window, "view3d-window-" + scheme + ".png");

    // Each surface clears to black in the dark scheme and white in the light one.
    const QColor background = dark ? Qt::black : Qt::white;
    for (OpenGLSurface* surface : {w_->OpenGLSurface1(), window.OpenGLSurface2()}) {
      SCOPED_TRACE(surface->objectName().toStdString());
      ASSERT_TRUE(surface->HasContext());
      const QImage picture = Shown(surface);
      // The read-back must cover the whole surface that Picture reports.
      ASSERT_EQ(picture.size(), surface->Picture().size());
      // The top-left corner and a point near the bottom edge show only background.
      EXPECT_EQ(picture.pixelColor(2, 2).rgb(), background.rgb());
      EXPECT_EQ(picture.pixelColor(picture.width() / 4, picture.height() - 3).rgb(),
                background.rgb());
      // Red at the check point, green at x = -1 and 4 on the x axis, cyan at y = +4 and -4 on the
      // y axis.
      EXPECT_TRUE(ColourNear(picture, Projected(picture, range, cp.x, cp.y, cp.z), kRed));
      EXPECT_TRUE(ColourNear(picture, Projected(picture, range, -1.0, 0.0), kGreen));
      EXPECT_TRUE(ColourNear(picture, Projected(picture, range, 4.0, 0.0), kGreen));
      EXPECT_TRUE(ColourNear(picture, Projected(picture, range, 0.0, 4.0), kCyan));
      EXPECT_TRUE(ColourNear(picture, Projected(picture, range, 0.0, -4.0), kCyan));
    }
  }
}

TEST_F(View3D, ACheckPointEditRedrawsBothViewsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(tesqa::testing::LoadDemoCase());
  Refresh();
  Brachy3DWndw& window = Shown3DWindow();
  TypeCoordinate(w_->CalcPointY(), "4");
  ASSERT_EQ(Module1::gCalcPoint.y, 4.0);
  if (Offscreen()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  ASSERT_NO_FATAL_FAILURE(ExpectOpenGL());
  for (OpenGLSurface* surface : {w_->OpenGLSurface1(), window.OpenGLSurface2()}) {
    SCOPED_TRACE(surface->objectName().toStdString());
    const QImage shown = Shown(surface);
    // After the edit, both views show red at the new position (7, 4) and none at the old (7, 0),
    // without any further prompt.
    EXPECT_TRUE(ColourNear(shown, Projected(shown, Module1::gPlaque.range, 7.0, 4.0), kRed));
    EXPECT_FALSE(ColourNear(shown, Projected(shown, Module1::gPlaque.range, 7.0, 0.0), kRed));
  }
}

// Counts the frames a view draws while this lives.
class FrameCount {
 public:
  // Keeps the surface's old onRender and installs a wrapper that counts each frame and then calls
  // it.
  explicit FrameCount(OpenGLSurface* surface) : surface_(surface), render_(surface->onRender) {
    // The wrapper captures `this`, so the destructor must restore the old hook before the counter
    // goes away.
    surface->onRender = [this] {
      ++frames;
      return render_();
    };
  }
  ~FrameCount() { surface_->onRender = render_; }
  int frames = 0;

 private:
  OpenGLSurface* surface_;
  std::function<bool()> render_;
};

TEST_F(View3D, AStepOfTheCheckPointOrADragDrawsEachShownViewOnce) {
  if (Offscreen()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  ASSERT_NO_FATAL_FAILURE(ExpectOpenGL());
  ASSERT_NO_FATAL_FAILURE(tesqa::testing::LoadDemoCase());
  Refresh();
  Brachy3DWndw& window = Shown3DWindow();
  QToolButton* up = nullptr;
  // Picks the up arrow among the tool buttons of the x field's arrow widget; if several match, the
  // last one wins.
  for (QToolButton* b : w_->CalcPointXArrows()->findChildren<QToolButton*>()) {
    if (b->arrowType() == Qt::UpArrow) up = b;
  }
  ASSERT_NE(up, nullptr);
  struct Step {
    const char* what;
    std::function<void()> act;
    int small;
    int large;
  };
  // Expected frames per step as {small, large}: the arrow redraws both views, and a drag redraws
  // only the view under it. Each drag is 10 pixels, so it sends a single move.
  const Step steps[] = {
      {"arrow", [&] { QTest::mouseClick(up, Qt::LeftButton); }, 1, 1},
      {"drag over the 3D window",
       [&] { Drag(window.OpenGLSurface2(), QPoint(100, 100), QPoint(110, 100)); }, 0, 1},
      {"drag over the small view",
       [&] { Drag(w_->OpenGLSurface1(), QPoint(70, 70), QPoint(70, 80)); }, 1, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    FrameCount small(w_->OpenGLSurface1());
    FrameCount large(window.OpenGLSurface2());
    step.act();
    Settle();
    // A frame scheduled later than the step would be counted by now, so extra frames fail the
    // test.
    QTest::qWait(50);  // a frame asked for later would be drawn by now
    Settle();
    EXPECT_EQ(small.frames, step.small);
    EXPECT_EQ(large.frames, step.large);
  }
  // The one arrow click stepped x from 7 to 7.1; the drags left the check point where it was.
  EXPECT_NEAR(Module1::gCalcPoint.x, 7.1, 1e-9);
}

TEST_F(View3D, NoRefreshMakesTheWindowItsButtonMakesAndShowsIt) {
  // Neither the window's opening nor a refresh made one: a refresh draws the small
  // view only.
  EXPECT_EQ(Brachy3DWndw::Existing(), nullptr);
  int smallFrames = 0;
  // Wraps the small view's render hook only for this one refresh and restores it right after.
  auto renderSmall = w_->OpenGLSurface1()->onRender;
  w_->OpenGLSurface1()->onRender = [&] {
    ++smallFrames;
    return renderSmall();
  };
  Refresh();
  w_->OpenGLSurface1()->onRender = renderSmall;
  EXPECT_EQ(Brachy3DWndw::Existing(), nullptr);
  EXPECT_EQ(tesqa::testing::WindowCount<Brachy3DWndw>(), 0);
  if (!Offscreen()) {
    EXPECT_GE(smallFrames, 1);
  }

  Brachy3DWndw& shown = Shown3DWindow();
  Brachy3DWndw* created = &shown;
  EXPECT_EQ(created->windowTitle(), "TesQA 3D View");
  EXPECT_NE(created->menuBar()->findChild<QAction*>("FileNew"), nullptr);
  // The 472-pixel surface leaves a 20-pixel margin on each side of the 512-pixel content.
  EXPECT_EQ(created->centralWidget()->size(), QSize(512, 512));
  OpenGLSurface* surface = created->OpenGLSurface2();
  EXPECT_EQ(tesqa::testing::OnContent(*created, surface), QRect(20, 20, 472, 472));
  EXPECT_EQ(surface->focusPolicy(), Qt::StrongFocus);
  ExpectRotation(created->Rotation.get(), 0, 0, 0, 1);

  // Closed, neither a refresh nor Clear makes it again.
  tesqa::testing::CloseLiveWindow<Brachy3DWndw>();
  Refresh();
  // The default button, the Clear of the comment above, must not recreate the window either.
  QTest::mouseClick(w_->DefaultBtn(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Brachy3DWndw::Existing(), nullptr);
  EXPECT_EQ(tesqa::testing::WindowCount<Brachy3DWndw>(), 0);
}

TEST_F(View3D, ASecondPressOnItsButtonBringsTheWindowToTheFrontAsItIs) {
  Brachy3DWndw* created = &Shown3DWindow();
  Brachy3DWndw& shown = Shown3DWindow();
  EXPECT_EQ(&shown, created);
  EXPECT_TRUE(shown.isVisible());
  Drag(shown.OpenGLSurface2(), QPoint(100, 100), QPoint(130, 100));
  // Kept so each later press can be shown to leave the same window with the same rotation.
  const X3Core::X3Quaternion turned = *shown.Rotation;
  // A second press brings it to the front as it is, minimised or not.
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised" : "shown");
    if (minimised) {
      created->showMinimized();
      Settle();
      ASSERT_TRUE(created->isMinimized());
    }
    QTest::mouseClick(w_->Show3DBtn(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Brachy3DWndw::Existing(), created);
    EXPECT_TRUE(created->isVisible());
    EXPECT_FALSE(created->isMinimized());
    EXPECT_EQ(tesqa::testing::WindowCount<Brachy3DWndw>(), 1);
    ExpectRotation(created->Rotation.get(), turned.X, turned.Y, turned.Z, turned.W);
  }
}

// Closed, the 3D window gives the focus back as About and Help do: the main window
// is active again with its focus where it was, so the next key typed goes there.
TEST_F(View3D, ClosedItGivesTheFocusBackWhereItWas) {
  QLineEdit* field = w_->CalcPointX();
  // Retried because activation and focus can land late on a windowing system.
  ASSERT_TRUE(tesqa::testing::WaitUntil([&] {
    w_->activateWindow();
    QApplication::setActiveWindow(w_);
    field->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget() == field;
  }));
  w_->Show3DBtn()->click();
  // A QPointer turns null once the window is deleted, so the test can see that closing destroyed
  // it.
  const QPointer<Brachy3DWndw> opened = Brachy3DWndw::Existing();
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
  ASSERT_TRUE(tesqa::testing::WaitUntil([&] { return QApplication::activeWindow() == opened; }))
      << "never active";
  opened->close();  // as its close button does
  // Runs the pending deleteLater so the window is gone before the focus is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
  EXPECT_TRUE(opened.isNull());
  EXPECT_TRUE(tesqa::testing::WaitUntil([&] { return QApplication::activeWindow() == w_; }))
      << "the main window is not active again";
  EXPECT_EQ(QApplication::focusWidget(), field);
  const QString before = field->text();
  // Sent to the main window's handle, not the field, so the key goes wherever focus really is; End
  // first makes the '5' an append.
  QTest::keyClick(w_->windowHandle(), Qt::Key_End);
  QTest::keyClick(w_->windowHandle(), '5');
  Settle();
  EXPECT_EQ(field->text(), before + "5") << "the key went elsewhere";
  field->setText(before);  // typed, never committed
}

TEST_F(View3D, DragsTurnOnlyTheirOwnViewAndOnlyWithTheLeftButton) {
  Brachy3DWndw& window = Shown3DWindow();
  OpenGLSurface* big = window.OpenGLSurface2();
  OpenGLSurface* small = w_->OpenGLSurface1();

  // 90 pixels right gives 90 degrees about the view's y axis, one degree per pixel: (0, sin 45, 0,
  // cos 45).
  Drag(big, QPoint(100, 200), QPoint(190, 200));
  ExpectRotation(window.Rotation.get(), 0, 0.7071068, 0, 0.7071068);
  ExpectRotation(w_->Rotation.get(), 0, 0, 0, 1);

  // A right-button drag leaves the rotation as it was.
  Drag(big, QPoint(100, 200), QPoint(100, 300), Qt::RightButton);
  ExpectRotation(window.Rotation.get(), 0, 0.7071068, 0, 0.7071068);

  // 30 pixels down over the small view: 30 degrees about the view's x axis.
  Drag(small, QPoint(70, 40), QPoint(70, 70));
  const double half = 15.0 * M_PI / 180.0;
  ExpectRotation(w_->Rotation.get(), std::sin(half), 0, 0, std::cos(half));
  ExpectRotation(window.Rotation.get(), 0, 0.7071068, 0, 0.7071068);

  // Closed and opened again by its button: a new window at the identity.
  tesqa::testing::CloseLiveWindow<Brachy3DWndw>();
  EXPECT_EQ(Brachy3DWndw::Existing(), nullptr);
  ExpectRotation(Shown3DWindow().Rotation.get(), 0, 0, 0, 1);
}

TEST_F(View3D, TheSurfaceKeepsItsMarginsAsTheWindowResizes) {
  Brachy3DWndw& window = Shown3DWindow();
  struct Case {
    QSize content;
    QSize surface;
  };
  // The surface is the content less two 20-pixel margins, with the content clamped to 256..1024:
  // 100 gives 216, 512 x 256 gives 472 x 216, and 2000 gives 984.
  for (const Case& c : {Case{{100, 100}, {216, 216}}, Case{{512, 256}, {472, 216}},
                        Case{{2000, 2000}, {984, 984}}}) {
    tesqa::testing::ResizeContent(window, c.content, QSize(256, 256), QSize(1024, 1024));
    EXPECT_EQ(window.OpenGLSurface2()->size(), c.surface);
    EXPECT_EQ(tesqa::testing::OnContent(window, window.OpenGLSurface2()).topLeft(), QPoint(20, 20));
  }
  if (!Offscreen() && window.OpenGLSurface2()->HasContext()) {
    tesqa::testing::ResizeContent(window, {512, 256}, QSize(256, 256), QSize(1024, 1024));
    const QImage picture = window.OpenGLSurface2()->Picture();
    // Landscape: the height sets the scale and the framing, the x axis still in place.
    EXPECT_TRUE(ColourNear(picture, Projected(picture, Module1::gPlaque.range, -1.0, 0.0), kGreen));
  }
}

TEST(View3DWithoutOpenGL, AContextWithoutOpenGLDrawsNothingAndTheRunSaysSoOnce) {
  tesqa::testing::RecordingFeedback feedback;
  // Releases any current context so the drawing entry point finds none.
  if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
  int drawn = 0;
  for (int i = 0; i < 3; ++i) {
    tesqa::view3d::DrawOnCurrentContext([&](tesqa::view3d::Drawing&) { ++drawn; });
  }
  // The callback never runs without a context, in any of the three calls.
  EXPECT_EQ(drawn, 0);
  // Once in the run: an earlier test without OpenGL may have said it already.
  ASSERT_LE(feedback.logEntries.size(), 1u);
  if (!Offscreen()) {
    // With a display, this test's own calls must produce exactly the one entry.
    ASSERT_EQ(feedback.logEntries.size(), 1u);
  }
  for (const std::string& entry : feedback.logEntries) {
    EXPECT_NE(entry.find("OpenGL"), std::string::npos) << entry;
  }
}

}  // namespace
