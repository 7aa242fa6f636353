// One step of a check-point arrow in the main window: the coordinate, its field,
// the Sources table rebuilt and updated with every dose, the 3D views asked to
// redraw and the verdict. The window is never shown, so nothing is painted.
#include <benchmark/benchmark.h>

#include <cmath>

#include "GuiBench.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"

namespace {

using tesqa::bench::EnsureApplication;
using tesqa::bench::LoadDemo;

// The demo's seeds with copies of its first eleven turned 15 degrees about the
// x axis: 24 loaded slots.
void WidenTo24() {
  Plaque& plan = Module1::gPlaque;
  const double c = std::cos(15.0 * Module1::gD2R);
  const double s = std::sin(15.0 * Module1::gD2R);
  auto turn = [&](Point3D& p) {
    const double y = p.y * c - p.z * s;
    p.z = p.y * s + p.z * c;
    p.y = y;
  };
  for (int i = 0; i < 11; ++i) {
    Seed seed = plan.slots[size_t(i)];
    seed.slot = int64_t(plan.slots.size()) + 1;
    turn(seed.center);
    turn(seed.left);
    turn(seed.right);
    plan.slots.push_back(seed);
  }
  plan.numSlots = int64_t(plan.slots.size());
}

void ArrowStep(benchmark::State& state, bool widen) {
  EnsureApplication("bench_sources");
  // The window first: its Open event restores the preferences' physics.
  BrachyWndw& w = BrachyWndw::Instance();
  if (!w.ControlByName("CalcPointList") || !w.ControlByName("CalcPointX")) {
    state.SkipWithError("the Sources tab is not laid out");
    return;
  }
  LoadDemo();
  if (widen) WidenTo24();
  w.plaqueDirty = true;
  w.UpdateSourcesTab();
  w.UpdateQADoseField();
  bool up = true;
  for (auto _ : state) {
    if (up) {
      w.CalcPointXArrows_Up(w.CalcPointXArrows());
    } else {
      w.CalcPointXArrows_Down(w.CalcPointXArrows());
    }
    up = !up;
  }
  if (w.CalcPointList()->rowCount() != Module1::gPlaque.numSlots ||
      Module1::gPhysics.uniqueID != "6711") {
    state.SkipWithError("not the demo physics, or the table does not hold every slot");
  }
  state.counters["slots"] = double(Module1::gPlaque.numSlots);
}

void BM_ArrowStepDemo(benchmark::State& state) {
  ArrowStep(state, false);
}
void BM_ArrowStep24Seeds(benchmark::State& state) {
  ArrowStep(state, true);
}

BENCHMARK(BM_ArrowStepDemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrowStep24Seeds)->Unit(benchmark::kMicrosecond);

}  // namespace
