#pragma once

// What the benchmarks of the window share: one application object, on the
// display when there is one (run them under Xvfb: the windows are then real,
// composed by the window system, and the 3D views draw with OpenGL), else on the
// offscreen platform; the demo case read with the core readers or opened as the
// user opens it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <pugixml.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include "DemoDocuments.h"
#include "app/App.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"

namespace tesqa::bench {

// The application object, made once for the process under the given name.
inline void EnsureApplication(const char* programName) {
  static int argc = 1;
  static char name[64] = {};
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() != nullptr) return;
  qstrncpy(name, programName, sizeof name);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);              // lives as long as the process
  QStandardPaths::setTestModeEnabled(true);  // the user's preferences stay untouched
  QApplication::setQuitOnLastWindowClosed(false);
  Module1::InitGlobals();
}

// The application object with the program's start-up steps run, as main runs them.
inline App& EnsureShell(const char* programName) {
  EnsureApplication(programName);
  static App& app = []() -> App& {
    App::InitFileTypes();
    App& created = App::NewAppInstance();
    created.ApplicationAddMenuHandlers();
    return created;
  }();
  return app;
}

// Runs the events until the window system shows `w` (at most 5 s), then once more.
inline void AwaitExposed(QWidget& w) {
  QElapsedTimer timeout;
  timeout.start();
  while (!(w.windowHandle() && w.windowHandle()->isExposed()) && timeout.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  QApplication::processEvents();
}

// Runs what a step left queued, then waits until the window system shows it: a
// window composed with OpenGL paints a repaint asked for at once only later, so
// without this its cost would go uncounted.
inline void AwaitShown() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QGuiApplication::sync();
}

// The demo physics bundle and QA export in the program state.
inline void LoadDemo() {
  if (!Module1::gPhysics.ReadXML(ParsedFile(kDemoPhysicsFile))) {
    throw std::runtime_error("demo physics");
  }
  Module1::gPlaque.Read(ParsedFile(kDemoExportFile));
}

// The main window opened by the application's Open event and shown with the demo
// case, its files opened as the user opens them; on the Sources tab.
inline BrachyWndw& OpenDemoWindow(App& app) {
  app.Event_Open();
  app.Event_OpenDocument(kSamples / "I125-6711.vphys6");
  app.Event_OpenDocument(kSamples / "Demo-COMS16.vqa6");
  BrachyWndw& w = *BrachyWndw::Existing();
  w.TabPanel1()->setCurrentIndex(0);
  AwaitExposed(w);
  return w;
}

// Closes every window, so none outlives the application object.
inline void CloseWindows() {
  QApplication::closeAllWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The process's resident memory.
inline double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace tesqa::bench
