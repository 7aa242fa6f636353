// What a document may cost before it is answered. A document is parsed whole into
// a tree: 64 MB of empty elements made 13 million nodes, seconds on the event
// loop and gigabytes held after their box had closed. Its markup is counted
// first and a document with far more than any real one holds is refused before
// any tree is built; the tree of a document that does not parse or is refused is
// freed before the user is told.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/Errors.h"
#include "model/Module1.h"
#include "model/Physics.h"
#include "model/PlaqueRecords.h"
#include "model/XmlHelpers.h"
#include "support/ResidentMemory.h"

namespace {

namespace fs = std::filesystem;
using Module1::kMaxDocumentMarkup;
using tesqa::testing::DemoExportXml;
using tesqa::testing::kMemoryKeptByTheSanitizer;
using tesqa::testing::ResidentMB;
using tesqa::testing::WriteBytes;

// The allocations of the XML library, counted: a tree built allocates.
class CountedAllocations {
 public:
  CountedAllocations() {
    count = 0;
    pugi::set_memory_management_functions(Allocate, std::free);
  }
  ~CountedAllocations() { pugi::set_memory_management_functions(std::malloc, std::free); }
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;
  static inline size_t count = 0;

 private:
  static void* Allocate(size_t size) {
    ++count;
    return std::malloc(size);
  }
};

// `elements` empty elements under one root: two more markup than elements.
std::string Dense(size_t elements) {
  std::string text = "<TesQAExport>";
  text.reserve(elements * 4 + 40);
  for (size_t k = 0; k < elements; ++k) text += "<a/>";
  return text + "</TesQAExport>";
}

// One element of `attributes` attributes.
std::string Attributed(size_t attributes) {
  std::string text = "<TesQAExport";
  text.reserve(attributes * 5 + 20);
  for (size_t k = 0; k < attributes; ++k) text += " a=''";
  return text + "/>";
}

// Some 60 MB that parse into a large tree until the end tag at the end, which
// is wrong.
std::string LargeAndBroken() {
  const std::string value(300, 'x');
  std::string text = "<TesQAExport><properties>";
  for (int k = 0; k < 200'000; ++k) text += "<v>" + value + "</v>";
  return text + "</propertie></TesQAExport>";
}

std::string RefusalOf(const std::string& bytes, pugi::xml_document& doc) {
  try {
    Module1::ParseDocument(bytes, doc);
  } catch (const tesqa::Error& e) {
    return e.what();
  }
  return {};
}

}  // namespace

TEST(DocumentCost, MarkupBeyondTheBoundIsRefusedBeforeAnyTreeIsBuilt) {
  struct Case {
    const char* what;
    std::string bytes;
    bool refused;
  };
  const Case cases[] = {
      {"elements at the bound", Dense(kMaxDocumentMarkup - 2), false},
      {"one element more", Dense(kMaxDocumentMarkup - 1), true},
      {"attributes at the bound", Attributed(kMaxDocumentMarkup - 1), false},
      {"one attribute more", Attributed(kMaxDocumentMarkup), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<held/>"));  // a tree held before is not kept either
    const CountedAllocations allocations;
    const std::string refusal = RefusalOf(k.bytes, doc);
    if (!k.refused) {
      EXPECT_EQ(refusal, "");
      EXPECT_GT(CountedAllocations::count, 0u);
      EXPECT_STREQ(doc.document_element().name(), "TesQAExport");
      continue;
    }
    EXPECT_EQ(refusal, "it holds " + std::to_string(kMaxDocumentMarkup + 1) +
                           " elements, attributes and other markup, far more than the " +
                           std::to_string(kMaxDocumentMarkup) +
                           " that any QA export or physics file may hold");
    EXPECT_EQ(CountedAllocations::count, 0u) << "a tree was built";
    EXPECT_FALSE(doc.first_child());
  }
}

// The bound stands far above what the planning product writes: a plan of the
// most seed slots, each as the demo's, and a physics of the most curves.
TEST(DocumentCost, TheLargestRealDocumentsHoldATenthOfTheBoundAtMost) {
  const std::string demo = DemoExportXml();
  const size_t first = demo.find("<seed.1>");
  const size_t seedMarkup =
      Module1::CountMarkup(demo.substr(first, demo.find("</seed.1>") + 9 - first));
  EXPECT_LE((Plaque::kMaxSlots * seedMarkup + Module1::CountMarkup(demo)) * 10, kMaxDocumentMarkup);
  Physics physics;
  physics.Init();
  CurveRecord curve = physics.gr_line;
  curve.numPoints = 1;
  curve.dataPts.resize(1);
  physics.anisotropy.assign(Physics::kMaxAnisoCurves, curve);
  physics.numAnisoCurves = Physics::kMaxAnisoCurves;
  std::ostringstream own;
  physics.SaveXML(own);
  EXPECT_LE(Module1::CountMarkup(own.str()) * 10, kMaxDocumentMarkup);
}

TEST(DocumentCost, AFailedParseGivesItsMemoryBack) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string bytes = LargeAndBroken();
  pugi::xml_document doc;
  const double before = ResidentMB();
  EXPECT_EQ(RefusalOf(bytes, doc), "XML error: Start-end tags mismatch");
  EXPECT_FALSE(doc.first_child());
  // The tree alone took some 90 MB.
  EXPECT_LT(ResidentMB() - before, 40.0);
}

class DocumentCostRoad : public tesqa::testing::DocumentTest {};

// The user is told once the document's tree and bytes are freed: a box never
// holds them.
TEST_F(DocumentCostRoad, RefusalsAreToldOnceTheDocumentIsFreed) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  struct MemoryAtMessage : tesqa::testing::RecordingFeedback {
    void Message(const std::string& message) override {
      RecordingFeedback::Message(message);
      resident.push_back(ResidentMB());
    }
    std::vector<double> resident;
  };
  const std::string broken = LargeAndBroken();
  std::string refused = broken;  // parses, but is no QA export
  refused.replace(refused.rfind("</propertie>"), 12, "</properties>");
  refused.replace(0, 25, "<TesQAExport><propertiez>");
  refused.replace(refused.rfind("</properties>"), 13, "</propertiez>");
  const fs::path brokenFile = folder_ / "broken.vqa6";
  const fs::path refusedFile = folder_ / "refused.vqa6";
  WriteBytes(brokenFile, broken);
  WriteBytes(refusedFile, refused);
  const Plaque plan = Module1::gPlaque;
  for (const fs::path& file : {brokenFile, refusedFile}) {
    SCOPED_TRACE(file.filename().string());
    MemoryAtMessage feedback;
    const double before = ResidentMB();
    EXPECT_FALSE(tesqa::ReadExportFile(file));
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].rfind("\"" + file.filename().string() + "\" is not opened: ", 0),
              0u)
        << feedback.messages[0];
    EXPECT_LT(feedback.resident[0] - before, 40.0);
    EXPECT_EQ(Module1::gPlaque, plan);
  }
}

// A small file of far too many elements is refused on the user's road, naming
// it, before its bytes are held for a tree, and nothing loaded changes.
TEST_F(DocumentCostRoad, FarTooManyElementsAreRefusedNamingTheFile) {
  std::string dense = DemoExportXml();
  std::string padding;
  for (size_t k = 0; k < kMaxDocumentMarkup; ++k) padding += "<a/>";
  dense.insert(dense.find("<properties>") + 12, padding);
  const fs::path file = folder_ / "dense.vqa6";
  WriteBytes(file, dense);
  const Plaque plan = Module1::gPlaque;
  tesqa::testing::RecordingFeedback feedback;
  {
    const CountedAllocations allocations;
    EXPECT_FALSE(tesqa::ReadExportFile(file));
    EXPECT_EQ(CountedAllocations::count, 0u) << "its bytes were held for a tree";
  }
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>{"\"dense.vqa6\" is not opened: it holds " +
                                     std::to_string(Module1::CountMarkup(dense)) +
                                     " elements, attributes and other markup, far more than the " +
                                     std::to_string(kMaxDocumentMarkup) +
                                     " that any QA export or physics file may hold"});
  EXPECT_EQ(Module1::gPlaque, plan);
}

// A document kept once read holds what it says, not the bytes it came from: a
// large comment or padding is given back, the values and their blanks stay.
TEST(DocumentCost, AKeptDocumentHoldsWhatItSays) {
  pugi::xml_document doc;
  Module1::ParseDocument(
      "<?xml version='1.0'?>\n<r a='1' b=' '>\n  <v>a<!--c--> <!--d--> b</v>\n  <w> </w>\n"
      "  <x><![CDATA[ q ]]></x><y/>\n</r>\n",
      doc);
  Module1::KeepCompact(doc);
  std::ostringstream kept;
  doc.save(kept, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(kept.str(), "<r a=\"1\" b=\" \"><v>a  b</v><w> </w><x><![CDATA[ q ]]></x><y/></r>");
  // Nested as deep as the markup allows, without running out of stack.
  std::string deep;
  for (int k = 0; k < 200'000; ++k) deep += "<d>";
  deep += "x";
  for (int k = 0; k < 200'000; ++k) deep += "</d>";
  Module1::ParseDocument(deep, doc);
  Module1::KeepCompact(doc);
  pugi::xml_node node = doc.first_child();
  int depth = 0;
  for (; node.type() == pugi::node_element; node = node.first_child()) ++depth;
  EXPECT_EQ(depth, 200'000);
  EXPECT_STREQ(node.value(), "x");
}

// An accepted document of the largest size, padded with a comment or blanks,
// leaves the program holding what it read, not the file.
TEST_F(DocumentCostRoad, AnAcceptedLargeDocumentIsNotHeldWhole) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string demo = DemoExportXml();
  const size_t at = demo.find("<properties>") + 12;
  const struct {
    const char* what;
    std::string padding;
  } cases[] = {
      {"a comment", "<!--" + std::string(60'000'000, 'c') + "-->"},
      {"blanks", std::string(60'000'000, ' ')},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const fs::path file = folder_ / "padded.vqa6";
    WriteBytes(file, std::string(demo).insert(at, k.padding));
    tesqa::testing::RecordingFeedback feedback;
    const double before = ResidentMB();
    EXPECT_TRUE(tesqa::ReadExportFile(file));
    EXPECT_EQ(feedback.messages, std::vector<std::string>{});
    // The file alone is 60 MB.
    EXPECT_LT(ResidentMB() - before, 20.0);
  }
}

// The count is exact wherever the markup lies, however dense.
TEST(DocumentCost, MarkupIsCountedExactly) {
  std::string text;
  size_t expected = 0;
  for (size_t k = 0; k < 5000; ++k) {
    const char c = "<=a>\xBC\x3D\xFF<"[(k * 7 + k / 13) % 8];
    text += c;
    expected += c == '<' || c == '=';
    ASSERT_EQ(Module1::CountMarkup(text), expected) << k;
  }
  EXPECT_EQ(Module1::CountMarkup(std::string(4000, '<')), 4000u);
}

// Lines end as the writer's system ends them, wherever the place lies.
TEST(DocumentCost, TheLineOfAPlaceCountsEveryKindOfLineEnd) {
  const std::string text = "a\nb\r\nc\rd\r\r\n\n" + std::string(100, 'x') + "\r\n\ry";
  for (size_t offset = 0; offset <= text.size() + 2; ++offset) {
    size_t line = 1;
    for (size_t k = 0; k < offset && k < text.size(); ++k) {
      line += text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
    }
    EXPECT_EQ(Module1::LineAt(text, offset), line) << offset;
  }
}
