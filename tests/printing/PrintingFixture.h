#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPrinter>
#include <QRect>

#include "app/ShellFixture.h"
#include "mainwindow/ModuleGui.h"
#include "printing/Printing.h"
#include "view3d/OpenGLSurface.h"

namespace tesqa::testing {

// A frame for `surface`: white, with a red top-left quadrant.
inline std::function<bool()> RedQuadrantRender(OpenGLSurface* surface, int* renders = nullptr) {
  return [surface, renders] {
    if (renders) ++*renders;
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    const qreal ratio = surface->devicePixelRatioF();
    const int w = qRound(surface->width() * ratio);
    const int h = qRound(surface->height() * ratio);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(0, h - h / 2, w / 2, h / 2);  // OpenGL counts rows from the bottom
    gl->glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_SCISSOR_TEST);
    return false;
  };
}

// Whether the surfaces here draw with OpenGL. Only the offscreen platform may
// lack it: with a display, a broken driver fails the test instead of skipping it.
inline bool DrawsWithOpenGL() {
  if (QGuiApplication::platformName() == "offscreen") return false;
  EXPECT_TRUE(OpenGLSurface::OpenGLAvailable())
      << "no OpenGL on " << QGuiApplication::platformName().toStdString();
  return OpenGLSurface::OpenGLAvailable();
}

// A dialog of the tests' own for the lifetime of this object; then the one before.
template <class Dialog, Dialog (*Set)(Dialog)>
class ScopedDialog {
 public:
  explicit ScopedDialog(Dialog fake) : previous_(Set(std::move(fake))) {}
  ~ScopedDialog() { Set(std::move(previous_)); }
  ScopedDialog(const ScopedDialog&) = delete;
  ScopedDialog& operator=(const ScopedDialog&) = delete;

 private:
  Dialog previous_;
};
using ScopedPrintDialog = ScopedDialog<tesqa::gui::PrintDialog, &tesqa::gui::SetPrintDialog>;
using ScopedPageSetupDialog =
    ScopedDialog<tesqa::gui::PageSetupDialog, &tesqa::gui::SetPageSetupDialog>;

// A colour that no window shows: what a fake page holds where nothing was printed.
inline constexpr QRgb kUnprinted = 0xffff00ff;

// A fake page of A4 proportions at 72 dots an inch, nothing printed on it yet.
inline QImage BlankPage(QSize size = QSize(595, 842)) {
  QImage page(size, QImage::Format_RGB32);
  page.fill(kUnprinted);
  return page;
}

// The smallest rectangle that holds every printed pixel of `page`.
inline QRect PrintedArea(const QImage& page) {
  QRect area;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (page.pixel(x, y) != kUnprinted) area |= QRect(x, y, 1, 1);
    }
  }
  return area;
}

// A shell test that starts with the printer setup of a new launch.
class PrintingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Module1::gPS.reset();
  }
  void TearDown() override {
    ShellTest::TearDown();
    Module1::gPS.reset();
  }
};

}  // namespace tesqa::testing
