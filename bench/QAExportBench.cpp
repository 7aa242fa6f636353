// Reading a QA export of 1000 seed slots (parse and read), and the same export
// with 20 000 unrelated elements ahead of the seeds: a read must stay linear in
// the document, so the second is within a small factor of the first.

#include <benchmark/benchmark.h>

#include <string>

#include <pugixml.hpp>

#include "model/Module1.h"
#include "model/PlaqueRecords.h"
#include "model/XmlHelpers.h"

namespace {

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

void BM_ReadExport(benchmark::State& state) {
  Module1::InitGlobals();
  const std::string text = Export(1000, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), Module1::kXmlParseOptions);
    Module1::gPlaque.Read(doc);
    benchmark::DoNotOptimize(Module1::gPlaque.numSlots);
  }
  if (Module1::gPlaque.numSlots != 1000) state.SkipWithError("the seeds were not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadExport)->Arg(0)->Arg(20000)->ArgName("siblings")->Unit(benchmark::kMillisecond);

}  // namespace
