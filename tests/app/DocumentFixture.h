#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/Documents.h"
#include "app/FileTypes.h"
#include "model/Module1.h"
#include "support/RecordPrinters.h"
#include "support/RecordingFeedback.h"
#include "support/SourceTree.h"

namespace tesqa::testing {

namespace fs = std::filesystem;

// A fresh folder below `base` (the system's temporary folder), removed afterwards.
class TempFolder {
 public:
  explicit TempFolder(const fs::path& base = fs::temp_directory_path()) {
    std::random_device rd;
    path_ = base / ("tesqa-documents-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of the demo case shipped in samples/.
inline fs::path SampleFile(const std::string& relative) {
  return tesqa::testing::Samples() / relative;
}

inline const std::string& DemoPhysicsXml() {
  static const std::string text = ReadBytes(SampleFile("I125-6711.vphys6/Physics.xml"));
  return text;
}

inline const std::string& DemoExportXml() {
  static const std::string text = ReadBytes(SampleFile("Demo-COMS16.vqa6"));
  return text;
}

// No pause before a file the test just wrote is read once more, while it lives:
// no writer is at work on it.
class NoRereadPause {
 public:
  NoRereadPause() { tesqa::SetDocumentRereadPause(std::chrono::milliseconds(0)); }
  ~NoRereadPause() { tesqa::SetDocumentRereadPause(tesqa::kDocumentRereadPause); }
  NoRereadPause(const NoRereadPause&) = delete;
  NoRereadPause& operator=(const NoRereadPause&) = delete;
};

// Globals at their start-up values, the file types registered, messages recorded,
// and a folder of its own for each test; files read without the pause.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::InitGlobals();
    FileTypes::Initialize();
    ASSERT_FALSE(DemoPhysicsXml().empty()) << "samples/ not found";
    ASSERT_FALSE(DemoExportXml().empty()) << "samples/ not found";
  }

  TempFolder folder_;
  NoRereadPause noPause_;
};

}  // namespace tesqa::testing
