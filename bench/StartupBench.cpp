// From start to the main window shown on the screen (budget <= 500 ms): a new
// process makes the platform's application object, runs the start-up steps and
// the Open event (the program state, the window built, the preferences restored,
// every refresh) until the window system shows the window; its resident memory
// then, and with the demo case opened and the 3D window shown (budget <= 150 MB).
// The Open event again in a running program, for comparison. A start right after
// a Quit, its settings written by that Quit just now, against one whose settings
// are older than a minute (budget: no slower). Run it under Xvfb for the budget's
// figures; without a display it runs on the offscreen platform.
//
// The benchmarks in new processes come first: a child can only start the
// platform while this process has not started it.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>

#include "GuiBench.h"
#include "app/App.h"
#include "app/Documents.h"
#include "mainwindow/BrachyWndw.h"
#include "view3d/Brachy3DWndw.h"

namespace {

using tesqa::bench::AwaitExposed;
using tesqa::bench::ResidentMegabytes;

// What a child process measured, written to its parent through a pipe.
struct ChildReport {
  double residentMB = 0.0;
  bool ok = false;
};

// Runs `child` in a new process and waits for its report; the time from the
// start of the process to the report goes to `seconds`.
ChildReport InNewProcess(ChildReport (*child)(), double& seconds) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const ChildReport report = child();
    [[maybe_unused]] const auto written = write(fds[1], &report, sizeof report);
    _exit(0);  // the platform is left as it is: its teardown is no part of the start
  }
  close(fds[1]);
  ChildReport report;
  const bool read_ok = pid > 0 && read(fds[0], &report, sizeof report) == sizeof report;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  if (!read_ok) report.ok = false;
  return report;
}

// The start-up steps of the program and its Open event, until the window shows.
BrachyWndw& Start() {
  App& app = tesqa::bench::EnsureShell("bench_startup");
  app.Event_Open();
  BrachyWndw& w = *BrachyWndw::Existing();
  AwaitExposed(w);
  return w;
}

ChildReport StartToWindow() {
  Start();
  return {ResidentMegabytes(), true};
}

// A start and a Quit: the window closed writes the settings, as the user's Quit does.
ChildReport StartAndQuit() {
  BrachyWndw& w = Start();
  return {ResidentMegabytes(), w.close()};
}

// A start whose settings files, whatever their times, count as written long ago.
ChildReport StartWithOldSettings() {
  tesqa::SetDocumentClock([] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += 3600;
    return now;
  });
  return StartToWindow();
}

ChildReport StartWithDemoAnd3DWindow() {
  App& app = tesqa::bench::EnsureShell("bench_startup");
  BrachyWndw& w = tesqa::bench::OpenDemoWindow(app);
  w.Show3DBtn()->click();
  Brachy3DWndw* window = Brachy3DWndw::Existing();
  if (!window) return {};
  AwaitExposed(*window);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  return {ResidentMegabytes(), true};
}

// Xvfb starts afresh when its last client leaves and meanwhile refuses the next:
// a process of ours stays connected to the display while the children come and go.
class DisplayKept {
 public:
  DisplayKept() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || socketpair(AF_UNIX, SOCK_STREAM, 0, ends_) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ends_[0]);
      int argc = 1;
      char name[] = "bench_startup_display";
      char* argv[] = {name, nullptr};
      QGuiApplication connected(argc, argv);
      char byte = 1;
      [[maybe_unused]] const auto told = write(ends_[1], &byte, 1);
      [[maybe_unused]] const auto ended = read(ends_[1], &byte, 1);  // until the parent is done
      _exit(0);
    }
    close(ends_[1]);
    char byte = 0;
    if (pid_ > 0) [[maybe_unused]]
      const auto heard = read(ends_[0], &byte, 1);
  }
  ~DisplayKept() {
    if (pid_ <= 0) return;
    close(ends_[0]);
    waitpid(pid_, nullptr, 0);
  }
  DisplayKept(const DisplayKept&) = delete;
  DisplayKept& operator=(const DisplayKept&) = delete;

 private:
  int ends_[2] = {-1, -1};
  pid_t pid_ = -1;
};

void InNewProcesses(benchmark::State& state, ChildReport (*child)()) {
  if (QApplication::instance()) {
    state.SkipWithError("this process has started the platform already");
    return;
  }
  const DisplayKept display;
  ChildReport last;
  for (auto _ : state) {
    double seconds = 0.0;
    last = InNewProcess(child, seconds);
    if (!last.ok) {
      state.SkipWithError("the child process failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["resident_MB"] = last.residentMB;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartToMainWindowShown(benchmark::State& state) {
  InNewProcesses(state, StartToWindow);
}
BENCHMARK(BM_StartToMainWindowShown)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// A start right after a Quit, its settings just written by that Quit, and a start
// after the same Quit whose settings count as older than a minute, in turns, so
// that a busy machine weighs on both alike: their reads alone set them apart. The
// time is the first's; the counters give the medians of both and their ratio.
void BM_StartRightAfterQuit(benchmark::State& state) {
  if (QApplication::instance()) {
    state.SkipWithError("this process has started the platform already");
    return;
  }
  const DisplayKept display;
  std::vector<double> afterQuit;
  std::vector<double> olderSettings;
  for (auto _ : state) {
    for (ChildReport (*start)() : {StartToWindow, StartWithOldSettings}) {
      double seconds = 0.0;
      if (!InNewProcess(StartAndQuit, seconds).ok || !InNewProcess(start, seconds).ok) {
        state.SkipWithError("a child process failed");
        return;
      }
      (start == StartToWindow ? afterQuit : olderSettings).push_back(seconds * 1e3);
    }
    state.SetIterationTime(afterQuit.back() / 1e3);
  }
  state.counters["after_quit_ms"] = Median(afterQuit);
  state.counters["older_settings_ms"] = Median(olderSettings);
  state.counters["ratio"] = Median(afterQuit) / Median(olderSettings);
}
BENCHMARK(BM_StartRightAfterQuit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_StartWithDemoAnd3DWindowShown(benchmark::State& state) {
  InNewProcesses(state, StartWithDemoAnd3DWindow);
}
BENCHMARK(BM_StartWithDemoAnd3DWindowShown)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void CloseMainWindow() {
  while (BrachyWndw* w = BrachyWndw::Existing()) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_OpenToMainWindowShown(benchmark::State& state) {
  App& app = tesqa::bench::EnsureShell("bench_startup");
  for (auto _ : state) {
    state.PauseTiming();
    CloseMainWindow();
    state.ResumeTiming();
    app.Event_Open();
    AwaitExposed(*BrachyWndw::Existing());
  }
  state.counters["resident_MB"] = ResidentMegabytes();
  CloseMainWindow();
}
BENCHMARK(BM_OpenToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
