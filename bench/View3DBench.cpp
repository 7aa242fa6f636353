// A step of the check point by its arrow, as the user clicks it: the coordinate,
// the Sources table, the small 3D view rendered and the window repainted, the
// verdict (budget <= 16 ms); and the small view's frame alone. Run it under Xvfb:
// without a display the offscreen platform has no OpenGL, and the figures
// leave the rendering out.
#include <benchmark/benchmark.h>

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QStandardPaths>
#include <QToolButton>
#include <QWindow>

#include "app/App.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"

namespace {

App& Application() {
  static int argc = 1;
  static char name[] = "bench_view3d";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication platform(argc, argv);
  static App& app = []() -> App& {
    QStandardPaths::setTestModeEnabled(true);  // the user's preferences stay untouched
    QApplication::setQuitOnLastWindowClosed(false);
    App::InitFileTypes();
    App& created = App::NewAppInstance();
    created.ApplicationAddMenuHandlers();
    return created;
  }();
  return app;
}

// The main window shown with the demo case, opened as the user opens files.
BrachyWndw& DemoWindow() {
  App& app = Application();
  app.Event_Open();
  const std::filesystem::path samples = std::filesystem::path(TESQA_SOURCE_DIR) / "samples";
  app.Event_OpenDocument(samples / "I125-6711.vphys6");
  app.Event_OpenDocument(samples / "Demo-COMS16.vqa6");
  BrachyWndw& w = *BrachyWndw::Existing();
  w.TabPanel1()->setCurrentIndex(0);
  while (!(w.windowHandle() && w.windowHandle()->isExposed())) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  QApplication::processEvents();
  return w;
}

// Closes every window, so none outlives the application object.
void CloseWindows() {
  QApplication::closeAllWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the frames the small view draws while it lives.
class FrameCounter {
 public:
  explicit FrameCounter(OpenGLSurface* surface) : surface_(surface), render_(surface->onRender) {
    surface_->onRender = [this] {
      ++frames;
      return render_();
    };
  }
  ~FrameCounter() {
    if (surface_) surface_->onRender = render_;
  }

  // Runs the events until the frame asked for is drawn and finished, as the
  // window composes it; so its cost is counted.
  void AwaitFrame(int64_t before) {
    if (!surface_->HasContext()) return;
    QElapsedTimer timeout;
    timeout.start();
    while (frames == before && timeout.elapsed() < 1000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (surface_->MakeCurrent()) QOpenGLContext::currentContext()->functions()->glFinish();
  }

  int64_t frames = 0;

 private:
  QPointer<OpenGLSurface> surface_;
  std::function<bool()> render_;
};

QToolButton* Arrow(BrachyWndw& w, Qt::ArrowType type) {
  for (QToolButton* b : w.CalcPointXArrows()->findChildren<QToolButton*>()) {
    if (b->arrowType() == type) return b;
  }
  return nullptr;
}

void BM_CheckPointArrowStep(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  QToolButton* up = Arrow(w, Qt::UpArrow);
  QToolButton* down = Arrow(w, Qt::DownArrow);
  if (!up || !down) {
    state.SkipWithError("no arrows");
    return;
  }
  FrameCounter counter(w.OpenGLSurface1());
  bool upward = true;
  for (auto _ : state) {
    const int64_t before = counter.frames;
    (upward ? up : down)->click();
    counter.AwaitFrame(before);
    upward = !upward;
  }
  state.counters["frames"] =
      benchmark::Counter(double(counter.frames), benchmark::Counter::kAvgIterations);
  state.counters["opengl"] = w.OpenGLSurface1()->HasContext() ? 1 : 0;
  CloseWindows();
}
BENCHMARK(BM_CheckPointArrowStep)->Unit(benchmark::kMillisecond);

void BM_SmallViewFrame(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  FrameCounter counter(w.OpenGLSurface1());
  for (auto _ : state) {
    const int64_t before = counter.frames;
    w.OpenGLSurface1()->Render();
    counter.AwaitFrame(before);
  }
  state.counters["frames"] =
      benchmark::Counter(double(counter.frames), benchmark::Counter::kAvgIterations);
  CloseWindows();
}
BENCHMARK(BM_SmallViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace
