// The 3D views on the user's road: start, the demo case dropped on the window,
// "3D Window...". Every window stays a raster window; without OpenGL the views
// show their placeholders and the run says so once.
#include <gtest/gtest.h>

#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QSurface>
#include <QWindow>

#include "app/DocumentFixture.h"
#include "app/ShellFixture.h"
#include "mainwindow/Controls.h"
#include "mainwindow/DarkMode.h"
#include "support/GuiTestSupport.h"
#include "view3d/Brachy3DWndw.h"

namespace tesqa::testing {
namespace {

// Where OpenGL is not to be had: the offscreen platform, or a display whose
// OpenGL the run switched off.
bool OpenGLSwitchedOff() {
  return QGuiApplication::platformName() == "offscreen" ||
         qgetenv("QT_XCB_GL_INTEGRATION") == "none";
}

// No widget of any window is composed with OpenGL, and every shown window is a
// raster window.
void ExpectRasterWindows() {
  for (QWidget* widget : QApplication::allWidgets()) {
    EXPECT_FALSE(widget->inherits("QOpenGLWidget"))
        << widget->window()->objectName().toStdString() << " holds an OpenGL widget";
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !top->windowHandle()) continue;
    EXPECT_EQ(top->windowHandle()->surfaceType(), QSurface::RasterSurface)
        << top->objectName().toStdString();
  }
}

class View3DRoad : public ShellTest {
 protected:
  void TearDown() override {
    CloseLiveWindow<Brachy3DWndw>();
    ShellTest::TearDown();
  }
};

TEST_F(View3DRoad, StartDemoAndThe3DWindowKeepRasterWindowsWithOrWithoutOpenGL) {
  TheApp().Event_Open();
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kPatientMs));
  Settle();
  {
    SCOPED_TRACE("start");
    ExpectRasterWindows();
  }

  ASSERT_TRUE(DropFiles(w->centralWidget(), {SampleFile("I125-6711.vphys6")}));
  ASSERT_TRUE(DropFiles(w->centralWidget(), {SampleFile("Demo-COMS16.vqa6")}));
  ASSERT_EQ(Module1::gPlaque.slots.size(), 13u);
  ASSERT_EQ(w->TabPanel1()->currentIndex(), 0);
  {
    SCOPED_TRACE("demo");
    ExpectRasterWindows();
  }

  QTest::mouseClick(w->Show3DBtn(), Qt::LeftButton);
  Brachy3DWndw* window = Brachy3DWndw::Existing();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kPatientMs));
  Settle();
  {
    SCOPED_TRACE("3D window");
    ExpectRasterWindows();
  }

  const bool drawn = !OpenGLSwitchedOff();
  for (OpenGLSurface* surface : {w->OpenGLSurface1(), window->OpenGLSurface2()}) {
    SCOPED_TRACE(surface->objectName().toStdString());
    EXPECT_EQ(surface->HasContext(), drawn);
    const QImage shown = surface->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // The scene has its red check point in the middle; a placeholder is blank.
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (shown.pixel(x, y) == qRgb(255, 0, 0)) ++red;
      }
    }
    if (drawn) {
      EXPECT_GT(red, 0);
    } else {
      EXPECT_EQ(red, 0);
      const QRgb blank = tesqa::gui::IsDarkMode() ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      EXPECT_EQ(shown.pixel(shown.width() / 2, 2), blank);
    }
  }

  int namingOpenGL = 0;
  for (const std::string& entry : feedback.logEntries) {
    if (entry.find("OpenGL") != std::string::npos) ++namingOpenGL;
  }
  if (!drawn && QGuiApplication::platformName() != "offscreen") {
    EXPECT_EQ(namingOpenGL, 1) << "once for the run";
  } else if (!drawn) {
    EXPECT_LE(namingOpenGL, 1) << "an earlier test of the run may have said it";
  } else {
    EXPECT_EQ(namingOpenGL, 0);
  }
}

}  // namespace
}  // namespace tesqa::testing
