// Reading a QA export of 1000 seed slots (parse and read), and the same export
// with 20 000 unrelated elements ahead of the seeds: a read must stay linear in
// the document, so the second is within a small factor of the first. Then the
// demo export, and one of 1000 seed slots as the planning product writes it
// (indented, every seed as the demo's first), on the program's own road.

#include <benchmark/benchmark.h>

#include <string>

#include <pugixml.hpp>

#include "DemoDocuments.h"
#include "model/Module1.h"
#include "model/PlaqueRecords.h"
#include "model/XmlDocument.h"

namespace {

using tesqa::bench::DemoExport;
using tesqa::bench::DemoExportOf;

std::string Export(int slots, int siblings) {
  std::string text = "<TesQAExport><properties><header><numSeedSlots>" + std::to_string(slots) +
                     "</numSeedSlots></header><QACheckPoint><qaCoord_X>7</qaCoord_X>"
                     "<tesDose_Gy>86</tesDose_Gy></QACheckPoint>";
  for (int i = 0; i < siblings; ++i) text += "<note/>";
  for (int n = 1; n <= slots; ++n) {
    const std::string name = "seed." + std::to_string(n);
    text += "<" + name + "><srceCenter_X>1</srceCenter_X><srceCenter_Y>" + std::to_string(n % 13) +
            "</srceCenter_Y><srceCenter_Z>2</srceCenter_Z><srceLeft_X>-0.5</srceLeft_X>"
            "<srceRight_X>2.5</srceRight_X><r_mm>7</r_mm><slotNum>" +
            std::to_string(n) +
            "</slotNum><srceDose_Gy>6.6</srceDose_Gy><srceID>6711</srceID>"
            "<srceCalibDate>2026-01-08 09:00</srceCalibDate><calibStrength>4</calibStrength>"
            "<dkdStrength>3.8</dkdStrength><t_hrs>100</t_hrs></" +
            name + ">";
  }
  return text + "</properties></TesQAExport>";
}

// Bytes to records, as a document opened by the user is read.
void ReadOnRoad(benchmark::State& state, const std::string& text, int64_t slots) {
  Module1::InitGlobals();
  if (text.empty()) state.SkipWithError("demo export not found");
  for (auto _ : state) {
    pugi::xml_document doc;
    Module1::ParseDocument(text, doc);
    Module1::gPlaque.Read(doc);
    benchmark::DoNotOptimize(Module1::gPlaque.numSlots);
  }
  if (Module1::gPlaque.numSlots != slots) state.SkipWithError("the seeds were not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadDemoExport(benchmark::State& state) {
  ReadOnRoad(state, DemoExport(), 13);
}
BENCHMARK(BM_ReadDemoExport);

void BM_ReadWrittenExport1000(benchmark::State& state) {
  ReadOnRoad(state, DemoExportOf(1000), 1000);
}
BENCHMARK(BM_ReadWrittenExport1000)->Unit(benchmark::kMillisecond);

void BM_ReadExport(benchmark::State& state) {
  Module1::InitGlobals();
  const std::string text = Export(1000, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document doc;
    Module1::ParseDocument(text, doc);
    Module1::gPlaque.Read(doc);
    benchmark::DoNotOptimize(Module1::gPlaque.numSlots);
  }
  if (Module1::gPlaque.numSlots != 1000) state.SkipWithError("the seeds were not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadExport)->Arg(0)->Arg(20000)->ArgName("siblings")->Unit(benchmark::kMillisecond);

}  // namespace
