// A value of only blanks was read as 0 where an empty one is refused: our own
// "useLineSrce" written as a blank chose the point-source model, and a curve
// read a blank flag or an empty table. A blank value is an empty one in every
// reader, on the road a user opens a file by: refused with the same message where
// an empty one is refused, read as an empty one elsewhere.
//
// A seed that names a source with a strength but has no calibration date was
// read as calibrated in year 1: it decayed to nothing and silently left the QA
// sum, which could pass. It is refused, naming the seed, and the case stays; so
// is a seed that names a source without a calibration strength.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The forms of a value with nothing in it: empty first, then blank ones. A line
// break the parser does not make a line feed of ("&#13;") is a blank as every
// other, and so are the spaces of Unicode. (Of the one-byte blanks, vertical tab
// and form feed are none a document may hold.)
const std::vector<std::string> kNothing = {
    "",
    " ",
    "\n\t  \n  ",
    "<!-- nothing -->",
    " <![CDATA[ ]]>\n",
    "\r\n",
    "&#13;",
    "&#13;&#10;  ",
    "\xC2\x85",
    "\xE1\x9A\x80",
    "\xC2\xA0",
    "\xE2\x80\x89\xE2\x80\xA8\xE3\x80\x80",
};

// `doc` with every element of `places` holding `value`; the line is that of the
// first place.
Damaged Holding(std::string doc, const std::vector<Place>& places, const std::string& value) {
  Damaged damaged{doc, 0};
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    damaged = WithValue(damaged.text, *place, value);
  }
  return damaged;
}

class EmptyValue : public tesqa::testing::CaseOnRoad {};

}  // namespace

TEST_F(EmptyValue, ABlankValueIsRefusedAsAnEmptyOne) {
  const std::string curve = "\"lineAttenData/curveRecord.0\"";
  struct Case {
    Kind kind;
    const char* what;
    std::vector<Place> places;
    std::string message;
  };
  const Case cases[] = {
      {Kind::Own,
       "the line source flag",
       {{{"hdr"}, "useLineSrce"}},
       "element \"useLineSrce\" is missing or empty in \"hdr\""},
      {Kind::Planning,
       "a flag of a curve",
       {{{"lineAttenData"}, "valid"}},
       "element \"valid\" is missing or empty in " + curve},
      {Kind::Own,
       "the polynomial flag of a curve",
       {{{"pointAttenData"}, "mode"}},
       "element \"mode\" is missing or empty in \"pointAttenData/curveRecord.0\""},
      {Kind::Planning,
       "the radius of an anisotropy curve",
       {{{"anisoData", "curveRecord.3"}, "a0"}},
       "element \"a0\" is missing or empty in \"anisoData/curveRecord.3\""},
      {Kind::Planning,
       "a point count and its list",
       {{{"lineAttenData"}, "numPoints"}, {{"lineAttenData"}, "dataPts"}},
       "element \"numPoints\" is missing or empty in " + curve},
      {Kind::Own,
       "a point list of counted points",
       {{{"lineAttenData"}, "dataPts"}},
       "element \"dataPts\" is missing or empty in " + curve},
      {Kind::Planning,
       "the count of curves present",
       {{{"anisoData"}, "numAnisoCurves"}},
       "\"numAnisoCurves\" is empty but \"anisoData\" holds curves: \"curveRecord.0\""},
      {Kind::Own,
       "the count of curves present",
       {{{"hdr"}, "numAnisoCurves"}},
       "\"numAnisoCurves\" is empty but \"anisoData\" holds curves: \"curveRecord.0\""},
  };
  for (const Case& k : cases) {
    for (const std::string& nothing : kNothing) {
      const std::string what =
          std::string(KindName(k.kind)) + ": " + k.what + " as \"" + nothing + "\"";
      SCOPED_TRACE(what);
      const Damaged damaged = Holding(Intact(k.kind), k.places, nothing);
      ExpectRefused(k.kind, damaged.text, k.message, damaged.line, what);
    }
  }

  // A file of another system's line ends, its line source flag left blank.
  std::string crlf = Holding(Intact(Kind::Own), {{{"hdr"}, "useLineSrce"}}, "\n    ").text;
  for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
    crlf.insert(at, "\r");
  }
  ExpectRefused(Kind::Own, crlf, "element \"useLineSrce\" is missing or empty in \"hdr\"",
                tesqa::testing::LineOf(crlf, "useLineSrce"), "a file of CR LF line ends");
}

TEST_F(EmptyValue, ABlankValueReadsAsAnEmptyOne) {
  struct Case {
    Kind kind;
    std::vector<Place> places;
  };
  const Case cases[] = {
      {Kind::Planning, {{{"hdr"}, "uniqueID"}, {{"hdr"}, "menuName"}}},
      {Kind::Planning, {{{"hdr"}, "geometry"}, {{"hdr"}, "halfLife"}}},
      {Kind::Own, {{{"hdr"}, "menuName"}, {{"hdr"}, "passTolerance"}}},
      {Kind::Export, {{{"header"}, "patientName"}, {{"header"}, "plaqueModel"}}},
      {Kind::Export, {{{"header"}, "numSeedSlots"}}},
      {Kind::Export, {{{"QACheckPoint"}, "qaDescription"}, {{"QACheckPoint"}, "tesDose_Gy"}}},
      {Kind::Export, {{{"seed.2"}, "srceID"}, {{"seed.2"}, "srceModel"}, {{"seed.2"}, "r_mm"}}},
  };
  for (const Case& k : cases) {
    const std::string what = std::string(KindName(k.kind)) + ": " + k.places.front().tag;
    const Loaded empty = ReadOf(k.kind, Holding(Intact(k.kind), k.places, "").text, what);
    for (const std::string& nothing : kNothing) {
      SCOPED_TRACE(what + " as \"" + nothing + "\"");
      ExpectSame(ReadOf(k.kind, Holding(Intact(k.kind), k.places, nothing).text, what), empty,
                 what);
    }
  }
  // The texts are empty, not blank, and a model of blanks names no COMS plaque.
  const Loaded planning = ReadOf(
      Kind::Planning, Holding(Intact(Kind::Planning), {{{"hdr"}, "uniqueID"}}, " \n ").text, "");
  EXPECT_EQ(planning.physics.uniqueID, "");
  const Loaded plan = ReadOf(
      Kind::Export,
      Holding(Intact(Kind::Export), {{{"header"}, "plaqueModel"}, {{"seed.2"}, "srceID"}}, "  ")
          .text,
      "");
  EXPECT_EQ(plan.plaque.model, "");
  EXPECT_FALSE(plan.plaque.isCOMS);
  EXPECT_EQ(plan.plaque.slots[1].srceID, "");

  // A curve beyond the count with a blank count and a blank list is a placeholder.
  const std::string placeholder =
      "<curveRecord.6><numPoints>\n  </numPoints><dataPts> <!-- none --> </dataPts>"
      "<a0>0</a0><a0> </a0></curveRecord.6>";
  const std::string planningText = Intact(Kind::Planning);
  ExpectSame(
      ReadOf(Kind::Planning, Replaced(planningText, "</anisoData>", placeholder + "</anisoData>"),
             "placeholder"),
      ReadOf(Kind::Planning, planningText, "intact"), "placeholder");
}

TEST_F(EmptyValue, ASeedWithASourceNeedsItsCalibrationDateAndTheCaseStays) {
  const std::string qa = Intact(Kind::Export);
  const std::string date = "<srceCalibDate>2026-01-08 09:00</srceCalibDate>";
  const std::string message = "seed.1 names source \"6711\" with 3.1 U but no calibration date";
  for (const std::string& nothing : kNothing) {
    SCOPED_TRACE("a date as \"" + nothing + "\"");
    const std::string text = Replaced(qa, date, "<srceCalibDate>" + nothing + "</srceCalibDate>");
    ExpectRefused(Kind::Export, text, message, tesqa::testing::LineOf(text, "seed.1"), "");
  }
  const std::string missing = Replaced(qa, date, "");
  ExpectRefused(Kind::Export, missing, message, tesqa::testing::LineOf(missing, "seed.1"),
                "no date");

  // The slot named "empty" needs none: it reads, calibrated in year 1.
  const Loaded read = ReadOf(Kind::Export,
                             Replaced(Replaced(qa, date, "<srceCalibDate> </srceCalibDate>"),
                                      "<srceID>6711</srceID>", "<srceID>Empty</srceID>"),
                             "an empty slot");
  EXPECT_EQ(read.plaque.slots[0].calibDate, tesqa::DateTime::FromLocal(1, 1, 1));
  EXPECT_FALSE(read.plaque.slots[0].NamesSource());
  EXPECT_EQ(read.plaque.slots.size(), 13u);
}

// A seed that names its source with an empty strength was read as one of 0 U: it
// turned into an empty slot and silently left the sum (the check stayed green).
// Its calibration strength, missing, empty or blank, is refused as its date is.
TEST_F(EmptyValue, ASeedThatNamesASourceNeedsItsCalibrationStrengthAndTheCaseStays) {
  const std::string qa = Intact(Kind::Export);
  const std::string strength = "<calibStrength>3.10</calibStrength>";
  const std::string message = "seed.1 names source \"6711\" but no calibration strength";
  for (const std::string& nothing : kNothing) {
    SCOPED_TRACE("a strength as \"" + nothing + "\"");
    const std::string text =
        Replaced(qa, strength, "<calibStrength>" + nothing + "</calibStrength>");
    ExpectRefused(Kind::Export, text, message, tesqa::testing::LineOf(text, "seed.1"), "");
  }
  const std::string missing = Replaced(qa, strength, "");
  ExpectRefused(Kind::Export, missing, message, tesqa::testing::LineOf(missing, "seed.1"),
                "no strength");
  // Named between blanks, in any case but "empty", it still names a source.
  const std::string blanks = Replaced(Replaced(qa, strength, "<calibStrength/>"),
                                      "<srceID>6711</srceID>", "<srceID>\n  I-125\n</srceID>");
  ExpectRefused(Kind::Export, blanks, "seed.1 names source \"I-125\" but no calibration strength",
                tesqa::testing::LineOf(blanks, "seed.1"), "a name between blanks");

  // A slot named "empty", or "", needs none; a strength written as 0 is one.
  for (const char* id : {"EMPTY", " empty ", ""}) {
    SCOPED_TRACE(id);
    const Loaded read =
        ReadOf(Kind::Export,
               Replaced(Replaced(qa, strength, "<calibStrength> </calibStrength>"),
                        "<srceID>6711</srceID>", std::string("<srceID>") + id + "</srceID>"),
               id);
    EXPECT_EQ(read.plaque.slots[0].calibStrength, 0.0);
    EXPECT_FALSE(read.plaque.slots[0].NamesSource());
  }
  const Loaded zero =
      ReadOf(Kind::Export, Replaced(qa, strength, "<calibStrength>0 U</calibStrength>"), "0 U");
  EXPECT_EQ(zero.plaque.slots[0].calibStrength, 0.0);
  EXPECT_EQ(zero.plaque.slots[0].srceID, "6711");
}
