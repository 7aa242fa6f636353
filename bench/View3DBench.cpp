// The 3D views in the shown main window with the demo case. Run it under Xvfb:
// without a display the offscreen platform has no OpenGL, and the figures
// leave the rendering out.
// - A step of the check point by its arrow, as the user clicks it: the
//   coordinate, the Sources table, the views drawn and shown, the verdict
//   (budget <= 16 ms); the same with the 3D window open at 1024 x 1024
//   (budget <= 30 ms, one frame per view and step).
// - The small view's frame alone.
// - The repaint of one field in the main window against the same field in a
//   plain window (budget: within 2x): a window that the system composes with
//   OpenGL pays for the whole window on every repaint.
// - A pass that asks every widget in the main window to repaint, painted and
//   shown; its counters say how many widgets were painted and how many paints
//   that took (each once: as many paints as widgets). Its instructions alone,
//   for a comparison of two builds:
//     xvfb-run -a -s "-screen 0 1600x1200x24" valgrind --tool=callgrind
//       --collect-atstart=no --toggle-collect='*AskEveryWidgetToRepaint*'
//       build/release/bench/bench_view3d --benchmark_filter=BM_RepaintEveryWidget
#include <benchmark/benchmark.h>

#include <functional>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "GuiBench.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Controls.h"
#include "support/PaintCounter.h"
#include "view3d/Brachy3DWndw.h"

namespace {

using tesqa::bench::AwaitExposed;
using tesqa::bench::CloseWindows;

BrachyWndw& DemoWindow() {
  return tesqa::bench::OpenDemoWindow(tesqa::bench::EnsureShell("bench_view3d"));
}

// Counts the frames a view draws while this lives.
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
  FrameCounter(const FrameCounter&) = delete;
  FrameCounter& operator=(const FrameCounter&) = delete;

  int64_t frames = 0;

 private:
  QPointer<OpenGLSurface> surface_;
  std::function<bool()> render_;
};

// Runs the events until every counter has gone past its mark (at most 1 s), then
// what they left queued, and waits for the window system to have shown it all:
// so the whole cost of a step is counted, however the views draw and show it.
void AwaitFrames(const std::vector<std::pair<const FrameCounter*, int64_t>>& marks) {
  QElapsedTimer timeout;
  timeout.start();
  const auto drawn = [&] {
    for (const auto& [counter, mark] : marks) {
      if (counter->frames == mark) return false;
    }
    return true;
  };
  while (!drawn() && timeout.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  tesqa::bench::AwaitShown();
}

QToolButton* Arrow(BrachyWndw& w, Qt::ArrowType type) {
  for (QToolButton* b : w.CalcPointXArrows()->findChildren<QToolButton*>()) {
    if (b->arrowType() == type) return b;
  }
  return nullptr;
}

// Arrow steps up and down in turn, each awaited until every view counted drew.
void ArrowSteps(benchmark::State& state, BrachyWndw& w, std::vector<FrameCounter*> views) {
  QToolButton* up = Arrow(w, Qt::UpArrow);
  QToolButton* down = Arrow(w, Qt::DownArrow);
  if (!up || !down) {
    state.SkipWithError("no arrows");
    return;
  }
  const bool drawn = w.OpenGLSurface1()->HasContext();
  bool upward = true;
  for (auto _ : state) {
    std::vector<std::pair<const FrameCounter*, int64_t>> marks;
    if (drawn) {
      for (const FrameCounter* v : views) marks.emplace_back(v, v->frames);
    }
    (upward ? up : down)->click();
    AwaitFrames(marks);
    upward = !upward;
  }
  state.counters["opengl"] = drawn ? 1 : 0;
}

void BM_CheckPointArrowStep(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  {
    FrameCounter small(w.OpenGLSurface1());
    ArrowSteps(state, w, {&small});
    state.counters["frames"] =
        benchmark::Counter(double(small.frames), benchmark::Counter::kAvgIterations);
  }
  CloseWindows();
}
BENCHMARK(BM_CheckPointArrowStep)->Unit(benchmark::kMillisecond);

void BM_CheckPointArrowStepWith3DWindowAt1024(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  w.Show3DBtn()->click();
  Brachy3DWndw* window = Brachy3DWndw::Existing();
  if (!window) {
    state.SkipWithError("no 3D window");
    return;
  }
  AwaitExposed(*window);
  window->resize(window->size() + (QSize(1024, 1024) - window->centralWidget()->size()));
  QElapsedTimer timeout;
  timeout.start();
  while (window->centralWidget()->size() != QSize(1024, 1024) && timeout.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if (window->OpenGLSurface2()->size() != QSize(984, 984)) {
    state.SkipWithError("the 3D window did not grow to 1024 x 1024");
    return;
  }
  QCoreApplication::processEvents();
  {
    FrameCounter small(w.OpenGLSurface1());
    FrameCounter large(window->OpenGLSurface2());
    ArrowSteps(state, w, {&small, &large});
    state.counters["frames_small"] =
        benchmark::Counter(double(small.frames), benchmark::Counter::kAvgIterations);
    state.counters["frames_3d"] =
        benchmark::Counter(double(large.frames), benchmark::Counter::kAvgIterations);
  }
  CloseWindows();
}
BENCHMARK(BM_CheckPointArrowStepWith3DWindowAt1024)->Unit(benchmark::kMillisecond);

void BM_SmallViewFrame(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  {
    FrameCounter counter(w.OpenGLSurface1());
    const bool drawn = w.OpenGLSurface1()->HasContext();
    for (auto _ : state) {
      const int64_t before = counter.frames;
      w.OpenGLSurface1()->Render();
      if (drawn) AwaitFrames({{&counter, before}});
    }
    state.counters["frames"] =
        benchmark::Counter(double(counter.frames), benchmark::Counter::kAvgIterations);
  }
  CloseWindows();
}
BENCHMARK(BM_SmallViewFrame)->Unit(benchmark::kMillisecond);

// Repaints `field` and waits until the window system has it on screen.
void RepaintField(benchmark::State& state, QLineEdit* field) {
  for (auto _ : state) {
    field->repaint();
    tesqa::bench::AwaitShown();
  }
}

void BM_FieldRepaintInMainWindow(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  RepaintField(state, w.CalcPointX());
  CloseWindows();
}
BENCHMARK(BM_FieldRepaintInMainWindow)->Unit(benchmark::kMicrosecond);

// The main window's field, copied into a window that holds nothing else.
void BM_FieldRepaintInPlainWindow(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  const QLineEdit* original = w.CalcPointX();
  {
    QWidget plain;
    plain.resize(w.size());
    auto* field = new QLineEdit(&plain);
    field->setFont(original->font());
    field->setAlignment(original->alignment());
    field->setText(original->text());
    field->setGeometry(original->geometry());
    plain.show();
    AwaitExposed(plain);
    RepaintField(state, field);
  }
  CloseWindows();
}
BENCHMARK(BM_FieldRepaintInPlainWindow)->Unit(benchmark::kMicrosecond);

// Asks every widget in `window` to repaint, and waits until the window system
// shows what was painted.
[[gnu::noinline]] void AskEveryWidgetToRepaint(QWidget& window) {
  for (QWidget* w : window.findChildren<QWidget*>()) w->update();
  tesqa::bench::AwaitShown();
}

void BM_RepaintEveryWidget(benchmark::State& state) {
  BrachyWndw& w = DemoWindow();
  AskEveryWidgetToRepaint(w);
  {
    tesqa::testing::PaintCounter counter;
    AskEveryWidgetToRepaint(w);
    int paints = 0;
    for (const auto& [widget, times] : counter.paints) paints += times;
    state.counters["widgets"] = double(counter.paints.size());
    state.counters["paints"] = paints;
  }
  for (auto _ : state) AskEveryWidgetToRepaint(w);
  CloseWindows();
}
BENCHMARK(BM_RepaintEveryWidget)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
