#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QWidget>

#include "printing/Printing.h"
#include "printing/PrintingFixture.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"
#include "view3d/OpenGLSurface.h"

namespace {

using tesqa::testing::DrawsWithOpenGL;
using tesqa::testing::RecordingFeedback;
using tesqa::testing::WaitUntil;

constexpr char kCaptureFailed[] = "Error: Module1.GetPictureFromSurface";

// A window holding one OpenGL surface of the main window's 3D view width whose
// frame is white with a red top-left quadrant.
class QuadrantSurface {
 public:
  QuadrantSurface() {
    window.resize(kWidth + 20, kHeight + 20);
    surface = new OpenGLSurface(&window);
    surface->setGeometry(10, 10, kWidth, kHeight);
    surface->onRender = tesqa::testing::RedQuadrantRender(surface, &renders);
  }

  // Shows the window and waits for the first frame.
  bool ShowAndRender() {
    tesqa::testing::ShowExposed(&window);
    return WaitUntil([this] { return renders > 0; });
  }

  static constexpr int kWidth = 146;  // rows of 438 bytes, 2 of them padding
  static constexpr int kHeight = 100;
  QWidget window;
  OpenGLSurface* surface;
  int renders = 0;
};

// Every pixel of `picture` is red in the top-left quadrant and white elsewhere;
// the first pixel that is not, as "(x, y) is #rrggbb", or "" when all are.
std::string QuadrantMismatch(const QImage& picture, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const QRgb expected =
          (x < width / 2 && y < height / 2) ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
      const QRgb got = picture.pixel(x, y);
      if (got != expected) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               QColor(got).name().toStdString();
      }
    }
  }
  return "";
}

TEST(Capture, ReadsWhatTheSurfaceHoldsUprightUnshearedAndInItsColours) {
  if (!DrawsWithOpenGL()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  RecordingFeedback feedback;
  QuadrantSurface q;
  ASSERT_TRUE(q.ShowAndRender());
  const int rendered = q.renders;

  const QImage shown = Module1::GetPictureFromSurface(q.surface);
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(146, 100));
  const QImage picture = shown.scaled(146, 100);  // the same on a display of ratio 1
  EXPECT_EQ(QuadrantMismatch(picture, 146, 100), "");
  EXPECT_EQ(q.renders, rendered) << "a capture reads the frame, it draws none";

  // Printing hides the surface before its picture is taken.
  q.surface->hide();
  EXPECT_EQ(QuadrantMismatch(Module1::GetPictureFromSurface(q.surface).scaled(146, 100), 146, 100),
            "");
  EXPECT_TRUE(feedback.logEntries.empty());
}

TEST(Capture, OfASurfaceWithoutAFrameFailsWithOneLogLine) {
  if (!DrawsWithOpenGL()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  RecordingFeedback feedback;
  OpenGLSurface neverShown;  // its context is made when it is first shown
  neverShown.resize(146, 146);
  EXPECT_TRUE(Module1::GetPictureFromSurface(&neverShown).isNull());
  EXPECT_TRUE(Module1::GetPictureFromSurface(nullptr).isNull());
  EXPECT_EQ(feedback.logEntries, (std::vector<std::string>{kCaptureFailed, kCaptureFailed}));
  EXPECT_TRUE(feedback.messages.empty());
}

TEST(Capture, WithoutOpenGLIsThePlaceholdersPicture) {
  if (OpenGLSurface::OpenGLAvailable()) GTEST_SKIP() << "OpenGL is there";
  RecordingFeedback feedback;
  QWidget window;
  auto* surface = new OpenGLSurface(&window);
  surface->setGeometry(0, 0, 146, 146);
  tesqa::testing::ShowExposed(&window);
  const QImage picture = Module1::GetPictureFromSurface(surface);
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(146, 146));
  EXPECT_EQ(picture.pixelColor(70, 70), QColor(255, 255, 255));  // the light scheme's blank
  // The run may say once that it goes without OpenGL; the capture is no failure.
  for (const std::string& entry : feedback.logEntries) EXPECT_NE(entry, kCaptureFailed);
}

}  // namespace
