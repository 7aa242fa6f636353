// A blank is any white-space character, the no-break space among them: a
// source named with a no-break space alone was refused as a source quoted " ",
// and an identifier of blanks in the preferences was proposed as a file's name.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Documents.h"
#include "model/CaseOnRoad.h"
#include "model/DocumentEdits.h"
#include "model/Physics.h"

namespace {

using tesqa::testing::Intact;
using tesqa::testing::Kind;
using tesqa::testing::Loaded;
using tesqa::testing::Replaced;

const std::string kNbsp = "\xC2\xA0";

class FileValue : public tesqa::testing::CaseOnRoad {};

}  // namespace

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
