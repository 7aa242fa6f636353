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

// How a refusal asks for a number in each unit, and for a whole number.
const std::string kNoUnit =
    "is not a number (write one number, with \".\" for a decimal point, and no unit)";
const std::string kInMm =
    "is not a number in mm (write one number, with \".\" for a decimal point, optionally "
    "followed by \"mm\")";
const std::string kInDays =
    "is not a number in days (write one number, with \".\" for a decimal point, optionally "
    "followed by \"d\", \"day\" or \"days\")";
const std::string kInHours =
    "is not a number in hours (write one number, with \".\" for a decimal point, optionally "
    "followed by \"h\", \"hr\", \"hrs\", \"hour\" or \"hours\")";
const std::string kInGy =
    "is not a number in Gy (write one number, with \".\" for a decimal point, optionally "
    "followed by \"Gy\")";
const std::string kInU =
    "is not a number in U (write one number, with \".\" for a decimal point, optionally "
    "followed by \"U\")";
const std::string kNotWhole =
    "is not a whole number (write one number without a fraction, and no unit)";

std::string NotANumber(const std::string& what, const std::string& shown,
                       const std::string& fault = kNoUnit) {
  return what + ": \"" + shown + "\" " + fault;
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
       NotANumber("\"calibStrength\" of \"seed.13\"", "3,10", kInU)},
      {Kind::Export, "a decimal comma in the check point",
       WithValue(qa, {{"QACheckPoint"}, "qaCoord_X"}, "7,5"),
       NotANumber("\"qaCoord_X\" of \"QACheckPoint\"", "7,5", kInMm)},
      {Kind::Export, "two points in the check point",
       WithValue(qa, {{"QACheckPoint"}, "qaCoord_X"}, "7.0.0"),
       NotANumber("\"qaCoord_X\" of \"QACheckPoint\"", "7.0.0", kInMm)},
      {Kind::Export, "a decimal comma in the planning product's dose",
       WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "86,028"),
       NotANumber("\"tesDose_Gy\" of \"QACheckPoint\"", "86,028", kInGy)},
      {Kind::Export, "a difference", WithValue(qa, {{"seed.4"}, "srceCenter_Y"}, "100-2"),
       NotANumber("\"srceCenter_Y\" of \"seed.4\"", "100-2", kInMm)},
      {Kind::Export, "a hexadecimal number", WithValue(qa, {{"seed.1"}, "calibStrength"}, "0x10"),
       NotANumber("\"calibStrength\" of \"seed.1\"", "0x10", kInU)},
      {Kind::Export, "a word for infinity", WithValue(qa, {{"header"}, "implantHours"}, "1.#INF"),
       NotANumber("\"implantHours\" of \"header\"", "1.#INF", kInHours)},
      {Kind::Export, "a word for a count", WithValue(qa, {{"header"}, "numSeedSlots"}, "abc"),
       NotANumber("\"numSeedSlots\" of \"header\"", "abc", kNotWhole)},
      {Kind::Export, "two numbers on lines of their own",
       WithValue(qa, {{"seed.2"}, "slotNum"}, "\n  2 3\n"),
       NotANumber("\"slotNum\" of \"seed.2\"", "2 3", kNotWhole)},
      // A character that shows nothing is shown in the message.
      {Kind::Export, "a zero-width space before a number",
       WithValue(qa, {{"seed.5"}, "dkdStrength"},
                 "\xE2\x80\x8B"
                 "2.95"),
       NotANumber("\"dkdStrength\" of \"seed.5\"", "<U+200B>2.95", kInU)},
      {Kind::Export, "a unit and another number after a no-break space and a tab",
       WithValue(qa, {{"seed.6"}, "r_mm"}, "5" + kNbsp + "mm\t2"),
       NotANumber("\"r_mm\" of \"seed.6\"", "5<U+00A0>mm<U+0009>2", kInMm)},
      // The planning product's physics: numbers, integers and flags.
      {Kind::Planning, "a decimal comma in the half-life",
       WithValue(planning, {{"hdr"}, "halfLife"}, "59,4"),
       NotANumber("\"halfLife\" of \"hdr\"", "59,4", kInDays)},
      {Kind::Planning, "a word for an integer", WithValue(planning, {{"hdr"}, "type"}, "abc"),
       NotANumber("\"type\" of \"hdr\"", "abc", kNotWhole)},
      {Kind::Planning, "a word for a flag", WithValue(planning, {{"hdr"}, "geometry"}, "true"),
       NotANumber("\"geometry\" of \"hdr\"", "true", kNotWhole)},
      {Kind::Planning, "a word for a curve's flag",
       WithValue(planning, {{"lineAttenData"}, "mode"}, "true"),
       NotANumber("\"mode\" in " + line, "true", kNotWhole)},
      {Kind::Planning, "two points in a radius",
       WithValue(planning, {{"anisoData", "curveRecord.3"}, "a0"}, "1.0.5"),
       NotANumber("\"a0\" in \"anisoData/curveRecord.3\"", "1.0.5")},
      {Kind::Planning, "a hexadecimal integer",
       WithValue(planning, {{"pointAttenData"}, "range"}, "0x10"),
       NotANumber("\"range\" in \"pointAttenData/curveRecord.0\"", "0x10", kNotWhole)},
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
       NotANumber("\"useLineSrce\" in \"hdr\"", "true", kNotWhole)},
      {Kind::Own, "a decimal comma in an integer", WithValue(own, {{"hdr"}, "calcMode"}, "1,0"),
       NotANumber("\"calcMode\" of \"hdr\"", "1,0", kNotWhole)},
      {Kind::Own, "a sign for a unit", WithValue(own, {{"hdr"}, "passTolerance"}, "10 %"),
       NotANumber("\"passTolerance\" of \"hdr\"", "10 %")},
  };
  for (const Refused& k : cases) ExpectRefused(k);
}

// A unit word was read and thrown away, whatever unit it named: a half-life
// written in hours was read as days, a length in cm as mm, a strength in mCi as
// U, "0xA" as 0 with the "unit" xA. A number is read in its element's unit, or
// in none; and an Integer or a flag is a whole number: "12.5" slots read 12 and
// the 13th seed silently left the sum.
TEST_F(FileValue, ANumberInAnotherUnitOrAWholeNumberWithAFractionIsRefused) {
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const std::string qa = Intact(Kind::Export);
  const std::string line = "\"lineAttenData/curveRecord.0\"";
  const Refused cases[] = {
      // Another unit, or a unit where the element has none.
      {Kind::Planning, "a half-life in hours",
       WithValue(planning, {{"hdr"}, "halfLife"}, "1425.6 h"),
       NotANumber("\"halfLife\" of \"hdr\"", "1425.6 h", kInDays)},
      {Kind::Planning, "a length in cm", WithValue(planning, {{"hdr"}, "length"}, "0.3 cm"),
       NotANumber("\"length\" of \"hdr\"", "0.3 cm", kInMm)},
      {Kind::Planning, "a length in capitals", WithValue(planning, {{"hdr"}, "length"}, "3.0 MM"),
       NotANumber("\"length\" of \"hdr\"", "3.0 MM", kInMm)},
      {Kind::Planning, "a unit for the dose rate constant",
       WithValue(planning, {{"hdr"}, "doseRateConstant"}, "0.965 cGy"),
       NotANumber("\"doseRateConstant\" of \"hdr\"", "0.965 cGy")},
      {Kind::Planning, "a unit for a coefficient",
       WithValue(planning, {{"anisoData", "curveRecord.3"}, "a0"}, "1 mm"),
       NotANumber("\"a0\" in \"anisoData/curveRecord.3\"", "1 mm")},
      {Kind::Planning, "a unit in a point list", WithItem(planning, 1, "1 mm"),
       NotANumber("item 1 of \"dataPts\" in " + line, "1 mm")},
      {Kind::Own, "a half-life in hours", WithValue(own, {{"hdr"}, "halfLife"}, "59.4 hours"),
       NotANumber("\"halfLife\" of \"hdr\"", "59.4 hours", kInDays)},
      {Kind::Own, "a unit for a factor", WithValue(own, {{"hdr"}, "tissueFactor"}, "1 U"),
       NotANumber("\"tissueFactor\" of \"hdr\"", "1 U")},
      {Kind::Export, "a strength in mCi", WithValue(qa, {{"seed.13"}, "calibStrength"}, "3.10 mCi"),
       NotANumber("\"calibStrength\" of \"seed.13\"", "3.10 mCi", kInU)},
      {Kind::Export, "a distance in cm", WithValue(qa, {{"seed.6"}, "r_mm"}, "12.5 cm"),
       NotANumber("\"r_mm\" of \"seed.6\"", "12.5 cm", kInMm)},
      {Kind::Export, "a hexadecimal dose", WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "0xA"),
       NotANumber("\"tesDose_Gy\" of \"QACheckPoint\"", "0xA", kInGy)},
      {Kind::Export, "a dose in cGy", WithValue(qa, {{"seed.2"}, "srceDose_Gy"}, "526.76 cGy"),
       NotANumber("\"srceDose_Gy\" of \"seed.2\"", "526.76 cGy", kInGy)},
      {Kind::Export, "the implant's time in days",
       WithValue(qa, {{"header"}, "implantHours"}, "4.2 d"),
       NotANumber("\"implantHours\" of \"header\"", "4.2 d", kInHours)},
      {Kind::Export, "a source's time in minutes", WithValue(qa, {{"seed.3"}, "t_hrs"}, "6000 min"),
       NotANumber("\"t_hrs\" of \"seed.3\"", "6000 min", kInHours)},
      {Kind::Export, "a prefix alone", WithValue(qa, {{"seed.3"}, "activeLength_mm"}, "0x"),
       NotANumber("\"activeLength_mm\" of \"seed.3\"", "0x", kInMm)},
      // A fraction, a unit or another notation for an Integer or a flag.
      {Kind::Export, "a fraction of a seed slot",
       WithValue(qa, {{"header"}, "numSeedSlots"}, "12.5"),
       NotANumber("\"numSeedSlots\" of \"header\"", "12.5", kNotWhole)},
      {Kind::Export, "a hexadecimal count", WithValue(qa, {{"header"}, "numSeedSlots"}, "0xD"),
       NotANumber("\"numSeedSlots\" of \"header\"", "0xD", kNotWhole)},
      {Kind::Export, "a count with a word", WithValue(qa, {{"header"}, "numSeedSlots"}, "13 slots"),
       NotANumber("\"numSeedSlots\" of \"header\"", "13 slots", kNotWhole)},
      {Kind::Export, "a fraction of a slot number", WithValue(qa, {{"seed.7"}, "slotNum"}, "7.5"),
       NotANumber("\"slotNum\" of \"seed.7\"", "7.5", kNotWhole)},
      {Kind::Planning, "a fraction of a type", WithValue(planning, {{"hdr"}, "type"}, "1.5"),
       NotANumber("\"type\" of \"hdr\"", "1.5", kNotWhole)},
      {Kind::Planning, "a fraction of a mode", WithValue(planning, {{"hdr"}, "mode"}, "2.5"),
       NotANumber("\"mode\" of \"hdr\"", "2.5", kNotWhole)},
      {Kind::Planning, "half a geometry", WithValue(planning, {{"hdr"}, "geometry"}, "0.5"),
       NotANumber("\"geometry\" of \"hdr\"", "0.5", kNotWhole)},
      {Kind::Planning, "half a curve's mode",
       WithValue(planning, {{"lineAttenData"}, "mode"}, "0.5"),
       NotANumber("\"mode\" in " + line, "0.5", kNotWhole)},
      {Kind::Planning, "a fraction of a range",
       WithValue(planning, {{"lineAttenData"}, "range"}, "6.5"),
       NotANumber("\"range\" in " + line, "6.5", kNotWhole)},
      {Kind::Planning, "a fraction of numCPts",
       WithValue(planning, {{"lineAttenData"}, "numCPts"}, "0.1"),
       NotANumber("\"numCPts\" in " + line, "0.1", kNotWhole)},
      {Kind::Planning, "a flag of one and a half",
       WithValue(planning, {{"lineAttenData"}, "smooth"}, "1.5"),
       NotANumber("\"smooth\" in " + line, "1.5", kNotWhole)},
      {Kind::Planning, "a flag nearly one",
       WithValue(planning, {{"lineAttenData"}, "valid"}, "0.9"),
       NotANumber("\"valid\" in " + line, "0.9", kNotWhole)},
      {Kind::Planning, "a flag with a unit",
       WithValue(planning, {{"lineAttenData"}, "enable"}, "1 mm"),
       NotANumber("\"enable\" in " + line, "1 mm", kNotWhole)},
      {Kind::Own, "half a line source", WithValue(own, {{"hdr"}, "useLineSrce"}, "0.5"),
       NotANumber("\"useLineSrce\" in \"hdr\"", "0.5", kNotWhole)},
      {Kind::Own, "a fraction of a calculation mode", WithValue(own, {{"hdr"}, "calcMode"}, "1.5"),
       NotANumber("\"calcMode\" of \"hdr\"", "1.5", kNotWhole)},
      {Kind::Own, "a fraction of a list mode", WithValue(own, {{"hdr"}, "physicsListMode"}, "0.5"),
       NotANumber("\"physicsListMode\" of \"hdr\"", "0.5", kNotWhole)},
      // A character that looks like one of a number is shown as what it is.
      {Kind::Export, "a minus sign",
       WithValue(qa, {{"seed.4"}, "srceCenter_Y"},
                 "\xE2\x88\x92"
                 "1.5"),
       NotANumber("\"srceCenter_Y\" of \"seed.4\"", "<U+2212>1.5", kInMm)},
      {Kind::Export, "a full-width digit",
       WithValue(qa, {{"seed.13"}, "calibStrength"}, "\xEF\xBC\x93.10"),
       NotANumber("\"calibStrength\" of \"seed.13\"", "<U+FF13>.10", kInU)},
      {Kind::Export, "a strength in micro-units",
       WithValue(qa, {{"seed.13"}, "calibStrength"}, "3.10 \xC2\xB5U"),
       NotANumber("\"calibStrength\" of \"seed.13\"", "3.10 <U+00B5>U", kInU)},
      {Kind::Export, "a date of full-width digits",
       WithValue(qa, {{"seed.1"}, "srceCalibDate"},
                 "\xEF\xBC\x92"
                 "026-01-08 09:00"),
       "\"srceCalibDate\" of seed.1: \"<U+FF12>026-01-08 09:00\" is not a date (use YYYY-MM-DD "
       "HH:MM)"},
  };
  for (const Refused& k : cases) ExpectRefused(k);
}

// A count, an Integer or a flag takes no unit, not even another element's, and
// is read within what an Int64 holds: "1e19" as a slot number read
// 9223372036854775807 without a word.
TEST_F(FileValue, AWholeNumberWithAUnitOrBeyondAnInt64IsRefused) {
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const std::string qa = Intact(Kind::Export);
  const std::string line = "\"lineAttenData/curveRecord.0\"";
  const std::string kNotCount = "is not a count (a whole number, 0 or more)";
  const std::string kOutOfRange =
      "is out of range (more than 9223372036854775807, or less than -9223372036854775808)";
  struct Element {
    Kind kind;
    const std::string& doc;
    Place place;
    std::string what;
    bool count = false;  // bounded by what its records may hold
  };
  const Element elements[] = {
      {Kind::Export, qa, {{"header"}, "numSeedSlots"}, "\"numSeedSlots\" of \"header\""},
      {Kind::Export, qa, {{"seed.2"}, "slotNum"}, "\"slotNum\" of \"seed.2\""},
      {Kind::Planning, planning, {{"hdr"}, "type"}, "\"type\" of \"hdr\""},
      {Kind::Planning, planning, {{"hdr"}, "mode"}, "\"mode\" of \"hdr\""},
      {Kind::Planning, planning, {{"hdr"}, "geometry"}, "\"geometry\" of \"hdr\""},
      {Kind::Planning, planning, {{"lineAttenData"}, "numCPts"}, "\"numCPts\" in " + line},
      {Kind::Planning, planning, {{"lineAttenData"}, "range"}, "\"range\" in " + line},
      {Kind::Planning, planning, {{"lineAttenData"}, "mode"}, "\"mode\" in " + line},
      {Kind::Planning, planning, {{"lineAttenData"}, "smooth"}, "\"smooth\" in " + line},
      {Kind::Planning, planning, {{"lineAttenData"}, "valid"}, "\"valid\" in " + line},
      {Kind::Planning, planning, {{"lineAttenData"}, "enable"}, "\"enable\" in " + line},
      {Kind::Own, own, {{"hdr"}, "type"}, "\"type\" of \"hdr\""},
      {Kind::Own, own, {{"hdr"}, "mode"}, "\"mode\" of \"hdr\""},
      {Kind::Own, own, {{"hdr"}, "geometry"}, "\"geometry\" of \"hdr\""},
      {Kind::Own, own, {{"hdr"}, "calcMode"}, "\"calcMode\" of \"hdr\""},
      {Kind::Own, own, {{"hdr"}, "physicsListMode"}, "\"physicsListMode\" of \"hdr\""},
      {Kind::Own, own, {{"hdr"}, "useLineSrce"}, "\"useLineSrce\" in \"hdr\""},
      {Kind::Planning,
       planning,
       {{"lineAttenData"}, "numPoints"},
       "\"numPoints\" in " + line,
       true},
      {Kind::Planning, planning, {{"anisoData"}, "numAnisoCurves"}, "\"numAnisoCurves\"", true},
      {Kind::Own, own, {{"hdr"}, "numAnisoCurves"}, "\"numAnisoCurves\"", true},
  };
  const char* const units[] = {"13 h",  "13 hr", "13 hrs", "13 hours",
                               "13 mm", "13 Gy", "13 d",   "13 U"};
  const char* const beyond[] = {"1e19", "-1e19", "9223372036854775808", "-9223372036854775809"};
  for (const Element& element : elements) {
    for (const char* text : units) {
      ExpectRefused({element.kind, text, WithValue(element.doc, element.place, text),
                     NotANumber(element.what, text, element.count ? kNotCount : kNotWhole)});
    }
    if (element.count) continue;
    for (const char* text : beyond) {
      ExpectRefused({element.kind, text, WithValue(element.doc, element.place, text),
                     NotANumber(element.what, text, kOutOfRange)});
    }
  }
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
      // The element's own unit, its symbol or its word, case as written.
      {Kind::Export, "a coordinate in mm",
       WithValue(qa, {{"QACheckPoint"}, "qaCoord_X"}, "7 mm").text, qa},
      {Kind::Export, "a distance in mm", WithValue(qa, {{"seed.1"}, "r_mm"}, "7.1083mm").text, qa},
      {Kind::Export, "the implant's time in hours",
       WithValue(qa, {{"header"}, "implantHours"}, "100 hours").text, qa},
      {Kind::Export, "a source's time in h", WithValue(qa, {{"seed.1"}, "t_hrs"}, "100 h").text,
       qa},
      {Kind::Export, "the implant's time in hrs, as the program labels it",
       WithValue(qa, {{"header"}, "implantHours"}, "100 hrs").text, qa},
      {Kind::Export, "a source's time in hr", WithValue(qa, {{"seed.1"}, "t_hrs"}, "100hr").text,
       qa},
      {Kind::Export, "a seed's dose in Gy",
       WithValue(qa, {{"seed.1"}, "srceDose_Gy"}, "5.2420 Gy").text, qa},
      {Kind::Export, "a decayed strength in U",
       WithValue(qa, {{"seed.1"}, "dkdStrength"}, "2.9507 U").text, qa},
      {Kind::Planning, "a half-life in days",
       WithValue(planning, {{"hdr"}, "halfLife"}, "59.4 days").text, planning},
      {Kind::Planning, "a half-life in d", WithValue(planning, {{"hdr"}, "halfLife"}, "59.4d").text,
       planning},
      {Kind::Own, "a half-life in day", WithValue(own, {{"hdr"}, "halfLife"}, "59.4 day").text,
       own},
      // A whole number written with a fraction of nothing.
      {Kind::Export, "a count of 13.0", WithValue(qa, {{"header"}, "numSeedSlots"}, "13.0").text,
       qa},
      {Kind::Export, "a slot number of 1.0", WithValue(qa, {{"seed.1"}, "slotNum"}, "1.0").text,
       qa},
      {Kind::Planning, "a flag of 1.0",
       WithValue(planning, {{"lineAttenData"}, "valid"}, "1.0").text, planning},
      {Kind::Planning, "a type of 1e0", WithValue(planning, {{"hdr"}, "type"}, "1e0").text,
       planning},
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
      {Replaced(qa, date, "<srceCalibDate>2026-01-08" + kNbsp + "09:00\xC2\x81</srceCalibDate>"),
       "srceCalibDate",
       "\"srceCalibDate\" of seed.1: \"2026-01-08<U+00A0>09:00<U+0081>\" is not a date (use "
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

// A binary physics file may give an identifier a character no XML file may hold:
// saved as the program's own XML it would be a file the program refuses. The save
// is refused, saying why, and nothing is written; the binary file keeps it.
TEST_F(FileValue, AnOwnFileTheProgramWouldRefuseIsNeverWritten) {
  const std::filesystem::path xml = folder_ / "control.xml";
  const std::filesystem::path binary = folder_ / "control.tesqa";
  struct Case {
    std::string id;
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"67\x01"
       "11",
       "I-125",
       "error: the physics identifier \"67<U+0001>11\" holds a character no XML file may hold; it "
       "is not saved as XML (the binary physics file keeps it)"},
      {"6711", "I-125 \x1B[1m",
       "error: the physics name \"I-125 <U+001B>[1m\" holds a character no XML file may hold; it "
       "is not saved as XML (the binary physics file keeps it)"},
      {"6711", std::string("I\0", 2),
       "error: the physics name \"I<U+0000>\" holds a character no XML file may hold; it is not "
       "saved as XML (the binary physics file keeps it)"},
      // Quoted as every message quotes them: a byte that is no character, and
      // the characters XML does not allow beyond the controls.
      {"67\xE9"
       "11",
       "I-125",
       "error: the physics identifier \"67<0xE9>11\" holds a character no XML file may hold; it "
       "is not saved as XML (the binary physics file keeps it)"},
      {"6711", "I\xED\xA0\x80",
       "error: the physics name \"I<0xED><0xA0><0x80>\" holds a character no XML file may hold; "
       "it is not saved as XML (the binary physics file keeps it)"},
      {"6711", "I-125 \xEF\xBF\xBE",
       "error: the physics name \"I-125 <U+FFFE>\" holds a character no XML file may hold; it is "
       "not saved as XML (the binary physics file keeps it)"},
      {"\xEF\xBF\xBF", "I-125",
       "error: the physics identifier \"<U+FFFF>\" holds a character no XML file may hold; it is "
       "not saved as XML (the binary physics file keeps it)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    Module1::gPhysics = tesqa::testing::SamplePhysics();
    Module1::gPhysics.uniqueID = k.id;
    Module1::gPhysics.menuName = k.name;
    tesqa::testing::RecordingFeedback feedback;
    EXPECT_FALSE(tesqa::SavePhysicsFile(xml, tesqa::kSaveXml));
    EXPECT_EQ(feedback.messages, std::vector<std::string>{k.message});
    EXPECT_FALSE(std::filesystem::exists(xml));
    ASSERT_TRUE(tesqa::SavePhysicsFile(binary, tesqa::kSaveBinary));
    Module1::gPhysics = tesqa::testing::SamplePhysics();
    ASSERT_TRUE(tesqa::ReadBinaryPhysicsFile(binary));
    EXPECT_EQ(Module1::gPhysics.uniqueID, k.id);
    EXPECT_EQ(Module1::gPhysics.menuName, k.name);
  }
}
