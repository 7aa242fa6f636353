// A document that is mostly huge texts, opened as the user opens it into the
// shown main window, then replaced by the demo document of its kind (budget: the
// huge one answered within a second, under 300 MB added while it is shown, back
// within 50 MB once the demo has replaced it). One of 60 MB of blanks between
// its elements, which the program keeps nothing of, for comparison. Run it under Xvfb, so the
// window is composed as on a desktop.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "GuiBench.h"
#include "mainwindow/BrachyWndw.h"

namespace {

namespace fs = std::filesystem;

enum Text : int64_t {
  kPatientName,
  kPlaqueModel,
  kDescription,
  kMenuName,
  kIdentifier,
  kBlankLedName,  // 60 MB of blanks before the name
  kThreeTexts,    // the name, the model and the description of 20 MB each
  kBlanks,        // 60 MB of blanks between the elements
};

const fs::path kDemoExport = tesqa::bench::kSamples / "Demo-COMS16.vqa6";
const fs::path kDemoPhysics = tesqa::bench::kSamples / "I125-6711.vphys6" / "Physics.xml";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Words of a name, `bytes` of them.
std::string Words(size_t bytes) {
  const std::string word = "Wilhelmina ";
  std::string text;
  text.reserve(bytes + word.size());
  while (text.size() < bytes) text += word;
  text.resize(bytes);
  return text;
}

// `document` with `text` as the value of its element `name`.
void SetValue(std::string& document, const std::string& name, const std::string& text) {
  const size_t at = document.find("<" + name + ">") + name.size() + 2;
  document.replace(at, document.find("</" + name + ">") - at, text);
}

bool IsPhysics(Text text) {
  return text == kMenuName || text == kIdentifier;
}

// The demo document of `text`'s kind with its huge text; its file.
fs::path WriteHuge(Text text) {
  constexpr size_t kHuge = 60'000'000;
  std::string bytes = Read(IsPhysics(text) ? kDemoPhysics : kDemoExport);
  // The element of each of the first five kinds' text.
  const char* const elements[] = {"patientName", "plaqueModel", "qaDescription", "menuName",
                                  "uniqueID"};
  if (text <= kIdentifier) {
    SetValue(bytes, elements[text], Words(kHuge));
  } else if (text == kBlankLedName) {
    SetValue(bytes, "patientName", std::string(kHuge, ' ') + "Demo Patient");
  } else if (text == kThreeTexts) {
    for (size_t k = 0; k < 3; ++k) SetValue(bytes, elements[k], Words(kHuge / 3));
  } else {
    bytes.insert(bytes.find("<properties>") + 12, std::string(kHuge, ' '));
  }
  const fs::path file =
      fs::temp_directory_path() / ("tesqa-bench-huge-text-" + std::to_string(::getpid()) +
                                   (IsPhysics(text) ? ".xml" : ".vqa6"));
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// Opens the document with the huge text into the window showing the demo case,
// then the demo document of its kind again, each as the Open dialog's road
// opens it. The time is the huge document's, until the window shows it; the
// counters give the resident memory it added while shown and what stays added
// once the demo has replaced it.
void BM_OpenHugeTextThenDemo(benchmark::State& state) {
  BrachyWndw& w = tesqa::bench::OpenDemoWindow(tesqa::bench::EnsureShell("bench_huge_text"));
  const Text text = static_cast<Text>(state.range(0));
  const fs::path file = WriteHuge(text);
  const fs::path demo = IsPhysics(text) ? tesqa::bench::kSamples / "I125-6711.vphys6" : kDemoExport;
  w.OpenFile(demo);
  tesqa::bench::AwaitShown();
  const double before = tesqa::bench::ResidentMegabytes();
  double shown = 0.0;
  double replaced = 0.0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    w.OpenFile(file);
    tesqa::bench::AwaitShown();
    state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
    shown = tesqa::bench::ResidentMegabytes();
    w.OpenFile(demo);
    tesqa::bench::AwaitShown();
    replaced = tesqa::bench::ResidentMegabytes();
  }
  state.counters["shown_added_MB"] = shown - before;
  state.counters["replaced_added_MB"] = replaced - before;
  fs::remove(file);
}
BENCHMARK(BM_OpenHugeTextThenDemo)
    ->ArgName("text")
    ->Arg(kPatientName)
    ->Arg(kPlaqueModel)
    ->Arg(kDescription)
    ->Arg(kMenuName)
    ->Arg(kIdentifier)
    ->Arg(kBlankLedName)
    ->Arg(kThreeTexts)
    ->Arg(kBlanks)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
