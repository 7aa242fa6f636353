// The Physics tab of the shown main window on the demo physics and plan. Each
// step ends with the changed controls painted and shown (budget <= 16 ms each).
// Run it under Xvfb, so the window is composed as on a desktop.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "GuiBench.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"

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
  Listbox* list = w->PhysicsList();
  list->setCurrentCell(0, 0);  // closes the editor an earlier run left open
  w->PhysicsList_CellClick(list, 3, 1, 5, 5);
  QTableWidgetItem* item = list->item(3, 1);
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
    item->setText(typed);  // what the editor commits before the key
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

BENCHMARK(BM_SwitchListMode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfLifeCommit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
