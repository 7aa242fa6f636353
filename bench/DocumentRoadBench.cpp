// A document opened by the user, from its file to the model and the kept
// document: the file read, its markup counted, the tree built, the values read
// and the document kept (ReadPhysicsXmlFile, ReadExportFile). The demo physics,
// the demo export, an export of 1000 seed slots, and the demo export padded with
// blanks to the largest size a document may have.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoDocuments.h"
#include "app/Documents.h"
#include "app/FileTypes.h"
#include "model/Module1.h"

namespace {

namespace fs = std::filesystem;
using tesqa::bench::DemoExport;
using tesqa::bench::DemoExportOf;

// A folder of the benchmark's own files, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string name = (fs::temp_directory_path() / "tesqa-bench-XXXXXX").string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~BenchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  fs::path Write(const std::string& name, const std::string& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  fs::path path_;
};

const BenchFolder& Folder() {
  static const BenchFolder folder;
  return folder;
}

void Prepare() {
  Module1::InitGlobals();
  FileTypes::Initialize();
}

void OpenExport(benchmark::State& state, const fs::path& file) {
  Prepare();
  for (auto _ : state) {
    if (!tesqa::ReadExportFile(file)) state.SkipWithError("the export was not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

void BM_OpenDemoPhysics(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    if (!tesqa::ReadPhysicsXmlFile(tesqa::bench::kDemoPhysicsFile)) {
      state.SkipWithError("the physics was not read");
    }
  }
}
BENCHMARK(BM_OpenDemoPhysics);

void BM_OpenDemoExport(benchmark::State& state) {
  OpenExport(state, tesqa::bench::kDemoExportFile);
}
BENCHMARK(BM_OpenDemoExport);

void BM_OpenExport1000(benchmark::State& state) {
  static const fs::path file = Folder().Write("Export1000.vqa6", DemoExportOf(1000));
  OpenExport(state, file);
}
BENCHMARK(BM_OpenExport1000)->Unit(benchmark::kMillisecond);

// The demo export with blanks after "<properties>" up to the largest size.
void BM_OpenBlankPadded64MB(benchmark::State& state) {
  static const fs::path file = [] {
    std::string text = DemoExport();
    const size_t largest = size_t{64} << 20;
    text.insert(text.find("<properties>") + 12, largest - text.size(), ' ');
    return Folder().Write("Padded.vqa6", text);
  }();
  OpenExport(state, file);
}
BENCHMARK(BM_OpenBlankPadded64MB)->Unit(benchmark::kMillisecond);

}  // namespace
