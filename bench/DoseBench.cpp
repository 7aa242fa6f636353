// Full recompute of the QA check: for every slot distance, angle, decay and
// dose, then the sum, ratio and verdict (budgets: 24 seeds <= 5 us, 1000 seeds
// <= 200 us, linear), and reading the demo case with its first computation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "DemoDocuments.h"
#include "dose/QACheck.h"
#include "model/Module1.h"

namespace {

using tesqa::bench::ParsedFile;

Physics DemoPhysics() {
  Physics physics;
  physics.Init();
  if (!physics.ReadXML(ParsedFile(tesqa::bench::kDemoPhysicsFile))) {
    throw std::runtime_error("physics root");
  }
  return physics;
}

void ReadDemoExport() {
  Module1::gPlaque.Read(ParsedFile(tesqa::bench::kDemoExportFile));
}

// n seeds of 3 mm on a spherical cap of 12 mm radius (golden-angle spiral), each
// tangent to the cap, 4 days between calibration and insertion, 100 h implant.
Plaque SpiralPlan(int n) {
  Plaque plan;
  plan.Init();
  plan.inDate = tesqa::DateTime::FromUtc(2026, 1, 12, 14, 30);
  plan.outDate = tesqa::DateTime::FromUtc(2026, 1, 16, 18, 30);
  plan.duration = 100.0;
  plan.isCOMS = true;
  for (int i = 0; i < n; ++i) {
    const double polar = 0.9 * std::sqrt((i + 0.5) / n);  // up to about 52 deg
    const double azimuth = 2.399963229728653 * i;
    Seed s;
    s.Init();
    s.slot = i + 1;
    s.srceID = "6711";
    s.center = {12.0 * std::cos(polar), 12.0 * std::sin(polar) * std::cos(azimuth),
                12.0 * std::sin(polar) * std::sin(azimuth)};
    const Point3D tangent{0.0, -std::sin(azimuth), std::cos(azimuth)};
    s.left = {s.center.x - 1.5 * tangent.x, s.center.y - 1.5 * tangent.y,
              s.center.z - 1.5 * tangent.z};
    s.right = {s.center.x + 1.5 * tangent.x, s.center.y + 1.5 * tangent.y,
               s.center.z + 1.5 * tangent.z};
    s.calibStrength = 3.1;
    s.dkdStrength = 3.0;
    s.calibDate = tesqa::DateTime::FromUtc(2026, 1, 8, 9, 0);
    plan.slots.push_back(s);
  }
  plan.numSlots = n;
  return plan;
}

void BM_RecomputeDemo(benchmark::State& state) {
  Module1::InitGlobals();
  Physics physics = DemoPhysics();
  ReadDemoExport();
  Plaque plan = Module1::gPlaque;
  const Point3D point = Module1::gCalcPoint;
  const double tesDose = Module1::gCalcPointTesDose;
  tesqa::QAResult qa;
  for (auto _ : state) {
    qa = tesqa::RecomputeAll(physics, plan, point, tesDose, 10.0);
    benchmark::DoNotOptimize(qa);
  }
  state.counters["sum_Gy"] = qa.sum;
}
BENCHMARK(BM_RecomputeDemo);

void BM_RecomputeSeeds(benchmark::State& state) {
  Physics physics = DemoPhysics();
  Plaque plan = SpiralPlan(static_cast<int>(state.range(0)));
  const Point3D point{7.0, 0.3, -0.2};
  tesqa::QAResult qa;
  for (auto _ : state) {
    qa = tesqa::RecomputeAll(physics, plan, point, 80.0, 10.0);
    benchmark::DoNotOptimize(qa);
  }
  state.SetComplexityN(state.range(0));
  state.counters["sum_Gy"] = qa.sum;
}
BENCHMARK(BM_RecomputeSeeds)->Arg(24)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

void BM_ReadDemoAndCompute(benchmark::State& state) {
  for (auto _ : state) {
    Module1::InitGlobals();
    Module1::gPhysics = DemoPhysics();
    ReadDemoExport();
    tesqa::BuildAllSlots(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint);
    benchmark::DoNotOptimize(tesqa::RecomputeAll(Module1::gPhysics, Module1::gPlaque,
                                                 Module1::gCalcPoint, Module1::gCalcPointTesDose,
                                                 10.0));
  }
}
BENCHMARK(BM_ReadDemoAndCompute)->Unit(benchmark::kMicrosecond);

}  // namespace
