// A document that says one thing twice was read first-wins: a second "dataPts"
// before the right one more than doubled a dose. Every element a reader reads,
// given twice under one parent (names compared without regard to case), is
// refused on the road a user opens a file by, naming the element, the file and
// the line of the second, and nothing loaded changes. A value is all of its
// element's text; elements the readers do not read, and an empty curve beyond
// the count, change nothing. A value that is only an element is no empty value:
// read as one, a strength written inside an element of its own gave no dose.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "model/CaseOnRoad.h"
#include "model/DocumentEdits.h"
#include "model/Physics.h"

namespace {

using tesqa::testing::Damaged;
using tesqa::testing::DemoPhysics;
using tesqa::testing::Intact;
using tesqa::testing::Kind;
using tesqa::testing::KindName;
using tesqa::testing::LineAtOffset;
using tesqa::testing::Loaded;
using tesqa::testing::Place;
using tesqa::testing::Replaced;
using tesqa::testing::StartOf;

std::string Capitals(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// `doc` with the element at `place` given a second time, on a line of its own:
// after the first, or with `before` ahead of it (then the second is the first
// one written). `value`, when given, replaces the copy's text; `capitals` spells
// the copy's name in capital letters.
Damaged Twice(const std::string& doc, const Place& place, const std::string& value = "",
              bool capitals = false, bool before = false) {
  const size_t start = StartOf(doc, place);
  const size_t end = tesqa::testing::EndOf(doc, place, start);
  std::string copy = doc.substr(start, end - start);
  if (!value.empty()) copy = "<" + place.tag + ">" + value + "</" + place.tag + ">";
  if (capitals) {
    const std::string name = Capitals(place.tag);
    copy.replace(copy.size() - place.tag.size() - 1, place.tag.size(), name);
    copy.replace(1, place.tag.size(), name);
  }
  Damaged damaged;
  damaged.text = doc;
  if (before) {
    damaged.text.insert(start, copy + "\n");
    damaged.line = LineAtOffset(damaged.text, start + copy.size() + 1);
  } else {
    damaged.text.insert(end, "\n" + copy);
    damaged.line = LineAtOffset(damaged.text, end + 1);
  }
  return damaged;
}

// `doc` with `markup` put into the text of the element at `place`, after its
// `chars` first characters.
Damaged Inside(const std::string& doc, const Place& place, const std::string& markup,
               size_t chars) {
  const size_t at = StartOf(doc, place) + place.tag.size() + 2 + chars;
  Damaged damaged{doc, 0};
  damaged.text.insert(at, markup);
  damaged.line = LineAtOffset(damaged.text, at);
  return damaged;
}

// `doc` with the element `from` renamed `to`.
std::string Renamed(const std::string& doc, const std::string& from, const std::string& to) {
  return Replaced(Replaced(doc, "<" + from + ">", "<" + to + ">"), "</" + from + ">",
                  "</" + to + ">");
}

// `doc` with the anisotropy section holding `curves` after a count of `count`.
std::string WithAnisotropy(std::string doc, bool own, const std::string& count,
                           const std::string& curves) {
  const size_t begin = doc.find("<anisoData>") + 11;
  doc.replace(begin, doc.find("</anisoData>") - begin,
              (own ? "" : "<numAnisoCurves>" + count + "</numAnisoCurves>") + curves);
  if (own) doc = tesqa::testing::WithText(doc, "numAnisoCurves", count);
  return doc;
}

// An anisotropy curve as a placeholder: no points counted, none listed.
std::string Placeholder(int index) {
  const std::string name = "curveRecord." + std::to_string(index);
  return "<" + name +
         "><numCPts>0</numCPts><a0>0</a0><a1>0</a1><a2>0</a2><a3>0</a3><a4>0</a4><a5>0</a5>"
         "<mode>0</mode><range>0</range><numPoints>0</numPoints><smooth>0</smooth>"
         "<valid>0</valid><enable>0</enable><dataPts></dataPts></" +
         name + ">";
}

class OneValueOneElement : public tesqa::testing::CaseOnRoad {};

}  // namespace

TEST_F(OneValueOneElement, AnElementReadTwiceIsRefusedNamingTheSecond) {
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const std::string qa = Intact(Kind::Export);
  const std::string line = "\"lineAttenData/curveRecord.0\"";
  const Refused cases[] = {
      // The planning product's physics.
      {Kind::Planning, "a header number, the second in capitals",
       Twice(planning, {{"hdr"}, "halfLife"}, "30", true), "\"hdr\" holds \"halfLife\" twice"},
      {Kind::Planning, "a header text", Twice(planning, {{"hdr"}, "uniqueID"}),
       "\"hdr\" holds \"uniqueID\" twice"},
      {Kind::Planning, "the geometry, another one first",
       Twice(planning, {{"hdr"}, "geometry"}, "0", false, true),
       "\"hdr\" holds \"geometry\" twice"},
      {Kind::Planning, "the header", Twice(planning, {{}, "hdr"}),
       "\"TesPhysics\" holds \"hdr\" twice"},
      {Kind::Planning, "the line g(r) section", Twice(planning, {{}, "lineAttenData"}),
       "\"TesPhysics\" holds \"lineAttenData\" twice"},
      {Kind::Planning, "the point g(r) curve",
       Twice(planning, {{"pointAttenData"}, "curveRecord.0"}),
       "\"pointAttenData\" holds \"curveRecord.0\" twice"},
      {Kind::Planning, "the curve count", Twice(planning, {{"anisoData"}, "numAnisoCurves"}, "6"),
       "\"anisoData\" holds \"numAnisoCurves\" twice"},
      {Kind::Planning, "an anisotropy curve, the second in capitals",
       Twice(planning, {{"anisoData"}, "curveRecord.3"}, "", true),
       "\"anisoData\" holds \"curveRecord.3\" twice"},
      {Kind::Planning, "a coefficient of an anisotropy curve",
       Twice(planning, {{"anisoData", "curveRecord.2"}, "a0"}, "2.5"),
       "\"anisoData/curveRecord.2\" holds \"a0\" twice"},
      {Kind::Planning, "a point count", Twice(planning, {{"lineAttenData"}, "numPoints"}),
       line + " holds \"numPoints\" twice"},
      {Kind::Planning, "another point list before the right one",
       Twice(planning, {{"lineAttenData"}, "dataPts"}, "1,2.2,1.5,2.1", false, true),
       line + " holds \"dataPts\" twice"},
      {Kind::Planning, "the anisotropy section", Twice(planning, {{}, "anisoData"}),
       "\"TesPhysics\" holds \"anisoData\" twice"},
      {Kind::Planning, "an element inside a header number",
       Inside(planning, {{"hdr"}, "halfLife"}, "<b/>", 2),
       "\"halfLife\" of \"hdr\" holds the element <b> inside its value"},
      {Kind::Planning, "an element inside a point list",
       Inside(planning, {{"lineAttenData"}, "dataPts"}, "<br>1,2</br>", 6),
       "\"dataPts\" in " + line + " holds the element <br> inside its value"},
      // The program's own physics.
      {Kind::Own, "the tolerance", Twice(own, {{"hdr"}, "passTolerance"}, "3"),
       "\"hdr\" holds \"passTolerance\" twice"},
      {Kind::Own, "the line source flag, the second in capitals",
       Twice(own, {{"hdr"}, "useLineSrce"}, "0", true), "\"hdr\" holds \"useLineSrce\" twice"},
      {Kind::Own, "the curve count", Twice(own, {{"hdr"}, "numAnisoCurves"}, "5", false, true),
       "\"hdr\" holds \"numAnisoCurves\" twice"},
      {Kind::Own, "the name", Twice(own, {{"hdr"}, "menuName"}),
       "\"hdr\" holds \"menuName\" twice"},
      {Kind::Own, "an anisotropy curve", Twice(own, {{"anisoData"}, "curveRecord.5"}),
       "\"anisoData\" holds \"curveRecord.5\" twice"},
      {Kind::Own, "the point g(r) list", Twice(own, {{"pointAttenData"}, "dataPts"}),
       "\"pointAttenData/curveRecord.0\" holds \"dataPts\" twice"},
      {Kind::Own, "a flag of an anisotropy curve",
       Twice(own, {{"anisoData", "curveRecord.0"}, "valid"}),
       "\"anisoData/curveRecord.0\" holds \"valid\" twice"},
      {Kind::Own, "the header", Twice(own, {{}, "hdr"}), "\"TesQA\" holds \"hdr\" twice"},
      {Kind::Own, "the point g(r) section", Twice(own, {{}, "pointAttenData"}),
       "\"TesQA\" holds \"pointAttenData\" twice"},
      {Kind::Own, "an element inside the line source flag",
       Inside(own, {{"hdr"}, "useLineSrce"}, "<x/>", 0),
       "\"useLineSrce\" of \"hdr\" holds the element <x> inside its value"},
      // The QA export.
      {Kind::Export, "the properties", Twice(qa, {{}, "properties"}),
       "\"TesQAExport\" holds \"properties\" twice"},
      {Kind::Export, "the header", Twice(qa, {{"properties"}, "header"}),
       "\"properties\" holds \"header\" twice"},
      {Kind::Export, "the implant date", Twice(qa, {{"header"}, "inDate"}, "2026-01-13 08:00"),
       "\"header\" holds \"inDate\" twice"},
      {Kind::Export, "the slot count", Twice(qa, {{"header"}, "numSeedSlots"}, "12"),
       "\"header\" holds \"numSeedSlots\" twice"},
      {Kind::Export, "the model", Twice(qa, {{"header"}, "plaqueModel"}, "", true),
       "\"header\" holds \"plaqueModel\" twice"},
      {Kind::Export, "the check point", Twice(qa, {{"properties"}, "QACheckPoint"}),
       "\"properties\" holds \"QACheckPoint\" twice"},
      {Kind::Export, "another dose before the right one",
       Twice(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "43.014", false, true),
       "\"QACheckPoint\" holds \"tesDose_Gy\" twice"},
      {Kind::Export, "a seed, the second in capitals", Twice(qa, {{}, "seed.7"}, "", true),
       "\"properties\" holds \"seed.7\" twice"},
      {Kind::Export, "a source identifier", Twice(qa, {{"seed.4"}, "srceID"}, "6702"),
       "\"seed.4\" holds \"srceID\" twice"},
      {Kind::Export, "a calibration date", Twice(qa, {{"seed.13"}, "srceCalibDate"}),
       "\"seed.13\" holds \"srceCalibDate\" twice"},
      {Kind::Export, "a decayed strength", Twice(qa, {{"seed.2"}, "dkdStrength"}, "5.9"),
       "\"seed.2\" holds \"dkdStrength\" twice"},
      // A document has one root: a second is refused in every kind, whatever its name.
      {Kind::Planning, "a second physics", Twice(planning, {{}, "TesPhysics"}),
       "the document holds a second root element \"TesPhysics\""},
      {Kind::Own, "a second physics, in capitals", Twice(own, {{}, "TesQA"}, "", true),
       "the document holds a second root element \"TESQA\""},
      {Kind::Export, "a second export", Twice(qa, {{}, "TesQAExport"}),
       "the document holds a second root element \"TesQAExport\""},
      {Kind::Export, "another element after the export",
       Inside(qa, {{}, "TesQAExport"}, "<note/>", qa.size() - qa.find("<TesQAExport>") - 13),
       "the document holds a second root element \"note\""},
      // A parent of a long name is named cut, as every text from a file.
      {Kind::Export, "the properties under a root of a long name",
       Twice(Renamed(qa, "TesQAExport", std::string(100, 'r')), {{}, "properties"}),
       "\"" + std::string(60, 'r') + "...\" holds \"properties\" twice"},
      // Curves beyond the count are read for their points: 9 and 12 each twice,
      // the second 9 first in the document.
      {Kind::Planning, "empty curves beyond the count, twice",
       Inside(planning, {{}, "anisoData"},
              Placeholder(9) + Placeholder(12) + Placeholder(9) + Placeholder(12), 0),
       "\"anisoData\" holds \"curveRecord.9\" twice"},
      {Kind::Export, "an element inside a source identifier",
       Inside(qa, {{"seed.1"}, "srceID"}, "<x>2</x>", 2),
       "\"srceID\" of \"seed.1\" holds the element <x> inside its value"},
      // A value that is only an element is no empty value.
      {Kind::Export, "a strength that is only an element",
       tesqa::testing::WithValue(qa, {{"seed.13"}, "calibStrength"}, "<v>3.10</v>"),
       "\"calibStrength\" of \"seed.13\" holds the element <v> inside its value"},
      {Kind::Export, "a source identifier that is only an element",
       tesqa::testing::WithValue(qa, {{"seed.2"}, "srceID"}, "<id/>"),
       "\"srceID\" of \"seed.2\" holds the element <id> inside its value"},
      {Kind::Own, "the line source flag that is only an element",
       tesqa::testing::WithValue(own, {{"hdr"}, "useLineSrce"}, "<v>1</v>"),
       "\"useLineSrce\" of \"hdr\" holds the element <v> inside its value"},
      {Kind::Planning, "a radius that is only an element among blanks",
       tesqa::testing::WithValue(planning, {{"anisoData", "curveRecord.3"}, "a0"}, " <v>2</v> "),
       "\"a0\" in \"anisoData/curveRecord.3\" holds the element <v> inside its value"},
  };
  for (const Refused& k : cases) ExpectRefused(k);
}

// Elements the readers do not read may stand twice; comments, CDATA sections and
// processing instructions inside a value, and empty curves beyond the count,
// change nothing: each file reads as its intact form.
TEST_F(OneValueOneElement, WhatSaysNothingTwiceReadsAsTheIntactFile) {
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const std::string qa = Intact(Kind::Export);
  const std::string noCurves = WithAnisotropy(planning, false, "0", "");
  const std::string ownNoCurves = WithAnisotropy(own, true, "0", "");
  const ReadsAsIntact cases[] = {
      {Kind::Planning, "the version twice", Twice(planning, {{}, "versionInfo"}, "7").text,
       planning},
      {Kind::Planning, "a curve 1 twice under the line section",
       Inside(planning, {{}, "lineAttenData"},
              "<curveRecord.1><numPoints>3</numPoints></curveRecord.1><CURVERECORD.1/>", 0)
           .text,
       planning},
      {Kind::Planning, "a number broken by a comment",
       Inside(planning, {{"hdr"}, "halfLife"}, "<!-- days -->", 2).text, planning},
      {Kind::Planning, "point lists broken by a comment and a processing instruction",
       Inside(Inside(planning, {{"lineAttenData"}, "dataPts"}, "<!-- r, g -->\n  ", 8).text,
              {{"anisoData", "curveRecord.4"}, "dataPts"}, "<?note 20 deg?>", 9)
           .text,
       planning},
      {Kind::Planning, "an identifier in pieces",
       Replaced(planning, "<uniqueID>6711<", "<uniqueID>6<![CDATA[7]]>1<!-- -->1<"), planning},
      {Kind::Planning, "empty curves beyond the count",
       Inside(planning, {{}, "anisoData"}, Placeholder(6) + "<CurveRecord.7/>", 0).text, planning},
      // What a reader does not read of a curve beyond the count may say anything.
      {Kind::Planning, "an empty curve beyond the count with a coefficient twice",
       Inside(planning, {{}, "anisoData"},
              Replaced(Replaced(Placeholder(6), "<a0>0</a0>", "<a0>0</a0><A0>2.5</A0>"),
                       "<valid>0</valid>", "<valid><b/></valid><valid/>"),
              0)
           .text,
       planning},
      {Kind::Planning, "a count of 0 and an empty curve 0",
       WithAnisotropy(planning, false, "0", Placeholder(0)), noCurves},
      {Kind::Own, "a count the section does not hold, twice",
       Inside(own, {{}, "anisoData"},
              "<numAnisoCurves>9</numAnisoCurves><numAnisoCurves>2</numAnisoCurves>", 0)
           .text,
       own},
      {Kind::Own, "a tolerance broken by a comment",
       Inside(own, {{"hdr"}, "passTolerance"}, "<!-- % -->", 1).text, own},
      {Kind::Own, "a point list with an empty CDATA section",
       Inside(own, {{"anisoData", "curveRecord.2"}, "dataPts"}, "<![CDATA[]]>", 4).text, own},
      {Kind::Own, "a count of 0 and an empty curve 0",
       WithAnisotropy(own, true, "0", Placeholder(0)), ownNoCurves},
      {Kind::Export, "seeds beyond the count twice",
       Inside(qa, {{}, "properties"}, "<seed.14><srceID>6711</srceID></seed.14><SEED.14/>", 0).text,
       qa},
      {Kind::Export, "a value a seed does not hold, twice",
       Inside(qa, {{}, "seed.1"}, "<angle>45</angle><ANGLE>9</ANGLE>", 0).text, qa},
      {Kind::Export, "a note twice beside the properties",
       Inside(qa, {{}, "TesQAExport"}, "<note/><note/>", 0).text, qa},
      {Kind::Export, "a dose broken by a comment",
       Inside(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "<!-- Gy -->", 2).text, qa},
      {Kind::Export, "a name with a CDATA section",
       Replaced(qa, "<patientName>Demo Patient<", "<patientName>Demo<![CDATA[ ]]>Patient<"), qa},
      {Kind::Export, "a date broken by a processing instruction",
       Inside(qa, {{"seed.9"}, "srceCalibDate"}, "<?time local?>", 10).text, qa},
  };
  for (const ReadsAsIntact& k : cases) ExpectReadsAsIntact(k);

  // The placeholder is read as no curve at all: an isotropic source.
  const Loaded isotropic =
      ReadOf(Kind::Planning, WithAnisotropy(planning, false, "0", Placeholder(0)), "placeholder");
  EXPECT_TRUE(isotropic.physics.anisotropy.empty());
  EXPECT_EQ(isotropic.physics.numAnisoCurves, 0);
  EXPECT_EQ(isotropic.physics.gr_line, DemoPhysics().gr_line);
}
