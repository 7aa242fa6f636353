#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Controls.h"
#include "model/Module1.h"
#include "support/DemoCase.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowTestSupport.h"
#include "support/RecordingFeedback.h"
#include "view3d/Brachy3DWndw.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << s.width() << " x " << s.height();
}
QT_END_NAMESPACE

namespace {

using tesqa::testing::Settle;

bool Offscreen() {
  return QGuiApplication::platformName() == "offscreen";
}

QPalette LightPalette() {
  QPalette light = QApplication::style()->standardPalette();
  light.setColor(QPalette::Window, QColor(239, 239, 239));
  light.setColor(QPalette::WindowText, Qt::black);
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  return light;
}

// Where the mouse events of a surface arrive: its OpenGL view when it has one.
QWidget* Target(OpenGLSurface* surface) {
  return surface->View() ? static_cast<QWidget*>(surface->View()) : surface;
}

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A press at `from`, moves in steps of 10 pixels to `to`, and the release.
void Drag(OpenGLSurface* surface, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* target = Target(surface);
  Send(target, QEvent::MouseButtonPress, from, button, button);
  const QPoint delta = to - from;
  const int steps = std::max(1, std::max(std::abs(delta.x()), std::abs(delta.y())) / 10);
  for (int i = 1; i <= steps; ++i) {
    Send(target, QEvent::MouseMove, from + delta * i / steps, Qt::NoButton, button);
  }
  Send(target, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
  Settle();
}

void ExpectRotation(const X3Core::X3Quaternion* q, double x, double y, double z, double w) {
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(q->X, x, 1e-4);
  EXPECT_NEAR(q->Y, y, 1e-4);
  EXPECT_NEAR(q->Z, z, 1e-4);
  EXPECT_NEAR(q->W, w, 1e-4);
}

// Whether `colour` is within one pixel of `at`.
bool ColourNear(const QImage& image, QPoint at, QColor colour) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (image.valid(p) && image.pixelColor(p).rgb() == colour.rgb()) return true;
    }
  }
  return false;
}

class View3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { original_ = new QPalette(QApplication::palette()); }
  static void TearDownTestSuite() {
    QApplication::setPalette(*original_);
    delete original_;
  }

  void SetUp() override {
    QApplication::setPalette(LightPalette());
    tesqa::testing::CloseLiveWindow<Brachy3DWndw>();
    Module1::InitGlobals();
    w_ = &tesqa::testing::ShownWindow();
    w_->Init();
    Refresh();
  }
  void TearDown() override {
    tesqa::testing::CloseLiveWindow<Brachy3DWndw>();
    QApplication::setPalette(LightPalette());
    Module1::InitGlobals();
    Refresh();
  }

  void Refresh() {
    w_->plaqueDirty = true;
    w_->UpdateTab(Module1::gCalcMode);
    Settle();
  }

  // The 3D window as its button shows it.
  Brachy3DWndw& Shown3DWindow() {
    QPushButton* button = w_->Show3DBtn();
    QTest::mouseClick(button, Qt::LeftButton);
    Brachy3DWndw* window = Brachy3DWndw::Existing();
    EXPECT_NE(window, nullptr);
    QTest::qWaitForWindowExposed(window);
    Settle();
    return *window;
  }

  // The platform with a display must draw with OpenGL: a broken driver fails here.
  void RequireOpenGL() {
    if (Offscreen()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
    ASSERT_TRUE(OpenGLSurface::OpenGLAvailable()) << "no OpenGL on " <<
        QGuiApplication::platformName().toStdString();
  }

  BrachyWndw* w_ = nullptr;
  tesqa::testing::RecordingFeedback feedback;
  static inline QPalette* original_ = nullptr;
};

TEST_F(View3D, Screens) {
  ASSERT_NO_FATAL_FAILURE(tesqa::testing::LoadDemoCase());
  Refresh();
  Brachy3DWndw& window = Shown3DWindow();
  tesqa::testing::SaveScreenshot(*w_, "view3d-main-light.png");
  tesqa::testing::SaveScreenshot(window, "view3d-window-light.png");
  QApplication::setPalette(tesqa::testing::DarkPalette(LightPalette()));
  Refresh();
  tesqa::testing::SaveScreenshot(*w_, "view3d-main-dark.png");
  tesqa::testing::SaveScreenshot(window, "view3d-window-dark.png");
  std::cout << Module1::gPlaque.range << " cp " << Module1::gCalcPoint.x << " " << Module1::gCalcPoint.y << " " << Module1::gCalcPoint.z << "\n";
  for (auto& s : Module1::gPlaque.slots) std::cout << s.center.x << " " << s.center.y << " " << s.center.z << "\n";
}

}  // namespace
