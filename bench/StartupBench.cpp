// From the application's Open event to the main window shown on the screen:
// the program state started, the window built, the preferences restored, every
// refresh run and the window exposed. Run it under Xvfb for the budget's
// figures; without a display it runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QWindow>

#include "app/App.h"
#include "mainwindow/BrachyWndw.h"

namespace {

App& Application() {
  static int argc = 1;
  static char name[] = "bench_startup";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication platform(argc, argv);
  QStandardPaths::setTestModeEnabled(true);  // the user's preferences stay untouched
  QApplication::setQuitOnLastWindowClosed(false);
  static App& app = []() -> App& {
    App::InitFileTypes();
    App& created = App::NewAppInstance();
    created.ApplicationAddMenuHandlers();
    return created;
  }();
  return app;
}

void CloseMainWindow() {
  while (BrachyWndw* w = BrachyWndw::Existing()) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_OpenToMainWindowShown(benchmark::State& state) {
  App& app = Application();
  for (auto _ : state) {
    state.PauseTiming();
    CloseMainWindow();
    state.ResumeTiming();
    app.Event_Open();
    BrachyWndw* w = BrachyWndw::Existing();
    QElapsedTimer timeout;
    timeout.start();
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && timeout.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();
  }
  state.counters["resident_MB"] = ResidentMegabytes();
  CloseMainWindow();
}
BENCHMARK(BM_OpenToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
