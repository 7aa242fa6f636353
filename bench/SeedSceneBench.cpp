// The plaque scene's frame for the demo case without OpenGL: what the scene
// itself costs per frame, apart from the driver.
#include <benchmark/benchmark.h>

#include "DemoDocuments.h"
#include "model/Module1.h"
#include "view3d/RecordingDrawing.h"
#include "view3d/SeedScene.h"

namespace {

void BM_DemoSceneRecorded(benchmark::State& state) {
  Module1::InitGlobals();
  Module1::gPlaque.Read(tesqa::bench::ParsedFile(tesqa::bench::kDemoExportFile));
  const X3Core::X3Quaternion rotation;
  const tesqa::view3d::SceneView view{146, 146, &rotation};
  const tesqa::view3d::SceneModel model{Module1::gPlaque, Module1::gCalcPoint, 0};
  for (auto _ : state) {
    tesqa::view3d::RecordingDrawing gl;
    gl.calls.reserve(256);
    tesqa::view3d::DrawScene(gl, view, model);
    benchmark::DoNotOptimize(gl.calls.data());
  }
}
BENCHMARK(BM_DemoSceneRecorded);

}  // namespace
