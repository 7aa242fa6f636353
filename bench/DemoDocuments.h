#pragma once

// The demo case's documents as benchmarks read them: the files in samples/, and
// an export of many seed slots as the planning product writes it (indented,
// every seed as the demo's first); a document parsed as the program parses one.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "app/Documents.h"
#include "model/XmlDocument.h"

namespace tesqa::bench {

inline const std::filesystem::path kSamples = std::filesystem::path(TESQA_SOURCE_DIR) / "samples";
inline const std::filesystem::path kDemoExportFile = kSamples / "Demo-COMS16.vqa6";
inline const std::filesystem::path kDemoPhysicsFile = kSamples / "I125-6711.vphys6" / "Physics.xml";

// The document of `file` as the program reads one: the file read as the readers
// read it, its markup counted, its tree built. Throws when it is refused.
inline pugi::xml_document ParsedFile(const std::filesystem::path& file) {
  pugi::xml_document doc;
  Module1::ParseDocument(tesqa::ReadDocumentBytes(file), doc);
  return doc;
}

inline std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string DemoExport() {
  return FileText(kDemoExportFile);
}

inline std::string DemoPhysicsText() {
  return FileText(kDemoPhysicsFile);
}

// The demo export with its first seed in `slots` slots.
inline std::string DemoExportOf(int slots) {
  const std::string demo = DemoExport();
  const size_t first = demo.find("    <seed.1>");
  const size_t firstEnd = demo.find("</seed.1>\n") + 10;
  const size_t lastEnd = demo.find('\n', demo.rfind("</seed.")) + 1;
  const std::string seed = demo.substr(first, firstEnd - first);
  std::string text = demo.substr(0, first);
  const std::string count = "<numSeedSlots>13</numSeedSlots>";
  text.replace(text.find(count), count.size(),
               "<numSeedSlots>" + std::to_string(slots) + "</numSeedSlots>");
  for (int n = 1; n <= slots; ++n) {
    std::string s = seed;
    const std::string number = std::to_string(n);
    s.replace(s.find("seed.1"), 6, "seed." + number);
    s.replace(s.rfind("seed.1"), 6, "seed." + number);
    s.replace(s.find("<slotNum>1<"), 11, "<slotNum>" + number + "<");
    text += s;
  }
  return text + demo.substr(lastEnd);
}

}  // namespace tesqa::bench
