// The Physics tab of the shown main window on the demo physics and plan. Each
// step ends with the changed controls painted and shown (budget <= 16 ms each).
// The largest physics that the readers accept switches its list mode in under a
// second and adds under 300 MB.
// Run it under Xvfb, so the window is composed as on a desktop.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "GuiBench.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"
#include "model/Physics.h"

namespace {

// The window with the demo case opened as the user opens it, then turned to its
// Physics tab; null when the tab is not laid out.
BrachyWndw* DemoOnPhysicsTab() {
  BrachyWndw& w = tesqa::bench::OpenDemoWindow(tesqa::bench::EnsureShell("bench_physics_tab"));
  if (!w.ControlByName("PhysicsList") || !w.ControlByName("Canvas2")) return nullptr;
  Module1::gCalcMode = 1;
  w.TabPanel1()->setCurrentIndex(1);
  w.plaqueDirty = true;
  w.grListDirty = true;
  w.UpdateTab(1);
  tesqa::bench::AwaitExposed(w);
  return &w;
}

// A user's click on the other list-mode button: the table rebuilt in that mode,
// the tab refreshed and the window repainted.
void BM_SwitchListMode(benchmark::State& state) {
  BrachyWndw* w = DemoOnPhysicsTab();
  if (!w) {
    state.SkipWithError("the Physics tab is not laid out");
    return;
  }
  for (auto _ : state) {
    if (Module1::gTG43ListMode == 0) {
      w->frtBtnDirty = true;
      w->PhysicsFrtBtn_Action(w->PhysicsFrtBtn());
    } else {
      w->grBtnDirty = true;
      w->PhysicsGrBtn_Action(w->PhysicsGrBtn());
    }
    tesqa::bench::AwaitShown();
  }
  if (w->PhysicsList()->rowCount() != 16 && w->PhysicsList()->rowCount() != 11) {
    state.SkipWithError("not the demo physics tables");
  }
}

// Return in the half-life field with a changed value: every dose recomputed, the
// tab refreshed, the verdict and the tab painted.
void BM_HalfLifeCommit(benchmark::State& state) {
  BrachyWndw* w = DemoOnPhysicsTab();
  if (!w) {
    state.SkipWithError("the Physics tab is not laid out");
    return;
  }
  QLineEdit* field = w->PhysicsHalfLifeField();
  bool longer = true;
  for (auto _ : state) {
    field->setText(longer ? "60.5" : "59.4");
    field->setModified(true);
    longer = !longer;
    w->PhysicsHalfLifeField_KeyDown(field, QString(QChar(13)));
    w->QARatioRoundRect()->repaint();
    w->QADoseField()->repaint();
    w->TabPanel1()->currentWidget()->repaint();
    tesqa::bench::AwaitShown();
  }
  if (Module1::gPhysics.halfLife != 59.4 && Module1::gPhysics.halfLife != 60.5) {
    state.SkipWithError("the commit did not reach the physics");
  }
}

// Return in an open cell of the g(r) table with a value typed into it: the point
// written, every dose recomputed, the tab refreshed, the table, the plot and the
// verdict painted.
void BM_CellCommit(benchmark::State& state) {
  BrachyWndw* w = DemoOnPhysicsTab();
  if (!w) {
    state.SkipWithError("the Physics tab is not laid out");
    return;
  }
  OnDemandListbox* list = w->PhysicsList();
  list->setCurrentCell(0, 0);  // closes the editor an earlier run left open
  w->PhysicsList_CellClick(list, 3, 1, 5, 5);
  QLineEdit* editor = list->CellEditor(3, 1);
  if (editor == nullptr) {
    state.SkipWithError("no cell editor opened");
    return;
  }
  const QString dose = w->QADoseField()->text();
  bool higher = true;
  for (auto _ : state) {
    const QString typed = higher ? "1.2" : "1.071";
    higher = !higher;
    editor->setText(typed);  // as typed: the editor knows it was changed
    editor->setModified(true);
    list->SetText(3, 1, typed);  // what the editor commits before the key
    w->PhysicsList_CellKeyDown(list, 3, 1, QString(QChar(13)));
    list->viewport()->repaint();
    w->Canvas2()->repaint();
    w->QARatioRoundRect()->repaint();
    w->QADoseField()->repaint();
    tesqa::bench::AwaitShown();
  }
  const double y = Module1::gPhysics.gr_line.dataPts[3].y;
  if (y != 1.2 && y != 1.071) state.SkipWithError("the commit did not reach the curve");
  if (y == 1.2 && w->QADoseField()->text() == dose) state.SkipWithError("the dose did not follow");
}

// The largest physics the readers accept, in the shapes that make the largest
// tables: the program's own binary file, written here and opened as the user
// opens it.
enum Shape : int64_t {
  // One curve of the most points beside the most curves, the points left spread
  // over them: 100 000 rows of 2 000 columns.
  kWidest,
  // The most points in the fewest curves: 100 000 rows in both list modes.
  kLongest,
};

std::filesystem::path WriteLargestPhysics(Shape shape) {
  Physics physics;
  physics.Init();
  const auto curve = [](int64_t n, double a0) {
    CurveRecord c;
    c.Init();
    c.a0 = a0;
    c.dataPts.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) c.dataPts.push_back({i * 0.25, 1.0 - i * 1e-6});
    c.numPoints = n;
    return c;
  };
  const int64_t most = CurveRecord::kMaxPoints;
  int64_t left = Physics::kMaxTotalPoints;
  physics.anisotropy.clear();
  if (shape == kWidest) {
    physics.gr_line = curve(1, 0.0);
    physics.gr_point = curve(1, 0.0);
    left -= 2;
    physics.anisotropy.push_back(curve(most, 0.25));
    left -= most;
    const int64_t others = Physics::kMaxAnisoCurves - 1;
    for (int64_t k = 0; k < others; ++k) {
      physics.anisotropy.push_back(curve(left / others, 0.5 + k * 0.01));
    }
  } else {
    physics.gr_line = curve(most / 2, 0.0);
    physics.gr_point = curve(most / 2, 0.0);
    left -= most;
    while (left >= most) {
      physics.anisotropy.push_back(curve(most, 0.25 * double(physics.anisotropy.size() + 1)));
      left -= most;
    }
  }
  physics.numAnisoCurves = static_cast<int64_t>(physics.anisotropy.size());
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("tesqa-bench-largest-" + std::to_string(::getpid()) + ".tesqa");
  std::ofstream out(file, std::ios::binary);
  const Physics kept = Module1::gPhysics;
  const int64_t mode = Module1::gTG43ListMode;
  Module1::gPhysics = physics;
  Module1::gTG43ListMode = 0;
  Module1::gPhysics.WriteBinaryFile(out);
  Module1::gPhysics = kept;
  Module1::gTG43ListMode = mode;
  return file;
}

// A user's click on the other list-mode button with the largest physics the
// readers accept loaded: the table rebuilt in that mode and the window repainted
// (budget: under a second, under 300 MB added). The counters give the file's
// size, the rows and columns of the F(r,theta) table, and the resident memory
// that opening the file and the switches added.
void BM_SwitchListModeLargestFile(benchmark::State& state) {
  BrachyWndw* w = DemoOnPhysicsTab();
  if (!w) {
    state.SkipWithError("the Physics tab is not laid out");
    return;
  }
  const double before = tesqa::bench::ResidentMegabytes();
  const std::filesystem::path file = WriteLargestPhysics(static_cast<Shape>(state.range(0)));
  w->OpenFile(file);
  tesqa::bench::AwaitShown();
  const double opened = tesqa::bench::ResidentMegabytes();
  int columns = 0;
  int rows = 0;
  for (auto _ : state) {
    if (Module1::gTG43ListMode == 0) {
      w->frtBtnDirty = true;
      w->PhysicsFrtBtn_Action(w->PhysicsFrtBtn());
      columns = w->PhysicsList()->columnCount();
      rows = w->PhysicsList()->rowCount();
    } else {
      w->grBtnDirty = true;
      w->PhysicsGrBtn_Action(w->PhysicsGrBtn());
    }
    tesqa::bench::AwaitShown();
  }
  const double after = tesqa::bench::ResidentMegabytes();
  state.counters["file_MB"] = double(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
  state.counters["rows"] = rows;
  state.counters["columns"] = columns;
  state.counters["open_added_MB"] = opened - before;
  state.counters["switches_added_MB"] = after - opened;
  std::filesystem::remove(file);
  if (rows != CurveRecord::kMaxPoints) state.SkipWithError("the file was not shown whole");
  // The demo again for the benchmarks that follow.
  w->OpenFile(tesqa::bench::kSamples / "I125-6711.vphys6");
}

BENCHMARK(BM_SwitchListMode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchListModeLargestFile)
    ->Arg(kWidest)
    ->Arg(kLongest)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_HalfLifeCommit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
