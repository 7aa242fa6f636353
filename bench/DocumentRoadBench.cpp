// A document opened by the user, from its file to the model and the kept
// document: the file read, its markup counted, the tree built, the values read
// and the document kept (ReadPhysicsXmlFile, ReadExportFile). The demo physics,
// the demo export, an export of 1000 seed slots, and the demo export padded with
// blanks to the largest size a document may have, in UTF-8 and in UTF-16; the
// largest export from Windows, its windows-1252 bytes 0x80 to 0x9F (three bytes
// each in UTF-8, most of them) in a text; an export of far too many elements,
// refused, in UTF-8 and in UTF-16 (budget: any document answered within a
// second, under 300 MB added at its peak). The counters give the resident memory
// a read added at its peak and what stays. Every file counts as written long
// ago, read once, as a user's documents are: the figures are the reader's.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "DemoDocuments.h"
#include "app/Documents.h"
#include "app/FileTypes.h"
#include "model/Feedback.h"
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
  tesqa::SetDocumentClock([] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec += 120;
    return now;
  });
}

// The resident memory of this process in MB: now, and at most since it was last
// set back (to now).
double ResidentMB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
  }
  return 0.0;
}
void SetPeakBack() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A refusal's box, not shown: it would be the same each time.
tesqa::Feedback& Silence() {
  static struct : tesqa::Feedback {
    void Message(const std::string&) override {}
    void Beep() override {}
    void SystemLog(const std::string&) override {}
  } silence;
  return silence;
}

void OpenExport(benchmark::State& state, const fs::path& file) {
  Prepare();
  for (auto _ : state) {
    if (!tesqa::ReadExportFile(file)) state.SkipWithError("the export was not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(file)));
}

// Opens the large export `file` in each iteration, read or, with `read` false,
// refused; the counters give the resident memory a read added at its peak and
// what stays added once it is answered.
void OpenLarge(benchmark::State& state, const fs::path& file, bool read) {
  Prepare();
  tesqa::Feedback* const shown = tesqa::SetFeedback(&Silence());
  double peak = 0.0;
  double kept = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = ResidentMB("VmRSS:");
    SetPeakBack();
    state.ResumeTiming();
    if (tesqa::ReadExportFile(file) != read) {
      state.SkipWithError(read ? "the export was not read" : "the export was not refused");
      break;
    }
    state.PauseTiming();
    peak = std::max(peak, ResidentMB("VmHWM:") - before);
    kept = std::max(kept, ResidentMB("VmRSS:") - before);
    state.ResumeTiming();
  }
  tesqa::SetFeedback(shown);
  state.counters["peak_added_MB"] = peak;
  state.counters["kept_added_MB"] = kept;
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

// The demo export, its declaration naming `encoding`.
std::string Declaring(const std::string& encoding) {
  std::string text = DemoExport();
  const std::string declared = "encoding=\"UTF-8\"";
  text.replace(text.find(declared), declared.size(), "encoding=\"" + encoding + "\"");
  return text;
}

// The demo export, its declaration naming UTF-16 when it is to be written so.
std::string Demo(bool utf16) {
  return Declaring(utf16 ? "UTF-16" : "UTF-8");
}

// `text` (ASCII) in UTF-16 LE with its byte order mark.
std::string Utf16(const std::string& text) {
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 * text.size() + 2);
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The demo export with `piece` after "<properties>" up to the largest size, in
// UTF-8 or in UTF-16.
fs::path Padded(const std::string& name, char piece, bool utf16) {
  std::string text = Demo(utf16);
  const size_t largest = utf16 ? ((size_t{64} << 20) - 2) / 2 : size_t{64} << 20;
  text.insert(text.find("<properties>") + 12, largest - text.size(), piece);
  return Folder().Write(name, utf16 ? Utf16(text) : text);
}

// The demo export with `elements` empty elements more, in UTF-8 or in UTF-16.
fs::path Dense(const std::string& name, size_t elements, bool utf16) {
  std::string text = Demo(utf16);
  std::string padding;
  padding.reserve(4 * elements);
  for (size_t k = 0; k < elements; ++k) padding += "<a/>";
  text.insert(text.find("<properties>") + 12, padding);
  return Folder().Write(name, utf16 ? Utf16(text) : text);
}

// The demo export with blanks after "<properties>" up to the largest size.
void BM_OpenBlankPadded64MB(benchmark::State& state) {
  static const fs::path file = Padded("Padded.vqa6", ' ', false);
  OpenLarge(state, file, true);
}
BENCHMARK(BM_OpenBlankPadded64MB)->Unit(benchmark::kMillisecond);

// The same in UTF-16: converted to UTF-8 as it is read, into half its size.
void BM_OpenBlankPadded64MBUtf16(benchmark::State& state) {
  static const fs::path file = Padded("Padded16.vqa6", ' ', true);
  OpenLarge(state, file, true);
}
BENCHMARK(BM_OpenBlankPadded64MBUtf16)->Unit(benchmark::kMillisecond);

// The demo export from Windows, declared windows-1252, with a text after
// "<properties>" up to the largest size: the 27 characters of its bytes 0x80 to
// 0x9F over and over (a euro sign, quotes, dashes), which take 71 bytes in UTF-8.
void BM_OpenWindows1252High64MB(benchmark::State& state) {
  static const fs::path file = [] {
    std::string defined;
    for (int c = 0x80; c < 0xA0; ++c) {
      if (c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) {
        defined += static_cast<char>(c);
      }
    }
    std::string text = Declaring("windows-1252");
    const size_t at = text.find("<properties>") + 12;
    const size_t size = (size_t{64} << 20) - text.size() - 13;
    std::string note = "<note>";
    note.reserve(size + 13);
    while (note.size() + defined.size() <= size + 6) note += defined;
    note.append(size + 6 - note.size(), 'x');
    text.insert(at, note + "</note>");
    return Folder().Write("Windows.vqa6", text);
  }();
  OpenLarge(state, file, true);
}
BENCHMARK(BM_OpenWindows1252High64MB)->Unit(benchmark::kMillisecond);

// An export of 8 million empty elements, refused by the bound: 32 MB in UTF-8,
// 64 MB in UTF-16.
void BM_RefuseDense8M(benchmark::State& state) {
  static const fs::path file = Dense("Dense.vqa6", 8'000'000, false);
  OpenLarge(state, file, false);
}
BENCHMARK(BM_RefuseDense8M)->Unit(benchmark::kMillisecond);

void BM_RefuseDense8MUtf16(benchmark::State& state) {
  static const fs::path file = Dense("Dense16.vqa6", 8'000'000, true);
  OpenLarge(state, file, false);
}
BENCHMARK(BM_RefuseDense8MUtf16)->Unit(benchmark::kMillisecond);

}  // namespace
