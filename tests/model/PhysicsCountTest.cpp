// Counts in a physics XML that contradict the curves and points the file holds,
// and empty items in a point list, silently changed the dose: read as numbers they
// dropped curves or points, or put a point at 0. They are refused on the road a
// user opens a file by, naming the element, the file and the line; what the
// planning product and the program itself write still reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/DocumentEdits.h"
#include "model/Module1.h"
#include "model/Physics.h"
#include "model/PhysicsSamples.h"
#include "model/XmlHelpers.h"
#include "support/RecordingFeedback.h"
#include "support/SourceTree.h"

namespace {

namespace fs = std::filesystem;
using tesqa::testing::DemoPhysics;
using tesqa::testing::DemoPhysicsXml;
using tesqa::testing::LineOf;
using tesqa::testing::OwnDemoXml;
using tesqa::testing::ReadBytes;
using tesqa::testing::WithText;
using tesqa::testing::WriteBytes;

std::string WithEmptyItem(const std::string& doc, int n) {
  return WithText(doc, "dataPts", "", n);
}

std::string CountOf(const std::string& what, const std::string& text) {
  return what + ": \"" + text + "\" is not a count (a whole number, 0 or more)";
}

class PhysicsCounts : public tesqa::testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    settings_ = {1, 1, 12.5};
    settings_.Apply();
    loaded_ = tesqa::testing::SamplePhysics();
    Module1::gPhysics = loaded_;
  }

  // The planning product's bundle holding `doc`, or the program's own file.
  fs::path Write(bool own, const std::string& doc) {
    const fs::path file = own ? folder_ / "own.xml" : folder_ / "Case.vphys6" / "Physics.xml";
    WriteBytes(file, doc);
    return file;
  }

  // The messages of opening `file`, and whether it was read.
  std::vector<std::string> Open(const fs::path& file, bool& read) {
    tesqa::testing::RecordingFeedback feedback;
    read = tesqa::ReadPhysicsXmlFile(file);
    return feedback.messages;
  }

  Physics::Settings settings_;
  Physics loaded_;
};

}  // namespace

TEST_F(PhysicsCounts, CountsThatContradictTheDataAreRefusedInBothKinds) {
  const std::string line = "\"lineAttenData/curveRecord.0\"";
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> damage;
    std::string message;
    std::string tag;  // the element whose line the message gives
  };
  const Case cases[] = {
      {"negative curve count",
       [](const std::string& d) { return WithText(d, "numAnisoCurves", "-1"); },
       CountOf("\"numAnisoCurves\"", "-1"), "numAnisoCurves"},
      {"curve count in words",
       [](const std::string& d) { return WithText(d, "numAnisoCurves", "six"); },
       CountOf("\"numAnisoCurves\"", "six"), "numAnisoCurves"},
      {"curve count with a fraction",
       [](const std::string& d) { return WithText(d, "numAnisoCurves", "5.5"); },
       CountOf("\"numAnisoCurves\"", "5.5"), "numAnisoCurves"},
      {"curve count 0 while curves are present",
       [](const std::string& d) { return WithText(d, "numAnisoCurves", "0"); },
       "\"numAnisoCurves\" is 0 but \"anisoData\" holds more curves: \"curveRecord.0\"",
       "numAnisoCurves"},
      {"curve count one short",
       [](const std::string& d) { return WithText(d, "numAnisoCurves", "5"); },
       "\"numAnisoCurves\" is 5 but \"anisoData\" holds more curves: \"curveRecord.5\"",
       "numAnisoCurves"},
      {"fewer points counted than held",
       [](const std::string& d) { return WithText(d, "numPoints", "2"); },
       "the point list \"dataPts\" in " + line + " holds 32 values, but \"numPoints\" 2 asks for 4",
       "dataPts"},
      {"no points counted while some are held",
       [](const std::string& d) { return WithText(d, "numPoints", "0"); },
       "the point list \"dataPts\" in " + line + " holds 32 values, but \"numPoints\" 0 asks for 0",
       "dataPts"},
      {"negative point count", [](const std::string& d) { return WithText(d, "numPoints", "-1"); },
       CountOf("\"numPoints\" in " + line, "-1"), "numPoints"},
      {"point count with a fraction",
       [](const std::string& d) { return WithText(d, "numPoints", "15.5"); },
       CountOf("\"numPoints\" in " + line, "15.5"), "numPoints"},
      {"points promised, the list left blank",
       [](const std::string& d) { return WithText(d, "dataPts", "\n  "); },
       "element \"dataPts\" is missing or empty in " + line, "dataPts"},
      {"an empty item inside the list", [](const std::string& d) { return WithEmptyItem(d, 12); },
       "item 12 of \"dataPts\" in " + line + " is empty", "dataPts"},
      {"an empty first item", [](const std::string& d) { return WithEmptyItem(d, 1); },
       "item 1 of \"dataPts\" in " + line + " is empty", "dataPts"},
  };
  const std::string kinds[] = {DemoPhysicsXml(), OwnDemoXml()};
  for (const std::string& intact : kinds) {
    const bool own = &intact != &kinds[0];
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (own ? ", own XML" : ", planning product's XML"));
      const std::string doc = k.damage(intact);
      bool read = true;
      const std::vector<std::string> messages = Open(Write(own, doc), read);
      EXPECT_FALSE(read);
      const std::string file = own ? "own.xml" : "Case.vphys6/Physics.xml";
      EXPECT_EQ(messages, std::vector<std::string>{"\"" + file + "\" is not opened: " + k.message +
                                                   ", line " + std::to_string(LineOf(doc, k.tag))});
      EXPECT_EQ(Module1::gPhysics, loaded_);
      EXPECT_EQ(Physics::Settings::Current(), settings_);
    }
    // The intact file reads on the same road.
    bool read = false;
    EXPECT_TRUE(Open(Write(own, intact), read).empty());
    EXPECT_TRUE(read);
    EXPECT_EQ(Module1::gPhysics.anisotropy.size(), 6u);
    Module1::gPhysics = loaded_;
    settings_.Apply();
  }
}

// Files of other writers lay their lists out as they like: blanks and line breaks
// around the items, a separator after the last one, a count of 0 with nothing
// present, optional elements left out.
TEST_F(PhysicsCounts, WhatValidFilesRelyOnStillReads) {
  const Physics demo = DemoPhysics();
  const std::string pretty = ReadBytes(tesqa::testing::SourceTree() / "fuzz" / "corpus" /
                                       "fuzz_physics_tes_xml" / "pretty.xml");
  ASSERT_FALSE(pretty.empty());
  std::string trailing = DemoPhysicsXml();
  for (size_t at = trailing.find("</dataPts>"); at != std::string::npos;
       at = trailing.find("</dataPts>", at + 20)) {
    trailing.insert(at, at % 2 ? ",\n        " : ",");
  }
  const std::string own = OwnDemoXml();
  for (const std::string* doc :
       {&DemoPhysicsXml(), &std::as_const(pretty), &std::as_const(trailing), &std::as_const(own)}) {
    bool read = false;
    EXPECT_TRUE(Open(Write(doc == &own, *doc), read).empty()) << *doc;
    EXPECT_TRUE(read) << *doc;
    EXPECT_EQ(Module1::gPhysics, demo) << *doc;
  }

  // No curves and no points: a count of 0, an empty or missing list, a missing count.
  const std::string empty =
      "<curveRecord.0><numCPts>0</numCPts><a0>0</a0><a1>0</a1><a2>0</a2><a3>0</a3><a4>0</a4>"
      "<a5>0</a5><mode>0</mode><range>0</range><numPoints>0</numPoints><smooth>0</smooth>"
      "<valid>0</valid><enable>0</enable>";
  for (const std::string& doc :
       {"<TesPhysics><lineAttenData>" + empty +
            "<dataPts/></curveRecord.0></lineAttenData>"
            "<pointAttenData>" +
            empty +
            "<dataPts> </dataPts></curveRecord.0></pointAttenData>"
            "<anisoData><numAnisoCurves>0</numAnisoCurves></anisoData></TesPhysics>",
        "<TesPhysics><lineAttenData>" + empty +
            "</curveRecord.0></lineAttenData>"
            "<pointAttenData/><anisoData/></TesPhysics>"}) {
    bool read = false;
    EXPECT_TRUE(Open(Write(false, doc), read).empty()) << doc;
    EXPECT_TRUE(read) << doc;
    EXPECT_TRUE(Module1::gPhysics.anisotropy.empty());
    EXPECT_TRUE(Module1::gPhysics.gr_line.dataPts.empty());
  }
}
