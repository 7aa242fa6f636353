#pragma once

// What the benchmarks of the window share: one application object on the
// offscreen platform and the demo case read with the core readers.
#include <filesystem>
#include <stdexcept>

#include <pugixml.hpp>

#include <QApplication>
#include <QStandardPaths>

#include "model/Module1.h"
#include "model/XmlHelpers.h"

namespace tesqa::bench {

inline const std::filesystem::path kSamples =
    std::filesystem::path(TESQA_SOURCE_DIR) / "samples";

// The application object, made once for the process under the given name.
inline void EnsureApplication(const char* programName) {
  static int argc = 1;
  static char name[64] = {};
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() != nullptr) return;
  qstrncpy(name, programName, sizeof name);
  qputenv("QT_QPA_PLATFORM", "offscreen");   // no display and no OpenGL context
  new QApplication(argc, argv);              // lives as long as the process
  QStandardPaths::setTestModeEnabled(true);  // the user's preferences stay untouched
  Module1::InitGlobals();
}

// The demo physics bundle and QA export in the program state.
inline void LoadDemo() {
  pugi::xml_document physics;
  if (!physics.load_file((kSamples / "I125-6711.vphys6" / "Physics.xml").c_str(),
                         Module1::kXmlParseOptions) ||
      !Module1::gPhysics.ReadXML(physics)) {
    throw std::runtime_error("demo physics");
  }
  pugi::xml_document qa;
  if (!qa.load_file((kSamples / "Demo-COMS16.vqa6").c_str(), Module1::kXmlParseOptions)) {
    throw std::runtime_error("demo export");
  }
  Module1::gPlaque.Read(qa);
}

}  // namespace tesqa::bench
