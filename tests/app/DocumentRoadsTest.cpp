#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/AtomicFile.h"
#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/Descriptor.h"
#include "model/Errors.h"
#include "model/Module1.h"
#include "model/PhysicsSamples.h"

namespace {

namespace fs = std::filesystem;
using tesqa::DocumentItem;
using tesqa::OpenOutcome;
using tesqa::testing::DemoExportXml;
using tesqa::testing::DemoPhysicsXml;
using tesqa::testing::ReadBytes;
using tesqa::testing::WriteBytes;

constexpr char kNotRecognized[] = "message: The dropped object was not recognized";
constexpr char kLoadPhysics[] = "message: Be sure to load a radionuclide physics file";
constexpr char kRootName[] =
    "message: The name of the root node was not  <TesPhysics> or <TesQA> . (\"stray.xml\")";
// What an explicit open of an item it does not take says; the test's folder is shown as "…".
std::string NotFound(const std::string& name) {
  return "message: \"…/" + name + "\" could not be found";
}
std::string NoBundle(const std::string& name) {
  return "message: \"" + name +
         "\" is no physics bundle: a bundle is a folder holding \"Physics.xml\"";
}
std::string NotOpened(const std::string& name) {
  return "message: \"" + name +
         "\" is not opened: the program opens QA exports (.vqa6), physics bundles (.vphys6) and "
         "physics files (.tesqa, .xml)";
}

// One log of what the road did, messages included, in the order it happened.
class Log : public tesqa::testing::RecordingFeedback {
 public:
  void Message(const std::string& message) override {
    std::string text = message;
    if (!folder.empty()) {
      for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder)) {
        text.replace(at, folder.size(), "…");
      }
    }
    // Parser and I/O wording is the library's: only what comes before it is compared.
    for (const char* prefix : {"XML error: ", "error: "}) {
      const size_t at = text.find(prefix);
      if (at == 0 || (at != std::string::npos && text.rfind("\" is not opened: ", at) + 17 == at)) {
        entries.push_back("message: " + text.substr(0, at) + prefix + "...");
        return;
      }
    }
    entries.push_back("message: " + text);
  }
  std::vector<std::string> entries;
  std::string folder;  // shown as "…"
};

// The window's part of the roads, recorded; reads go to the core readers.
class RecordingTarget : public tesqa::DocumentTarget {
 public:
  explicit RecordingTarget(Log& log) : log_(log) {}
  bool OpenTesExportFile(const DocumentItem& item) override {
    log_.entries.push_back("export " + item.filename().string());
    return DocumentTarget::OpenTesExportFile(item);
  }
  bool OpenTesPhysicsFile(const DocumentItem& item) override {
    log_.entries.push_back("physics " + item.filename().string());
    return DocumentTarget::OpenTesPhysicsFile(item);
  }
  bool OpenTesQAFile(const DocumentItem& item) override {
    log_.entries.push_back("binary " + item.filename().string());
    return DocumentTarget::OpenTesQAFile(item);
  }
  void PhysicsLoaded() override {
    log_.entries.push_back("physics success, mode " + std::to_string(Module1::gCalcMode));
  }
  void ExportLoaded() override {
    log_.entries.push_back("export success, mode " + std::to_string(Module1::gCalcMode));
  }

 private:
  Log& log_;
};

// The Open dialog's road; a drop; an item the system passes (the command line, a
// later launch, the desktop), which takes the drop road but says why it opens nothing.
enum class Road { Open, Drop, System };

struct RoadCase {
  const char* name;
  Road road;
  // Makes the item in the test's folder; returns it (empty for none).
  std::function<DocumentItem(const fs::path&)> make;
  bool physicsLoadedBefore;
  std::vector<std::string> log;
  OpenOutcome outcome;
};

std::string OwnPhysicsXml() {
  Physics p = tesqa::testing::SamplePhysics();
  std::ostringstream out;
  p.SaveXML(out);
  return out.str();
}

std::string BinaryPhysicsFile() {
  std::ostringstream out;
  tesqa::testing::SamplePhysics().WriteBinaryFile(out);
  return out.str();
}

DocumentItem File(const fs::path& dir, const std::string& name, const std::string& bytes) {
  WriteBytes(dir / name, bytes);
  return dir / name;
}

DocumentItem Bundle(const fs::path& dir, const std::string& name, bool withPhysics) {
  fs::create_directories(dir / name);
  if (withPhysics) WriteBytes(dir / name / "Physics.xml", DemoPhysicsXml());
  return dir / name;
}

const std::string kStrayXml = "<Settings><uniqueID>x</uniqueID></Settings>";
const std::string kBrokenXml = "<TesPhysics><hdr><uniqueID>6711</hdr>";

std::vector<RoadCase> Cases() {
  using R = Road;
  const OpenOutcome kNothing = OpenOutcome::Nothing;
  const OpenOutcome kPhysics = OpenOutcome::PhysicsLoaded;
  const OpenOutcome kExport = OpenOutcome::ExportLoaded;
  auto none = [](const fs::path&) { return DocumentItem(); };
  auto missing = [](const char* name) { return [name](const fs::path& d) { return d / name; }; };
  auto file = [](const char* name, std::string bytes) {
    return [name, bytes](const fs::path& d) { return File(d, name, bytes); };
  };
  auto bundle = [](const char* name, bool withPhysics) {
    return [name, withPhysics](const fs::path& d) { return Bundle(d, name, withPhysics); };
  };
  const std::string truncated = BinaryPhysicsFile().substr(0, 100);
  return {
      // The drop road: any folder first, then tesqa, vqa6, xml.
      {"no item", R::Drop, none, false, {}, kNothing},
      {"bundle",
       R::Drop,
       bundle("I125.vphys6", true),
       false,
       {"physics Physics.xml", "physics success, mode 1"},
       kPhysics},
      {"folder of another name holding Physics.xml",
       R::Drop,
       bundle("Downloads", true),
       false,
       {"physics Physics.xml", "physics success, mode 1"},
       kPhysics},
      {"bundle without Physics.xml",
       R::Drop,
       bundle("Empty.vphys6", false),
       false,
       {kNotRecognized},
       kNothing},
      {"missing file", R::Drop, missing("gone.vqa6"), false, {}, kNothing},
      {"export while no physics is loaded",
       R::Drop,
       file("plan.vqa6", DemoExportXml()),
       false,
       {"export plan.vqa6", "export success, mode 0", kLoadPhysics},
       kExport},
      {"export in capitals after physics",
       R::Drop,
       file("PLAN.VQA6", DemoExportXml()),
       true,
       {"export PLAN.VQA6", "export success, mode 0"},
       kExport},
      {"binary physics file",
       R::Drop,
       file("physics.TESQA", BinaryPhysicsFile()),
       false,
       {"binary physics.TESQA", "physics success, mode 1"},
       kPhysics},
      {"truncated binary physics file",
       R::Drop,
       file("cut.tesqa", truncated),
       true,
       {"binary cut.tesqa", "message: error: ...", kNotRecognized},
       kNothing},
      {"planning product physics XML",
       R::Drop,
       file("Physics.xml", DemoPhysicsXml()),
       false,
       {"physics Physics.xml", "physics success, mode 1"},
       kPhysics},
      {"own physics XML in capitals",
       R::Drop,
       file("own.XML", OwnPhysicsXml()),
       false,
       {"physics own.XML", "physics success, mode 1"},
       kPhysics},
      {"XML of another root",
       R::Drop,
       file("stray.xml", kStrayXml),
       true,
       {"physics stray.xml", kRootName, kNotRecognized},
       kNothing},
      {"XML that does not parse",
       R::Drop,
       file("broken.xml", kBrokenXml),
       true,
       {"physics broken.xml", "message: \"broken.xml\" is not opened: XML error: ...",
        kNotRecognized},
       kNothing},
      {"export that does not parse",
       R::Drop,
       file("broken.vqa6", kBrokenXml),
       true,
       {"export broken.vqa6", "message: \"broken.vqa6\" is not opened: XML error: ...",
        kNotRecognized},
       kNothing},
      {"file of another type",
       R::Drop,
       file("notes.txt", "hello"),
       true,
       {kNotRecognized},
       kNothing},

      // The open road: vqa6, vphys6 folder, tesqa, xml; what it does not open, it names.
      {"no item", R::Open, none, false, {}, kNothing},
      {"bundle",
       R::Open,
       bundle("I125.VPHYS6", true),
       false,
       {"physics Physics.xml", "physics success, mode 1"},
       kPhysics},
      {"bundle without Physics.xml",
       R::Open,
       bundle("Empty.vphys6", false),
       false,
       {NoBundle("Empty.vphys6")},
       kNothing},
      {"bundle that is a file",
       R::Open,
       file("Flat.vphys6", DemoPhysicsXml()),
       false,
       {NoBundle("Flat.vphys6")},
       kNothing},
      {"folder of another name holding Physics.xml",
       R::Open,
       bundle("Downloads", true),
       false,
       {NotOpened("Downloads")},
       kNothing},
      {"export while no physics is loaded",
       R::Open,
       file("plan.vqa6", DemoExportXml()),
       false,
       {"export plan.vqa6", "export success, mode 0"},
       kExport},
      {"binary physics file",
       R::Open,
       file("physics.tesqa", BinaryPhysicsFile()),
       false,
       {"binary physics.tesqa", "physics success, mode 1"},
       kPhysics},
      {"truncated binary physics file",
       R::Open,
       file("cut.tesqa", truncated),
       true,
       {"binary cut.tesqa", "message: error: ..."},
       kNothing},
      {"missing binary physics file",
       R::Open,
       missing("gone.tesqa"),
       true,
       {NotFound("gone.tesqa")},
       kNothing},
      {"missing XML", R::Open, missing("gone.xml"), true, {NotFound("gone.xml")}, kNothing},
      {"missing export", R::Open, missing("gone.vqa6"), true, {NotFound("gone.vqa6")}, kNothing},
      {"own physics XML",
       R::Open,
       file("own.xml", OwnPhysicsXml()),
       false,
       {"physics own.xml", "physics success, mode 1"},
       kPhysics},
      {"XML of another root",
       R::Open,
       file("stray.xml", kStrayXml),
       true,
       {"physics stray.xml", kRootName},
       kNothing},
      {"file of another type",
       R::Open,
       file("notes.txt", "hello"),
       true,
       {NotOpened("notes.txt")},
       kNothing},

      // Items the system passes: the drop road's order and warning; what it does
      // not open, it names, and a failed read says why once.
      {"no item", R::System, none, false, {}, kNothing},
      {"bundle",
       R::System,
       bundle("I125.vphys6", true),
       false,
       {"physics Physics.xml", "physics success, mode 1"},
       kPhysics},
      {"folder of another name holding Physics.xml",
       R::System,
       bundle("Downloads", true),
       false,
       {"physics Physics.xml", "physics success, mode 1"},
       kPhysics},
      {"bundle without Physics.xml",
       R::System,
       bundle("Empty.vphys6", false),
       false,
       {NoBundle("Empty.vphys6")},
       kNothing},
      {"missing file", R::System, missing("gone.vqa6"), false, {NotFound("gone.vqa6")}, kNothing},
      {"export while no physics is loaded",
       R::System,
       file("plan.vqa6", DemoExportXml()),
       false,
       {"export plan.vqa6", "export success, mode 0", kLoadPhysics},
       kExport},
      {"binary physics file",
       R::System,
       file("physics.tesqa", BinaryPhysicsFile()),
       false,
       {"binary physics.tesqa", "physics success, mode 1"},
       kPhysics},
      {"truncated binary physics file",
       R::System,
       file("cut.tesqa", truncated),
       true,
       {"binary cut.tesqa", "message: error: ..."},
       kNothing},
      {"XML that does not parse",
       R::System,
       file("broken.xml", kBrokenXml),
       true,
       {"physics broken.xml", "message: \"broken.xml\" is not opened: XML error: ..."},
       kNothing},
      {"file of another type",
       R::System,
       file("notes.txt", "hello"),
       true,
       {NotOpened("notes.txt")},
       kNothing},
  };
}

class DocumentRoads : public tesqa::testing::DocumentTest {};

}  // namespace

TEST_F(DocumentRoads, EachRoadsOrderOfTestsAndMessages) {
  const Physics loadedPhysics = tesqa::testing::SamplePhysics();
  const std::vector<RoadCase> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const RoadCase& c = cases[i];
    const char* road = c.road == Road::Open   ? "open: "
                       : c.road == Road::Drop ? "drop: "
                                              : "system: ";
    const std::string label = road + std::string(c.name);
    Module1::InitGlobals();
    if (c.physicsLoadedBefore) Module1::gPhysics = loadedPhysics;
    Module1::gCalcMode = 0;
    Module1::gPassTolerance = 12.5;
    const fs::path dir = folder_ / std::to_string(i);
    fs::create_directories(dir);
    const DocumentItem item = c.make(dir);
    const Physics physicsBefore = Module1::gPhysics;
    const Plaque plaqueBefore = Module1::gPlaque;

    Log log;
    log.folder = dir.string();
    RecordingTarget target(log);
    const OpenOutcome outcome = c.road == Road::Open   ? tesqa::OpenDocument(item, target)
                                : c.road == Road::Drop ? tesqa::HandleDroppedDocument(item, target)
                                                       : tesqa::OpenSystemDocument(item, target);

    EXPECT_EQ(log.entries, c.log) << label;
    EXPECT_EQ(outcome, c.outcome) << label;
    if (c.outcome != OpenOutcome::PhysicsLoaded) {
      EXPECT_EQ(Module1::gPhysics, physicsBefore) << label;
      EXPECT_EQ(Module1::gPassTolerance, 12.5) << label;
      EXPECT_FALSE(Module1::gPhysics_XMLDocument.document_element()) << label;
    }
    if (c.outcome != OpenOutcome::ExportLoaded) {
      EXPECT_EQ(Module1::gPlaque, plaqueBefore) << label;
      EXPECT_FALSE(Module1::gQA_XMLDocument.document_element()) << label;
    }
    if (c.outcome == OpenOutcome::Nothing) {
      EXPECT_EQ(Module1::gCalcMode, 0) << label;
    }
  }
}

TEST_F(DocumentRoads, LoadsReplaceTheModelAndKeepTheirDocument) {
  tesqa::testing::RecordingFeedback feedback;
  tesqa::DocumentTarget target;
  ASSERT_EQ(tesqa::HandleDroppedDocument(Bundle(folder_.path(), "I125.vphys6", true), target),
            OpenOutcome::PhysicsLoaded);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_STREQ(Module1::gPhysics_XMLDocument.document_element().name(), "TesPhysics");

  ASSERT_EQ(
      tesqa::HandleDroppedDocument(File(folder_.path(), "plan.vqa6", DemoExportXml()), target),
      OpenOutcome::ExportLoaded);
  EXPECT_EQ(Module1::gPlaque.model, "COMS 16mm");
  EXPECT_EQ(Module1::gPlaque.HeldSlots(), 13);
  EXPECT_EQ(Module1::gCalcPointTesDose, 86.028);
  EXPECT_STREQ(Module1::gQA_XMLDocument.document_element().name(), "TesQAExport");
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711") << "the export leaves the physics";
  EXPECT_TRUE(feedback.messages.empty()) << "no warning once physics is loaded";

  // An own file saved in the Sources mode still opens on the Physics tab, with its
  // list mode and tolerance.
  Module1::gTG43ListMode = 1;
  Module1::gPassTolerance = 7.5;
  std::ostringstream own;
  Module1::gPhysics.SaveXML(own);
  Module1::InitGlobals();
  EXPECT_EQ(tesqa::OpenDocument(File(folder_.path(), "own.xml", own.str()), target),
            OpenOutcome::PhysicsLoaded);
  EXPECT_EQ(Module1::gCalcMode, 1);
  EXPECT_EQ(Module1::gTG43ListMode, 1);
  EXPECT_EQ(Module1::gPassTolerance, 7.5);
}

TEST_F(DocumentRoads, AStoppedReadChangesNothingAndRunsNoSuccessStep) {
  tesqa::testing::RecordingFeedback feedback;
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  const Physics physicsBefore = Module1::gPhysics;
  const Plaque plaqueBefore = Module1::gPlaque;

  // An export whose date cannot be read, and a physics XML whose curve lacks a child.
  std::string badDate = DemoExportXml();
  badDate.replace(badDate.find("2026-01-12 14:30"), 16, "the twelfth");
  std::string badCurve = DemoPhysicsXml();
  badCurve.erase(badCurve.find("<dataPts>"),
                 badCurve.find("</dataPts>") + 10 - badCurve.find("<dataPts>"));
  for (const DocumentItem& item :
       {File(folder_.path(), "date.vqa6", badDate), File(folder_.path(), "curve.xml", badCurve)}) {
    Log log;
    RecordingTarget target(log);
    EXPECT_EQ(tesqa::HandleDroppedDocument(item, target), OpenOutcome::Nothing) << item;
    EXPECT_EQ(tesqa::OpenDocument(item, target), OpenOutcome::Nothing) << item;
    // The user is told why, on both roads, and no success step runs.
    const bool date = item.extension() == ".vqa6";
    const std::string opened = date ? "export date.vqa6" : "physics curve.xml";
    const std::string told =
        date ? "message: \"date.vqa6\" is not opened: \"inDate\" of the header: \"the twelfth\" is "
               "not a date (use YYYY-MM-DD HH:MM), line 7"
             : "message: \"curve.xml\" is not opened: element \"dataPts\" is missing or empty in "
               "\"lineAttenData/curveRecord.0\", line 19";
    const std::vector<std::string> expected = {
        opened, told, "message: The dropped object was not recognized", opened, told};
    EXPECT_EQ(log.entries, expected) << item;
    EXPECT_EQ(Module1::gPhysics, physicsBefore) << item;
    EXPECT_EQ(Module1::gPlaque, plaqueBefore) << item;
    EXPECT_EQ(Module1::gCalcMode, 0) << item;
    EXPECT_FALSE(Module1::gQA_XMLDocument.document_element()) << item;
    EXPECT_FALSE(Module1::gPhysics_XMLDocument.document_element()) << item;
  }
}

TEST_F(DocumentRoads, AStrayXmlNeverWipesTheLoadedPhysics) {
  tesqa::testing::RecordingFeedback feedback;
  tesqa::DocumentTarget target;
  ASSERT_EQ(tesqa::HandleDroppedDocument(Bundle(folder_.path(), "I125.vphys6", true), target),
            OpenOutcome::PhysicsLoaded);
  const Physics loaded = Module1::gPhysics;
  EXPECT_EQ(tesqa::HandleDroppedDocument(File(folder_.path(), "pom.xml", kStrayXml), target),
            OpenOutcome::Nothing);
  EXPECT_EQ(Module1::gPhysics, loaded);
  EXPECT_STREQ(Module1::gPhysics_XMLDocument.document_element().name(), "TesPhysics");
}

// With three files given, the user must see which one failed, and where.
TEST_F(DocumentRoads, ReadErrorsNameTheFileAndTheLine) {
  std::string badDate = DemoExportXml();
  badDate.replace(badDate.find("2026-01-12 14:30"), 16, "the twelfth");
  const size_t dateLine =
      std::count(badDate.begin(), badDate.begin() + badDate.find("<inDate>"), '\n') + 1;
  std::string badCurve = DemoPhysicsXml();
  const size_t dataPts = badCurve.find("<dataPts>");
  const size_t curveLine = std::count(badCurve.begin(), badCurve.begin() + dataPts, '\n') + 1;
  badCurve.replace(dataPts, badCurve.find("</dataPts>") + 10 - dataPts, "<dataPts/>");
  const std::string cut = BinaryPhysicsFile().substr(0, 100);

  struct Case {
    DocumentItem item;
    std::string message;
  };
  const fs::path dir = folder_.path();
  const Case cases[] = {
      {File(dir, "broken.vqa6", "<TesQAExport>\n  <properties>\n  </propertie>\n</TesQAExport>"),
       "\"broken.vqa6\" is not opened: XML error: Start-end tags mismatch, line 3"},
      // Lines ended as other systems end them count alike.
      {File(dir, "crlf.vqa6",
            "<TesQAExport>\r\n  <properties>\r\n  </propertie>\r\n</TesQAExport>"),
       "\"crlf.vqa6\" is not opened: XML error: Start-end tags mismatch, line 3"},
      {File(dir, "cr.vqa6", "<TesQAExport>\r  <properties>\r  </propertie>\r</TesQAExport>"),
       "\"cr.vqa6\" is not opened: XML error: Start-end tags mismatch, line 3"},
      {File(dir, "date.vqa6", badDate),
       "\"date.vqa6\" is not opened: \"inDate\" of the header: \"the twelfth\" is not a date (use "
       "YYYY-MM-DD HH:MM), line " +
           std::to_string(dateLine)},
      {File(dir, "other.vqa6", "<?xml version=\"1.0\"?>\n<TesQA>\n  <hdr/>\n</TesQA>\n"),
       "\"other.vqa6\" is not opened: the root element <TesQA> holds no \"properties\": this is no "
       "QA export, line 2"},
      {Bundle(dir, "I125.vphys6", false) / "Physics.xml", ""},
      {File(dir, "cut.tesqa", cut), ""},
  };
  WriteBytes(cases[5].item, badCurve);
  for (const Case& k : cases) {
    tesqa::testing::RecordingFeedback feedback;
    tesqa::DocumentTarget target;
    const bool inBundle = k.item.filename() == "Physics.xml";
    EXPECT_EQ(tesqa::OpenDocument(inBundle ? k.item.parent_path() : k.item, target),
              OpenOutcome::Nothing);
    ASSERT_EQ(feedback.messages.size(), 1u) << k.item;
    if (!k.message.empty()) {
      EXPECT_EQ(feedback.messages[0], k.message);
    } else if (k.item.extension() == ".xml") {
      EXPECT_EQ(
          feedback.messages[0],
          "\"I125.vphys6/Physics.xml\" is not opened: element \"dataPts\" is missing or empty "
          "in \"lineAttenData/curveRecord.0\", line " +
              std::to_string(curveLine));
    } else {
      EXPECT_EQ(feedback.messages[0].rfind("error: ", 0), 0u);
      EXPECT_NE(feedback.messages[0].find(" in \"cut.tesqa\""), std::string::npos)
          << feedback.messages[0];
    }
  }
}

// A named pipe, a device or a folder where a document is expected is refused
// with a message; nothing blocks and nothing changes.
TEST_F(DocumentRoads, OnlyRegularFilesAreOpened) {
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  const Physics physicsBefore = Module1::gPhysics;
  const Plaque plaqueBefore = Module1::gPlaque;
  const fs::path dir = folder_.path();
  for (const char* name : {"pipe.vqa6", "pipe.xml", "pipe.tesqa"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0) << name;
  }
  fs::create_symlink("/dev/zero", dir / "zero.tesqa");
  fs::create_directories(dir / "Folder.vphys6" / "Physics.xml");
  fs::create_directories(dir / "folder.xml");

  struct Case {
    DocumentItem item;
    std::string message;
  };
  const Case cases[] = {
      {dir / "pipe.vqa6", "error: could not open \"pipe.vqa6\": it is a named pipe, not a file"},
      {dir / "pipe.xml", "error: could not open \"pipe.xml\": it is a named pipe, not a file"},
      {dir / "pipe.tesqa", "error: could not open \"pipe.tesqa\": it is a named pipe, not a file"},
      {dir / "zero.tesqa", "error: could not open \"zero.tesqa\": it is a device, not a file"},
      {dir / "Folder.vphys6",
       "error: could not open \"Folder.vphys6/Physics.xml\": it is a folder, not a file"},
  };
  for (const Case& k : cases) {
    for (const Road road : {Road::Open, Road::Drop}) {
      // A read that blocks in open(2) is let go by a writer, and the test fails.
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
      bool hadToRelease = false;
      std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; })) return;
        hadToRelease = true;
        const int fd = ::open(k.item.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      });
      tesqa::testing::RecordingFeedback feedback;
      tesqa::DocumentTarget target;
      const OpenOutcome outcome = road == Road::Open ? tesqa::OpenDocument(k.item, target)
                                                     : tesqa::HandleDroppedDocument(k.item, target);
      {
        std::lock_guard lock(mutex);
        finished = true;
      }
      done.notify_one();
      watchdog.join();
      SCOPED_TRACE(k.item.string() + (road == Road::Open ? " opened" : " dropped"));
      EXPECT_FALSE(hadToRelease) << "the read blocked";
      EXPECT_EQ(outcome, OpenOutcome::Nothing);
      ASSERT_FALSE(feedback.messages.empty());
      EXPECT_EQ(feedback.messages[0], k.message);
      EXPECT_EQ(Module1::gPhysics, physicsBefore);
      EXPECT_EQ(Module1::gPlaque, plaqueBefore);
    }
  }

  // A folder given where the physics XML is expected.
  tesqa::testing::RecordingFeedback feedback;
  EXPECT_FALSE(tesqa::ReadPhysicsXmlFile(dir / "folder.xml"));
  EXPECT_EQ(
      feedback.messages,
      std::vector<std::string>{"error: could not open \"folder.xml\": it is a folder, not a file"});
}

// Real documents are kilobytes; a huge one is refused before it is parsed.
TEST_F(DocumentRoads, ADocumentLargerThan64MegabytesIsRefusedUnread) {
  const fs::path big = folder_ / "big.vqa6";
  WriteBytes(big, DemoExportXml());
  fs::resize_file(big, tesqa::kMaxDocumentBytes + 1);  // sparse: no disk space used
  const fs::path atLimit = folder_ / "limit.xml";
  WriteBytes(atLimit, "<TesPhysics>");
  fs::resize_file(atLimit, tesqa::kMaxDocumentBytes);

  const Plaque before = Module1::gPlaque;
  tesqa::testing::RecordingFeedback feedback;
  EXPECT_FALSE(tesqa::ReadExportFile(big));
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>{"error: \"big.vqa6\" is larger than the 64 MB "
                                     "a document may have; it is not read"});
  EXPECT_EQ(Module1::gPlaque, before);

  // At the bound the file is read, and what it holds has its say: the zeros
  // that pad it are no characters a document may hold.
  feedback.messages.clear();
  EXPECT_FALSE(tesqa::ReadPhysicsXmlFile(atLimit));
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>{"\"limit.xml\" is not opened: the document is damaged: it "
                                     "holds the character <U+0000>, which XML does not allow, "
                                     "line 1"});
}

// A document is read at the size its file had when it was opened: one that grew
// or shrank meanwhile is not read, so no byte of it goes by uncounted. The
// system's own files say a size they do not have, as such a file would.
TEST_F(DocumentRoads, AFileThatChangesWhileItIsReadIsNotRead) {
  // Files that say 0 bytes and hold more, and files that say a page and hold less.
  const struct {
    const char* what;
    std::vector<fs::path> files;
  } cases[] = {
      {"grew", {"/proc/version", "/proc/sys/kernel/osrelease"}},
      {"shrank",
       {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
        "/sys/devices/system/cpu/possible"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    bool tried = false;
    for (const fs::path& file : k.files) {
      std::error_code ec;
      const uintmax_t said = fs::file_size(file, ec);
      const std::string held = tesqa::testing::ReadBytes(file);
      if (ec || held.empty() || said == held.size()) continue;
      tried = true;
      tesqa::testing::RecordingFeedback feedback;
      const Physics before = Module1::gPhysics;
      EXPECT_FALSE(tesqa::ReadPhysicsXmlFile(file));
      EXPECT_EQ(feedback.messages,
                std::vector<std::string>{"error: \"" + file.filename().string() +
                                         "\" changed while it was read; it is not read"});
      EXPECT_EQ(Module1::gPhysics, before);
    }
    EXPECT_TRUE(tried) << "no system file here says a size it does not have";
  }
}

namespace {

// The readers judge a file's change time by a clock set `age` after it, and
// count the reads of a document file (each begins at its first byte).
class ReadsAtAge {
 public:
  ReadsAtAge(const fs::path& file, std::chrono::nanoseconds age) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    const auto changed =
        std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec);
    const auto now = changed + age;
    tesqa::SetDocumentClock([now] {
      const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
      return timespec{static_cast<time_t>(seconds.count()),
                      static_cast<long>((now - seconds).count())};
    });
    tesqa::SetDocumentReadStep([this](size_t offset) { reads_ += offset == 0; });
  }
  ~ReadsAtAge() {
    tesqa::SetDocumentClock({});
    tesqa::SetDocumentReadStep({});
  }
  ReadsAtAge(const ReadsAtAge&) = delete;
  ReadsAtAge& operator=(const ReadsAtAge&) = delete;
  int reads() const { return reads_; }

 private:
  int reads_ = 0;
};

}  // namespace

// A writer may still be inside one write, or storing through a shared mapping,
// when a file's times no longer move: every document and binary file changed in
// the last minute when it is opened is read once more and must give the same
// bytes. A change time ahead of the clock counts as recent. An older file is
// read once.
TEST_F(DocumentRoads, AFileChangedInTheLastMinuteIsReadOnceMoreAndAnOlderOneOnce) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  const fs::path prefs = folder_ / "prefs";
  const struct {
    const char* what;
    fs::path file;
    std::string bytes;
    std::function<bool(const fs::path&)> read;
  } readers[] = {
      {"a QA export", folder_ / "plan.vqa6", DemoExportXml(), tesqa::ReadExportFile},
      {"a physics XML", folder_ / "physics.xml", DemoPhysicsXml(), tesqa::ReadPhysicsXmlFile},
      {"a binary physics file", folder_ / "physics.tesqa", BinaryPhysicsFile(),
       [](const fs::path& file) { return tesqa::ReadBinaryPhysicsFile(file); }},
      {"the preferences", prefs / tesqa::kPreferencesFileName, BinaryPhysicsFile(),
       [&](const fs::path&) {
         return tesqa::ReadPreferences(prefs) == tesqa::PreferencesRead::Loaded;
       }},
      {"the printer settings", prefs / tesqa::kPrinterSettingsFileName, "page=A4\n",
       [&](const fs::path&) { return tesqa::ReadPrinterSettings(prefs).has_value(); }},
  };
  const struct {
    const char* age;
    std::chrono::nanoseconds sinceChange;
    int reads;
  } ages[] = {
      {"an hour ahead of the clock", -hours(1), 2},
      {"a moment ahead of the clock", -milliseconds(1), 2},
      {"just now", seconds(0), 2},
      {"just under a minute ago", seconds(60) - std::chrono::nanoseconds(1), 2},
      {"a minute ago", seconds(60), 1},
      {"an hour ago", hours(1), 1},
  };
  for (const auto& reader : readers) {
    WriteBytes(reader.file, reader.bytes);
    for (const auto& age : ages) {
      SCOPED_TRACE(std::string(reader.what) + " changed " + age.age);
      tesqa::testing::RecordingFeedback feedback;
      const ReadsAtAge counted(reader.file, age.sinceChange);
      EXPECT_TRUE(reader.read(reader.file));
      EXPECT_EQ(counted.reads(), age.reads);
      EXPECT_EQ(feedback.messages, std::vector<std::string>{});
    }
  }
}

namespace {

struct stat StatOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st;
}

// Waits until the system's clock has passed the change time of `file` by more
// than the span within which a save's mark holds: a change made then, its
// modification time put back, is seen.
void PastTheSaveOf(const fs::path& file) {
  using namespace std::chrono;
  const struct timespec changed = StatOf(file).st_ctim;
  const auto seen = seconds(changed.tv_sec) + nanoseconds(changed.tv_nsec) + tesqa::kSaveMarkSpan +
                    milliseconds(2);
  for (struct timespec now{};; std::this_thread::sleep_for(milliseconds(1))) {
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (seconds(now.tv_sec) + nanoseconds(now.tv_nsec) > seen) return;
  }
}

void SetTimes(const fs::path& file, const struct stat& as) {
  const struct timespec times[2] = {as.st_atim, as.st_mtim};
  EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// `bytes` written over `file` at `offset` in place, as a writer that is not the
// program writes.
void WriteInPlace(const fs::path& file, std::string_view bytes, size_t offset = 0) {
  const tesqa::Descriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid()) << file;
  ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(bytes.size()));
}

bool OnTmpfs(const fs::path& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A folder in memory (tmpfs), where there is one to write in.
std::unique_ptr<tesqa::testing::TempFolder> InMemory() {
  if (!OnTmpfs("/dev/shm") || ::access("/dev/shm", W_OK) != 0) return nullptr;
  return std::make_unique<tesqa::testing::TempFolder>("/dev/shm");
}

}  // namespace

// A file the program saved (its preferences and printer settings at Quit, a
// physics file) is read once even right after the save: it is as the program
// wrote it, whole. Once another writer has been at it, whatever it did to its
// times, or has put a copy in its place, it is read once more as any file changed
// lately is. Saved on the disk and in memory (tmpfs), where the system gives
// changes finer times than its clock shows.
TEST_F(DocumentRoads, TheProgramsOwnSaveIsReadOnceUntilAnotherWriterChangesIt) {
  const std::unique_ptr<tesqa::testing::TempFolder> memory = InMemory();
  std::vector<fs::path> folders = {folder_.path()};
  if (memory) folders.push_back(memory->path());

  Module1::gPhysics = tesqa::testing::SamplePhysics();
  const struct {
    const char* what;
    const char* name;
    std::function<bool(const fs::path& file)> save;
    std::function<bool(const fs::path& file)> read;
  } files[] = {
      {"the preferences", tesqa::kPreferencesFileName,
       [](const fs::path& file) { return tesqa::WritePreferences(file.parent_path()); },
       [](const fs::path& file) {
         return tesqa::ReadPreferences(file.parent_path()) == tesqa::PreferencesRead::Loaded;
       }},
      {"the printer settings", tesqa::kPrinterSettingsFileName,
       [](const fs::path& file) {
         return tesqa::WritePrinterSettings(file.parent_path(), "page=A4\n");
       },
       [](const fs::path& file) {
         return tesqa::ReadPrinterSettings(file.parent_path()) == std::string("page=A4\n");
       }},
      {"a binary physics file", "saved.tesqa",
       [](const fs::path& file) { return tesqa::SavePhysicsFile(file, tesqa::kSaveBinary); },
       [](const fs::path& file) { return tesqa::ReadBinaryPhysicsFile(file); }},
      {"a physics XML", "saved.xml",
       [](const fs::path& file) { return tesqa::SavePhysicsFile(file, tesqa::kSaveXml); },
       tesqa::ReadPhysicsXmlFile},
  };
  const struct {
    const char* what;
    std::function<void(const fs::path& file)> change;
    int reads;
  } changes[] = {
      {"as saved", [](const fs::path&) {}, 1},
      {"written over in place", [](const fs::path& file) { WriteInPlace(file, ReadBytes(file)); },
       2},
      {"written over in place, its times put back",
       [](const fs::path& file) {
         PastTheSaveOf(file);
         const struct stat saved = StatOf(file);
         WriteInPlace(file, ReadBytes(file));
         SetTimes(file, saved);
       },
       2},
      {"stored into through a shared mapping",
       [](const fs::path& file) {
         const tesqa::Descriptor fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
         void* map = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
         ASSERT_NE(map, MAP_FAILED);
         static_cast<volatile char*>(map)[0] = static_cast<volatile char*>(map)[0];
         ::munmap(map, 1);
       },
       2},
      {"replaced by a copy with its times",
       [](const fs::path& file) {
         const fs::path copy = file.string() + ".copy";
         WriteBytes(copy, ReadBytes(file));
         SetTimes(copy, StatOf(file));
         fs::rename(copy, file);
       },
       2},
  };
  for (const fs::path& folder : folders) {
    for (const auto& file : files) {
      for (const auto& change : changes) {
        // Such stores set no time in memory: the README names them.
        if (OnTmpfs(folder) &&
            std::string_view(change.what).find("mapping") != std::string_view::npos) {
          continue;
        }
        SCOPED_TRACE(std::string(file.what) + " in " + folder.string() + ", " + change.what);
        tesqa::testing::RecordingFeedback feedback;
        const fs::path path = folder / file.name;
        ASSERT_TRUE(file.save(path));
        change.change(path);
        const ReadsAtAge counted(path, std::chrono::seconds(0));
        EXPECT_TRUE(file.read(path));
        EXPECT_EQ(counted.reads(), change.reads);
        EXPECT_EQ(feedback.messages, std::vector<std::string>{});
      }
    }
  }
}

// Every Quit's save is recognised at the next start, wherever its rename falls
// against the ticks of the system's clock and however fine the time the system
// gives it: a busy machine gives finer times many ticks in a row.
TEST_F(DocumentRoads, EveryQuitsSettingsAreReadOnceAtTheNextStart) {
  const std::unique_ptr<tesqa::testing::TempFolder> memory = InMemory();
  const fs::path folder = memory ? memory->path() : folder_.path();
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  tesqa::testing::RecordingFeedback feedback;
  const std::pair<const char*, std::function<bool()>> reads[] = {
      {tesqa::kPrinterSettingsFileName,
       [&] { return tesqa::ReadPrinterSettings(folder).has_value(); }},
      {tesqa::kPreferencesFileName,
       [&] { return tesqa::ReadPreferences(folder) == tesqa::PreferencesRead::Loaded; }},
  };
  for (int quit = 1; quit <= 150; ++quit) {
    ASSERT_TRUE(tesqa::WritePrinterSettings(folder, "page=A4\n"));
    ASSERT_TRUE(tesqa::WritePreferences(folder));
    for (const auto& [name, read] : reads) {
      const ReadsAtAge counted(folder / name, std::chrono::seconds(0));
      ASSERT_TRUE(read());
      ASSERT_EQ(counted.reads(), 1) << name << " after Quit " << quit;
    }
  }
  EXPECT_EQ(feedback.messages, std::vector<std::string>{});
}

// A writer that writes a new version in two parts has its first in place when
// the read begins and the second lands shortly after the first read: the pause
// before the second read lets it finish, the two reads differ, and the export is
// refused. Read twice at once, both reads would give the same mix, seeds 1-6 of
// the new version at 4.20 U and 7-13 of the old at 3.10 U, and it would be taken.
TEST_F(DocumentRoads, AWriterThatFinishesWithinThePauseIsNeverReadAsAMix) {
  const fs::path file = folder_ / "plan.vqa6";
  const std::string old = DemoExportXml();
  std::string written = old;
  for (size_t at = 0; (at = written.find("<calibStrength>3.10<", at)) != std::string::npos;) {
    written.replace(at, 20, "<calibStrength>4.20<");
  }
  const size_t half = old.find("<seed.7>");
  WriteBytes(file, old);
  WriteInPlace(file, std::string_view(written).substr(0, half));
  tesqa::testing::RecordingFeedback feedback;
  const Plaque before = Module1::gPlaque;

  std::mutex mutex;
  std::condition_variable begun;
  bool reading = false;
  std::thread writer([&] {
    std::unique_lock lock(mutex);
    begun.wait(lock, [&] { return reading; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    WriteInPlace(file, std::string_view(written).substr(half), half);
  });
  // However busy the machine, the writer lands well within the pause.
  tesqa::SetDocumentRereadPause(std::chrono::seconds(2));
  tesqa::SetDocumentReadStep([&](size_t offset) {
    if (offset != 0) return;
    const std::lock_guard lock(mutex);
    reading = true;
    begun.notify_one();
  });
  const bool taken = tesqa::ReadExportFile(file);
  tesqa::SetDocumentReadStep({});
  tesqa::SetDocumentRereadPause(std::chrono::milliseconds(0));
  {
    const std::lock_guard lock(mutex);
    reading = true;  // had the read not begun, the writer would wait for ever
  }
  begun.notify_one();
  writer.join();

  EXPECT_FALSE(taken);
  EXPECT_EQ(Module1::gPlaque, before);
  EXPECT_EQ(
      feedback.messages,
      std::vector<std::string>{"error: \"plan.vqa6\" changed while it was read; it is not read"});
}

namespace {

// What `road` shows to a user who may not read everything: run by user 65534 in a
// child of the test when the test runs as the superuser (as in CI), who may read
// any file; else by this process. The messages, then whether the loaded physics
// stayed.
std::vector<std::string> ShownToAUser(const std::function<void()>& road) {
  auto run = [&] {
    tesqa::testing::RecordingFeedback feedback;
    Module1::gPhysics = tesqa::testing::SamplePhysics();
    road();
    std::vector<std::string> shown = feedback.messages;
    shown.push_back(Module1::gPhysics == tesqa::testing::SamplePhysics() ? "physics kept"
                                                                         : "physics changed");
    return shown;
  };
  if (::geteuid() != 0) return run();
  int pipe[2];
  EXPECT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string text = "not run as another user";
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      text.clear();
      for (const std::string& line : run()) text += line + "\n";
    }
    (void)!::write(pipe[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  std::vector<std::string> shown;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  return shown;
}

}  // namespace

// A bundle the user may not read is no missing bundle: every road says it cannot
// be read, why, and which file.
TEST_F(DocumentRoads, AnUnreadableBundleSaysWhyItCannotBeRead) {
  const fs::path dir = folder_.path();
  const DocumentItem locked = Bundle(dir, "Locked.vphys6", true);
  const DocumentItem unreadable = Bundle(dir, "Unreadable.vphys6", true);
  const DocumentItem empty = Bundle(dir, "Empty.vphys6", false);
  const fs::path hidden = dir / "Private";
  const DocumentItem hiddenBundle = Bundle(hidden, "Inner.vphys6", true);
  const DocumentItem hiddenExport = File(hidden, "Case.vqa6", DemoExportXml());
  fs::permissions(locked, fs::perms::none);
  fs::permissions(unreadable / "Physics.xml", fs::perms::none);
  fs::permissions(hidden, fs::perms::owner_all);

  auto denied = [](const std::string& name) {
    return "error: could not open \"" + name + "\": Permission denied";
  };
  const std::string notRecognized = "The dropped object was not recognized";
  struct Case {
    DocumentItem item;
    std::vector<std::string> opened;  // the Open dialog and an item the system passes
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {locked,
       {denied("Locked.vphys6/Physics.xml")},
       {denied("Locked.vphys6/Physics.xml"), notRecognized}},
      {unreadable,
       {denied("Unreadable.vphys6/Physics.xml")},
       {denied("Unreadable.vphys6/Physics.xml"), notRecognized}},
      {hiddenBundle,
       {denied("Inner.vphys6/Physics.xml")},
       {denied("Inner.vphys6/Physics.xml"), notRecognized}},
      {hiddenExport, {denied("Case.vqa6")}, {denied("Case.vqa6"), notRecognized}},
      // A bundle the user may read that holds no physics is still no bundle.
      {empty,
       {"\"Empty.vphys6\" is no physics bundle: a bundle is a folder holding \"Physics.xml\""},
       {notRecognized}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item.string());
    tesqa::DocumentTarget target;
    std::vector<std::string> opened = k.opened;
    opened.push_back("physics kept");
    EXPECT_EQ(ShownToAUser([&] { tesqa::OpenDocument(k.item, target); }), opened);
    EXPECT_EQ(ShownToAUser([&] { tesqa::OpenSystemDocument(k.item, target); }), opened);
    std::vector<std::string> dropped = k.dropped;
    dropped.push_back("physics kept");
    EXPECT_EQ(ShownToAUser([&] { tesqa::HandleDroppedDocument(k.item, target); }), dropped);
  }
  fs::permissions(locked, fs::perms::owner_all);
  fs::permissions(unreadable / "Physics.xml", fs::perms::owner_read | fs::perms::owner_write);
}
