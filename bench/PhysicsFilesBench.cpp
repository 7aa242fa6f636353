// Reading the demo physics bundle and the binary physics record.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "DemoDocuments.h"
#include "model/Module1.h"
#include "model/Physics.h"
#include "model/XmlDocument.h"

namespace {

using tesqa::bench::DemoPhysicsText;

Physics DemoPhysics() {
  const pugi::xml_document doc = tesqa::bench::ParsedFile(tesqa::bench::kDemoPhysicsFile);
  Physics physics;
  physics.Init();
  physics.ReadXML(doc);
  return physics;
}

// The whole road of a dropped bundle: parse the document, then read it.
void BM_LoadAndReadDemoPhysicsXml(benchmark::State& state) {
  Module1::InitGlobals();
  const std::string text = DemoPhysicsText();
  if (text.empty()) state.SkipWithError("demo physics not found");
  Physics physics;
  for (auto _ : state) {
    pugi::xml_document doc;
    Module1::ParseDocument(text, doc);
    benchmark::DoNotOptimize(physics.ReadXML(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadAndReadDemoPhysicsXml);

// The reader alone, on a parsed document.
void BM_ReadDemoPhysicsXml(benchmark::State& state) {
  Module1::InitGlobals();
  const pugi::xml_document doc = tesqa::bench::ParsedFile(tesqa::bench::kDemoPhysicsFile);
  Physics physics;
  for (auto _ : state) benchmark::DoNotOptimize(physics.ReadXML(doc));
}
BENCHMARK(BM_ReadDemoPhysicsXml);

// Save and restore of the preferences: the demo physics written as a binary
// file and read back.
void BM_BinaryRoundTripDemoPhysics(benchmark::State& state) {
  Module1::InitGlobals();
  const Physics demo = DemoPhysics();
  Physics physics;
  for (auto _ : state) {
    std::stringstream file;
    demo.WriteBinaryFile(file);
    physics.ReadBinaryFile(file);
    benchmark::DoNotOptimize(physics.numAnisoCurves);
  }
}
BENCHMARK(BM_BinaryRoundTripDemoPhysics);

// Saving the demo physics as the program's own XML.
void BM_SaveOwnXmlDemoPhysics(benchmark::State& state) {
  Module1::InitGlobals();
  const Physics demo = DemoPhysics();
  for (auto _ : state) {
    std::ostringstream out;
    demo.SaveXML(out);
    benchmark::DoNotOptimize(out.str().size());
  }
}
BENCHMARK(BM_SaveOwnXmlDemoPhysics);

}  // namespace
