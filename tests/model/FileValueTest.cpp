// A number in a file was read by its leading part: a physicist's "3,10" in a
// strength read 3 U and the QA dose fell by 0.34 Gy with the verdict still
// green, "86,028" as the planning product's dose read 86, "0x10" read 0 and the
// seed left the sum. A number a file holds is one number, blanks around it and
// at most a unit after it; any other text is refused on the road a user opens a
// file by, naming the element, its text and the line, and the case stays.
//
// A blank is any white-space character, the no-break space among them: a
// strength written after a no-break space read 0, and an identifier of blanks
// in the preferences was proposed as a file's name.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/Documents.h"
#include "model/CaseOnRoad.h"
#include "model/DocumentEdits.h"
#include "model/Physics.h"

namespace {

using tesqa::testing::Damaged;
using tesqa::testing::ExpectSame;
using tesqa::testing::Intact;
using tesqa::testing::Kind;
using tesqa::testing::KindName;
using tesqa::testing::Loaded;
using tesqa::testing::Place;
using tesqa::testing::Replaced;
using tesqa::testing::WithValue;

const std::string kNbsp = "\xC2\xA0";

std::string NotANumber(const std::string& what, const std::string& shown) {
  return what + ": \"" + shown +
         "\" is not a number (write one number, with \".\" for a decimal point)";
}

// `doc` with item `item` (from 1) of its first point list put to `text`; the
// line is the list's.
Damaged WithItem(const std::string& doc, int item, const std::string& text) {
  const std::string damaged = tesqa::testing::WithText(doc, "dataPts", text, item);
  return {damaged, tesqa::testing::LineOf(damaged, "dataPts")};
}

class FileValue : public tesqa::testing::CaseOnRoad {};

}  // namespace

TEST_F(FileValue, ATextThatIsNotOneNumberIsRefusedAndTheCaseStays) {
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const std::string qa = Intact(Kind::Export);
  const std::string line = "\"lineAttenData/curveRecord.0\"";
  const Refused cases[] = {
      // The demo export as a physicist edits it.
      {Kind::Export, "a decimal comma in a strength",
       WithValue(qa, {{"seed.13"}, "calibStrength"}, "3,10"),
       NotANumber("\"calibStrength\" of \"seed.13\"", "3,10")},
      {Kind::Export, "a decimal comma in the check point",
       WithValue(qa, {{"QACheckPoint"}, "qaCoord_X"}, "7,5"),
       NotANumber("\"qaCoord_X\" of \"QACheckPoint\"", "7,5")},
      {Kind::Export, "two points in the check point",
       WithValue(qa, {{"QACheckPoint"}, "qaCoord_X"}, "7.0.0"),
       NotANumber("\"qaCoord_X\" of \"QACheckPoint\"", "7.0.0")},
      {Kind::Export, "a decimal comma in the planning product's dose",
       WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "86,028"),
       NotANumber("\"tesDose_Gy\" of \"QACheckPoint\"", "86,028")},
      {Kind::Export, "a difference", WithValue(qa, {{"seed.4"}, "srceCenter_Y"}, "100-2"),
       NotANumber("\"srceCenter_Y\" of \"seed.4\"", "100-2")},
      {Kind::Export, "a hexadecimal number", WithValue(qa, {{"seed.1"}, "calibStrength"}, "0x10"),
       NotANumber("\"calibStrength\" of \"seed.1\"", "0x10")},
      {Kind::Export, "a word for infinity", WithValue(qa, {{"header"}, "implantHours"}, "1.#INF"),
       NotANumber("\"implantHours\" of \"header\"", "1.#INF")},
      {Kind::Export, "a word for a count", WithValue(qa, {{"header"}, "numSeedSlots"}, "abc"),
       NotANumber("\"numSeedSlots\" of \"header\"", "abc")},
      {Kind::Export, "two numbers on lines of their own",
       WithValue(qa, {{"seed.2"}, "slotNum"}, "\n  2 3\n"),
       NotANumber("\"slotNum\" of \"seed.2\"", "2 3")},
      // A character that shows nothing is shown in the message.
      {Kind::Export, "a zero-width space before a number",
       WithValue(qa, {{"seed.5"}, "dkdStrength"},
                 "\xE2\x80\x8B"
                 "2.95"),
       NotANumber("\"dkdStrength\" of \"seed.5\"", "<U+200B>2.95")},
      {Kind::Export, "a unit and another number after a no-break space and a tab",
       WithValue(qa, {{"seed.6"}, "r_mm"}, "5" + kNbsp + "mm\t2"),
       NotANumber("\"r_mm\" of \"seed.6\"", "5<U+00A0>mm<U+0009>2")},
      // The planning product's physics: numbers, integers and flags.
      {Kind::Planning, "a decimal comma in the half-life",
       WithValue(planning, {{"hdr"}, "halfLife"}, "59,4"),
       NotANumber("\"halfLife\" of \"hdr\"", "59,4")},
      {Kind::Planning, "a word for an integer", WithValue(planning, {{"hdr"}, "type"}, "abc"),
       NotANumber("\"type\" of \"hdr\"", "abc")},
      {Kind::Planning, "a word for a flag", WithValue(planning, {{"hdr"}, "geometry"}, "true"),
       NotANumber("\"geometry\" of \"hdr\"", "true")},
      {Kind::Planning, "a word for a curve's flag",
       WithValue(planning, {{"lineAttenData"}, "mode"}, "true"),
       NotANumber("\"mode\" in " + line, "true")},
      {Kind::Planning, "two points in a radius",
       WithValue(planning, {{"anisoData", "curveRecord.3"}, "a0"}, "1.0.5"),
       NotANumber("\"a0\" in \"anisoData/curveRecord.3\"", "1.0.5")},
      {Kind::Planning, "a hexadecimal integer",
       WithValue(planning, {{"pointAttenData"}, "range"}, "0x10"),
       NotANumber("\"range\" in \"pointAttenData/curveRecord.0\"", "0x10")},
      // Each item of a point list.
      {Kind::Planning, "two points in an item", WithItem(planning, 2, "1.0.5"),
       NotANumber("item 2 of \"dataPts\" in " + line, "1.0.5")},
      {Kind::Planning, "a word in an item", WithItem(planning, 5, " abc"),
       NotANumber("item 5 of \"dataPts\" in " + line, "abc")},
      {Kind::Planning, "another separator in an item", WithItem(planning, 1, "1;1.055"),
       NotANumber("item 1 of \"dataPts\" in " + line, "1;1.055")},
      // The program's own physics.
      {Kind::Own, "a word for the line source flag",
       WithValue(own, {{"hdr"}, "useLineSrce"}, "true"),
       NotANumber("\"useLineSrce\" in \"hdr\"", "true")},
      {Kind::Own, "a decimal comma in an integer", WithValue(own, {{"hdr"}, "calcMode"}, "1,0"),
       NotANumber("\"calcMode\" of \"hdr\"", "1,0")},
      {Kind::Own, "a sign for a unit", WithValue(own, {{"hdr"}, "passTolerance"}, "10 %"),
       NotANumber("\"passTolerance\" of \"hdr\"", "10 %")},
  };
  for (const Refused& k : cases) ExpectRefused(k);
}

// Blanks around a number, blanks of any kind, and a unit after it change nothing.
TEST_F(FileValue, BlanksAndAUnitAroundANumberReadAsTheNumberAlone) {
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const std::string qa = Intact(Kind::Export);
  const ReadsAsIntact cases[] = {
      {Kind::Export, "a strength with its unit",
       WithValue(qa, {{"seed.13"}, "calibStrength"}, "3.10U").text, qa},
      {Kind::Export, "a strength between no-break spaces",
       WithValue(qa, {{"seed.13"}, "calibStrength"}, kNbsp + "3.10 U" + kNbsp).text, qa},
      {Kind::Export, "a dose on a line of its own, its unit after an ideographic space",
       WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "\r\n\t86.028\xE3\x80\x80Gy\r\n").text, qa},
      {Kind::Export, "a count after an em space",
       WithValue(qa, {{"header"}, "numSeedSlots"},
                 "\xE2\x80\x83"
                 "13")
           .text,
       qa},
      {Kind::Planning, "a length in mm", WithValue(planning, {{"hdr"}, "length"}, "3.0 mm").text,
       planning},
      {Kind::Planning, "a flag before a no-break space",
       WithValue(planning, {{"lineAttenData"}, "valid"}, "1" + kNbsp).text, planning},
      {Kind::Planning, "an item after a blank", WithItem(planning, 2, " 1.055").text, planning},
      {Kind::Planning, "an item between blanks of three kinds",
       WithItem(planning, 3, "\n 1.5 " + kNbsp).text, planning},
      {Kind::Own, "a flag after a line separator",
       WithValue(own, {{"hdr"}, "useLineSrce"},
                 "\xE2\x80\xA8"
                 "1 ")
           .text,
       own},
  };
  for (const ReadsAsIntact& k : cases) ExpectReadsAsIntact(k);
}

// A source's name is its identifier without the blanks around it, whatever they
// are; one of only blanks names no source.
TEST_F(FileValue, ANameOfBlanksIsEmptyAndBlanksAroundANameAreNoneOfIt) {
  const std::string qa = Intact(Kind::Export);
  const std::string date = "<srceCalibDate>2026-01-08 09:00</srceCalibDate>";
  // Without its date, a seed named between no-break spaces is refused by its name.
  const std::string named = Replaced(Replaced(qa, date, ""), "<srceID>6711</srceID>",
                                     "<srceID>" + kNbsp + "6711\xE2\x80\x89</srceID>");
  ExpectRefused(Kind::Export, named,
                "seed.1 names source \"6711\" with 3.1 U but no calibration date",
                tesqa::testing::LineOf(named, "seed.1"), "a name between blanks");
  // Named by a no-break space alone, or "empty" between blanks, it holds no source
  // and needs no date.
  const Loaded plan = ReadOf(
      Kind::Export,
      Replaced(Replaced(qa, date, ""), "<srceID>6711</srceID>", "<srceID>" + kNbsp + "</srceID>"),
      "a name of a blank");
  EXPECT_EQ(plan.plaque.slots[0].srceID, "");
  EXPECT_TRUE(plan.plaque.slots[0].IsEmpty());
  const Loaded emptySlot = ReadOf(Kind::Export,
                                  Replaced(Replaced(qa, date, ""), "<srceID>6711</srceID>",
                                           "<srceID>" + kNbsp + "EMPTY\xE2\x80\x89</srceID>"),
                                  "\"empty\" between blanks");
  EXPECT_EQ(emptySlot.plaque.slots[0].SourceName(), "EMPTY");
  EXPECT_FALSE(emptySlot.plaque.slots[0].NamesSource());

  // The physics identifier and name of only blanks read "" from every file.
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  Module1::gPhysics.uniqueID = "    ";
  Module1::gPhysics.menuName = kNbsp + "\t\xE3\x80\x80";
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  std::ostringstream xml;
  Module1::gPhysics.SaveXML(xml);
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  ASSERT_EQ(tesqa::ReadPreferences(folder_.path()), tesqa::PreferencesRead::Loaded);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "");
  EXPECT_EQ(Module1::gPhysics.menuName, "");
  EXPECT_EQ(tesqa::ProposedPhysicsFileName(Module1::gPhysics.uniqueID, tesqa::kSaveBinary),
            "TesQAPhysics_.tesqa");
  const Loaded own = ReadOf(Kind::Own, xml.str(), "own physics of blank names");
  EXPECT_EQ(own.physics.uniqueID, "");
  EXPECT_EQ(own.physics.menuName, "");
}

// A message quotes a text from a file without the blanks around it, and shows
// every character in it that shows nothing, so that no message quotes what looks
// empty or like another text.
TEST_F(FileValue, AMessageShowsTheCharactersThatShowNothing) {
  const std::string qa = Intact(Kind::Export);
  const std::string date = "<srceCalibDate>2026-01-08 09:00</srceCalibDate>";
  struct Case {
    std::string text;
    const char* at;  // the element whose line the message gives
    std::string message;
  };
  const Case cases[] = {
      {Replaced(qa, "<inDate>2026-01-12 14:30<", "<inDate>\n  2026-01-12\xE2\x80\x8B\n<"), "inDate",
       "\"inDate\" of the header: \"2026-01-12<U+200B>\" is not a date (use YYYY-MM-DD HH:MM)"},
      {Replaced(qa, date, "<srceCalibDate>2026-01-08" + kNbsp + "09:00&#1;</srceCalibDate>"),
       "srceCalibDate",
       "\"srceCalibDate\" of seed.1: \"2026-01-08<U+00A0>09:00<U+0001>\" is not a date (use "
       "YYYY-MM-DD HH:MM)"},
      {Replaced(qa, date, "<srceCalibDate>2026-01-08\t09:00\xEF\xBB\xBF</srceCalibDate>"),
       "srceCalibDate",
       "\"srceCalibDate\" of seed.1: \"2026-01-08<U+0009>09:00<U+FEFF>\" is not a date (use "
       "YYYY-MM-DD HH:MM)"},
      {Replaced(Replaced(qa, date, ""), "<srceID>6711<",
                "<srceID> 67\xE2\x80\x8D"
                "11\xE2\x80\xAE\xF3\xA0\x80\x81 <"),
       "seed.1",
       "seed.1 names source \"67<U+200D>11<U+202E><U+E0001>\" with 3.1 U but no calibration "
       "date"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    ExpectRefused(Kind::Export, k.text, k.message, tesqa::testing::LineOf(k.text, k.at), k.message);
  }
}

// Every value the program writes reads back as it was written, bit for bit,
// from each file it writes: its own XML, the binary file and the preferences.
// Shortest forms, exponents, negative zero, the smallest numbers and the
// bounds.
TEST_F(FileValue, TheProgramReadsBackEveryValueItWrites) {
  constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  Physics written = tesqa::testing::SamplePhysics();
  written.type = kLeast;
  written.unitsMode = kMost;
  written.geometry = -1;
  written.halfLife = 1e7;
  written.length = -1e4;
  written.doseRateConstant = std::numeric_limits<double>::denorm_min();
  written.tissueFactor = -0.0;
  written.G190_0 = 1e-7;
  written.activity2Sk = 0.1 + 0.2;
  written.RBE = -999999.9999999999;
  written.G190 = std::numeric_limits<double>::max();
  written.uniqueID = "6711" + kNbsp + "\xE2\x80\x8B";
  CurveRecord& curve = written.gr_line;
  curve.numCPts = kMost;
  curve.range = kLeast;
  curve.a0 = 1e6;
  curve.a1 = -1e6;
  curve.a2 = std::numeric_limits<double>::min();
  curve.a3 = -0.0;
  curve.a4 = 1e-300;
  curve.a5 = -123456.789e-3;
  curve.dataPts[0] = {-1e6, -0.0};
  curve.dataPts[1] = {1e6, -std::numeric_limits<double>::denorm_min()};
  curve.dataPts[2] = {2.5e-8, 1.0 / 3.0};
  const Physics::Settings settings{kLeast, kMost, 1e6};

  Physics fromXml = written;
  fromXml.G190 = 1.0;  // computed, and not written to the program's XML
  for (CurveRecord& c : fromXml.anisotropy) c.useCoeff = false;
  struct Road {
    const char* what;
    std::function<bool()> read;
    const Physics& expected;
  };
  const std::filesystem::path xml = folder_ / "extreme.xml";
  const std::filesystem::path binary = folder_ / "extreme.tesqa";
  const Road roads[] = {
      {"own XML", [&] { return tesqa::ReadPhysicsXmlFile(xml); }, fromXml},
      {"binary file", [&] { return tesqa::ReadBinaryPhysicsFile(binary); }, written},
      {"preferences",
       [&] { return tesqa::ReadPreferences(folder_.path()) == tesqa::PreferencesRead::Loaded; },
       written},
  };
  Module1::gPhysics = written;
  settings.Apply();
  ASSERT_TRUE(tesqa::SavePhysicsFile(xml, tesqa::kSaveXml));
  ASSERT_TRUE(tesqa::SavePhysicsFile(binary, tesqa::kSaveBinary));
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    loaded_.Restore();
    tesqa::testing::RecordingFeedback feedback;
    ASSERT_TRUE(road.read());
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_TRUE(tesqa::testing::RecordBytes(Module1::gPhysics) ==
                tesqa::testing::RecordBytes(road.expected));
    EXPECT_EQ(Physics::Settings::Current(), settings);
  }
}
