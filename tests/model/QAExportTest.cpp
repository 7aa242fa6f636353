/*
 * Checks how an exported QA plan in XML is read into the global plaque `Module1::gPlaque` and the
 * check-point globals `gTesCalcPoint`, `gCalcPoint`, `gCalcPointDescription` and
 * `gCalcPointTesDose`. Small helpers build export text from fragments, and the `QAExportRead`
 * fixture pins the time zone and the clock, then loads a "previous case" before every test. Each
 * test can therefore tell whether a read replaced that case, cleared part of it or left it whole.
 * The tests cover element names in any letter case, slot counts, COMS detection, the range rule,
 * empty and offset dates, refused documents with their exact messages, indented input and the demo
 * sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/DateTime.h"
#include "model/Errors.h"
#include "model/Module1.h"
#include "model/PlaqueRecords.h"
#include "model/XmlHelpers.h"
#include "support/ParsedDocument.h"
#include "support/RecordPrinters.h"
#include "support/SourceTree.h"

using tesqa::DateTime;

namespace {

pugi::xml_document Parse(const std::string& text) {
  // Tests build their input through this shared parser. The refusal test instead calls
  // `load_string` itself with `Module1::kXmlParseOptions`.
  return tesqa::testing::ParsedText(text);
}

std::string Element(const std::string& name, const std::string& text) {
  // No escaping is done, so the text must hold no markup characters; for example,
  // `Element("srceID", "6711")` gives `<srceID>6711</srceID>`.
  return "<" + name + ">" + text + "</" + name + ">";
}

std::string Header(const std::string& slots, const std::string& model = "COMS 12",
                   const std::string& inDate = "2026-01-12 14:30") {
  // The slot count is passed as text so tests can give "2.0", "-1", "", "many" or 200 digits. The
  // first "100" in the result is the `implantHours` value, which lets tests replace it through
  // `find("100")`.
  return "<header>" + Element("patientName", "Test Patient") + Element("inDate", inDate) +
         Element("outDate", "2026-01-16 18:30") + Element("implantHours", "100") +
         Element("plaqueModel", model) + Element("numSeedSlots", slots) + "</header>";
}

// The point (1.5, -2, 3) with a dose of 85.25 belongs to the previous case too, so after a refused
// read the check point must still hold these values.
const std::string kCheckPoint =
    "<QACheckPoint><qaCoord_X>1.5</qaCoord_X><qaCoord_Y>-2</qaCoord_Y><qaCoord_Z>3</qaCoord_Z>"
    "<qaDescription>Apex 5 mm</qaDescription><tesDose_Gy>85.25</tesDose_Gy></QACheckPoint>";

// A seed at (x, y, z) naming source 6711, of a written calibrated strength of 0
// (as it decays, it needs no calibration date).
std::string SeedAt(int number, double x, double y, double z,
                   const std::string& calib = "2026-01-08 09:00") {
  // `std::to_string` prints six decimals. For 1e308 that is a long run of digits, which the
  // out-of-range message below cuts to its first 60 characters.
  auto n = [](double v) { return std::to_string(v); };
  // Seed elements are named "seed.N", where N is the 1-based slot number the seed fills.
  const std::string name = "seed." + std::to_string(number);
  // Because the strength is 0, passing "" or " " as `calib` yields an accepted seed with no date,
  // which the blank-date test relies on.
  return "<" + name + ">" + Element("srceCenter_X", n(x)) + Element("srceCenter_Y", n(y)) +
         Element("srceCenter_Z", n(z)) + Element("srceID", "6711") +
         Element("srceCalibDate", calib) + Element("calibStrength", "0") +
         Element("dkdStrength", "2.5") + "</" + name + ">";
}

// A seed naming source `id` with `strength` U and the calibration date `date`.
std::string Calibrated(int number, const std::string& id, const std::string& strength,
                       const std::string& date) {
  const std::string name = "seed." + std::to_string(number);
  // Only the source, strength and date are written, so every other seed field keeps its default.
  // The strength is text so tests can give "-2", " 0 U " or "1e-300".
  return "<" + name + ">" + Element("srceID", id) + Element("calibStrength", strength) +
         Element("srceCalibDate", date) + "</" + name + ">";
}

// The demo case shipped in samples/; an empty document when it is not found.
pugi::xml_document DemoExportDocument() {
  // Tests that use it assert on `document_element()` first, so a missing sample fails the test
  // rather than reading as an empty plan.
  return tesqa::testing::ParsedFile(tesqa::testing::Samples() / "Demo-COMS16.vqa6");
}

std::string Export(const std::string& properties) {
  // The reader accepts any root name. The first test uses `<AnyRoot><Properties>` to show that.
  return "<TesQAExport><properties>" + properties + "</properties></TesQAExport>";
}

// Pins the zone and the clock, and starts every test from a "previous case"
// whose plan and check point a read must either replace completely or keep.
class QAExportRead : public ::testing::Test {
 protected:
  // The zone and the clock are set before `LoadPreviousCase`, because that load already reads
  // dates in local time.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // `getenv`'s pointer may be invalidated by a later `setenv`, so the value is copied first.
    // `hadZone_` keeps an unset TZ apart from an empty one, since both leave `savedZone_` empty.
    hadZone_ = old != nullptr;
    savedZone_ = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    // `tzset` makes the C library re-read TZ; without it, local conversions could keep the zone of
    // the last run.
    tzset();
    // Dates that are empty read as the clock's time, which becomes the fixed `now_`.
    tesqa::SetClock([this] { return now_; });
    LoadPreviousCase();
  }
  void TearDown() override {
    // An empty function is passed so the clock stops pointing into this fixture after the test.
    tesqa::SetClock({});
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static void LoadPreviousCase() {
    // `InitGlobals` resets all globals first. The read then gives two slots with the model
    // "Previous", and the failed-read test checks for that count of 2.
    Module1::InitGlobals();
    Module1::gPlaque.Read(Parse(
        Export(Header("2", "Previous") + kCheckPoint + SeedAt(1, 0, 9, 0) + SeedAt(2, 0, 0, 1))));
    // `{4, 5, 6}` differs from the read's (1.5, -2, 3), so a test can tell whether a later read
    // touched the user's point.
    Module1::gCalcPoint = {4, 5, 6};  // edited by the user
  }

  // A read without `QACheckPoint` resets all four globals to their defaults; it does not keep the
  // previous case's values.
  static void ExpectCheckPointCleared() {
    EXPECT_EQ(Module1::gTesCalcPoint, Point3D{});
    EXPECT_EQ(Module1::gCalcPoint, Point3D{});
    EXPECT_EQ(Module1::gCalcPointDescription, "");
    EXPECT_EQ(Module1::gCalcPointTesDose, 0.0);
  }

  // This is the instant the injected clock returns: 2026-03-04 05:06:07 UTC.
  DateTime now_ = DateTime::FromUtc(2026, 3, 4, 5, 6, 7);

 private:
  bool hadZone_ = false;
  std::string savedZone_;
};

}  // namespace

TEST_F(QAExportRead, ReadsHeaderCheckPointAndSeedsWhateverTheCaseOfTheNames) {
  // Every name here is matched without regard to case (SEED.1, SRCERIGHT_X, SrceCalibDate). A
  // trailing " mm" on a coordinate still reads as 9, and `slotNum` "4.0" reads as 4.
  const std::string seed =
      "<SEED.1><activeLength_mm>3</activeLength_mm>"
      "<srceCenter_X>1</srceCenter_X><srceCenter_Y>2</srceCenter_Y><srceCenter_Z>3</srceCenter_Z>"
      "<srceLeft_X>4</srceLeft_X><srceLeft_Y>5</srceLeft_Y><srceLeft_Z>6</srceLeft_Z>"
      "<SRCERIGHT_X>7</SRCERIGHT_X><srceRight_Y>8</srceRight_Y><srceRight_Z>9 mm</srceRight_Z>"
      "<r_mm>7.25</r_mm><slotNum>4.0</slotNum><srceDose_Gy>6.5</srceDose_Gy>"
      "<srceID>6711</srceID><srceModel>I-125 model 6711</srceModel>"
      "<SrceCalibDate>2026-01-08T09:00:30Z</SrceCalibDate><calibStrength>3.1</calibStrength>"
      "<dkdStrength>2.95</dkdStrength><t_hrs>100</t_hrs><angle>45</angle></SEED.1>";
  const std::string header =
      "<Header><PATIENTNAME>Test Patient</PATIENTNAME><inDate>2026-01-12 14:30</inDate>"
      "<outDate>2026-07-16T18:30:15.500+02:00</outDate><implantHours>100.5</implantHours>"
      "<plaqueModel>coms 16mm</plaqueModel><numSeedSlots>1</numSeedSlots></Header>";
  // Neither the root nor `Properties` is spelt as in `Export`; the reader still finds both.
  Module1::gPlaque.Read(
      Parse("<AnyRoot><Properties>" + header + kCheckPoint + seed + "</Properties></AnyRoot>"));

  const Plaque& p = Module1::gPlaque;
  EXPECT_EQ(p.patientName, "Test Patient");
  // A date without an offset is read as local time in the pinned Berlin zone.
  EXPECT_EQ(p.inDate, DateTime::FromLocal(2026, 1, 12, 14, 30));
  // An explicit offset wins over the zone: 18:30:15 at +02:00 is 16:30:15 UTC. The .500 fraction
  // is kept apart as 500000000 ns, so seconds and nanoseconds are compared separately.
  EXPECT_EQ(p.outDate.Seconds(), DateTime::FromUtc(2026, 7, 16, 16, 30, 15).Seconds());
  EXPECT_EQ(p.outDate.Nanoseconds(), 500000000);
  EXPECT_EQ(p.duration, 100.5);
  EXPECT_EQ(p.model, "coms 16mm");
  EXPECT_TRUE(p.isCOMS);
  // "coms 16mm" contains "coms", so the plaque is flagged COMS and gets a factor of 0.9.
  EXPECT_EQ(p.COMSFactor, 0.9);
  EXPECT_EQ(p.elapsedTime, 0.0);
  ASSERT_EQ(p.numSlots, 1);
  ASSERT_EQ(p.slots.size(), 1u);

  const Seed& s = p.slots[0];
  EXPECT_EQ(s.activeLength, 3.0);
  EXPECT_EQ(s.center, (Point3D{1, 2, 3}));
  EXPECT_EQ(s.left, (Point3D{4, 5, 6}));
  EXPECT_EQ(s.right, (Point3D{7, 8, 9}));
  EXPECT_EQ(s.r, 7.25);
  // Each value read also seeds its "0" companion (`r0`, `dose0`, `dkdStrength0`, `t0`), so both
  // must match the file.
  EXPECT_EQ(s.r0, 7.25);
  EXPECT_EQ(s.slot, 4);
  EXPECT_EQ(s.srceDose, 6.5);
  EXPECT_EQ(s.dose0, 6.5);
  EXPECT_EQ(s.srceID, "6711");
  EXPECT_EQ(s.srceModel, "I-125 model 6711");
  // The trailing Z marks UTC, and the 30 seconds are kept.
  EXPECT_EQ(s.calibDate, DateTime::FromUtc(2026, 1, 8, 9, 0, 30));
  EXPECT_EQ(s.calibStrength, 3.1);
  EXPECT_EQ(s.dkdStrength, 2.95);
  EXPECT_EQ(s.dkdStrength0, 2.95);
  EXPECT_EQ(s.t, 100.0);
  EXPECT_EQ(s.t0, 100.0);
  EXPECT_EQ(s.angle, 0.0);  // computed by the engine, never read
  EXPECT_FALSE(s.IsEmpty());

  // Both points come from `QACheckPoint` but are separate objects, as the edit below shows.
  EXPECT_EQ(Module1::gTesCalcPoint, (Point3D{1.5, -2, 3}));
  EXPECT_EQ(Module1::gCalcPoint, (Point3D{1.5, -2, 3}));
  EXPECT_EQ(Module1::gCalcPointDescription, "Apex 5 mm");
  EXPECT_EQ(Module1::gCalcPointTesDose, 85.25);
  // Editing the check point keeps the planning product's point.
  Module1::gCalcPoint.x = 9;
  EXPECT_EQ(Module1::gTesCalcPoint.x, 1.5);
}

TEST_F(QAExportRead, SlotCountGivesExactlyThatManySeeds) {
  struct Case {
    const char* count;
    std::string seeds;
    int64_t expected;
    int64_t filled;
  };
  // Traces: "3" with seeds 1 and 3 gives three slots, two of them filled. "2.0" reads as 2, and
  // seed.3 is dropped. "-1" and "" give no slots at all.
  const Case cases[] = {
      {"3", SeedAt(1, 0, 1, 0) + SeedAt(3, 0, 1, 0), 3, 2},  // seed.2 missing: an empty slot
      {"2.0", SeedAt(1, 0, 1, 0) + SeedAt(2, 0, 1, 0) + SeedAt(3, 0, 1, 0), 2, 2},
      {"1", SeedAt(1, 0, 1, 0) + SeedAt(2, 0, 1, 0), 1, 1},  // beyond the count: not read
      {"-1", SeedAt(1, 0, 1, 0), 0, 0},
      {"", SeedAt(1, 0, 1, 0), 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    Module1::gPlaque.Read(Parse(Export(Header(k.count) + k.seeds)));
    const Plaque& p = Module1::gPlaque;
    EXPECT_EQ(p.numSlots, k.expected);
    ASSERT_EQ(p.slots.size(), static_cast<size_t>(k.expected));
    EXPECT_EQ(
        std::count_if(p.slots.begin(), p.slots.end(), [](const Seed& s) { return !s.IsEmpty(); }),
        k.filled);
  }
  // Each seed fills its own slot; a missing one leaves its slot as Init gives it.
  Module1::gPlaque.Read(Parse(Export(Header("3") + SeedAt(3, 4, 5, 6) + SeedAt(1, 1, 2, 3))));
  // The seeds are written out of order, with seed.3 before seed.1, yet each lands in `slots[N-1]`.
  // The missing seed.2 must equal a seed fresh from `Init`.
  Seed fresh;
  fresh.Init();
  EXPECT_EQ(Module1::gPlaque.slots[0].center, (Point3D{1, 2, 3}));
  EXPECT_EQ(Module1::gPlaque.slots[1], fresh);
  EXPECT_TRUE(Module1::gPlaque.slots[1].IsEmpty());
  EXPECT_EQ(Module1::gPlaque.slots[2].center, (Point3D{4, 5, 6}));
}

TEST_F(QAExportRead, ComsFlagFollowsTheModelText) {
  struct Case {
    const char* model;
    bool coms;
  };
  // A COMS plaque is detected when "coms" appears anywhere in the model, in any case, as in
  // "xCoMsx". The broken "CO MS" does not count, and the model text itself is stored unchanged.
  const Case cases[] = {{"COMS 16mm", true},      {"16 mm coms", true}, {"xCoMsx", true},
                        {"Eye plaque 14", false}, {"CO MS", false},     {"", false}};
  for (const Case& k : cases) {
    Module1::gPlaque.Read(Parse(Export(Header("0", k.model))));
    EXPECT_EQ(Module1::gPlaque.isCOMS, k.coms) << k.model;
    EXPECT_EQ(Module1::gPlaque.model, k.model);
  }
}

TEST_F(QAExportRead, RangeIsTwiceTheFarthestCentreFromTheXAxisAtLeastTen) {
  struct Case {
    std::string seeds;
    int count;
    double range;
  };
  // The range is `max(10, 2 * largest hypot(y, z))` over the seeds. For example, (9, 3, 4) gives 5
  // and (1, 6, 0) gives 6, so the range is 12 in either order. Then (0, -8, 6) gives 10, so the
  // range is 20, while a lone hypot of 5 stays at the floor of 10.
  const Case cases[] = {
      {SeedAt(1, 9, 3, 4) + SeedAt(2, 1, 6, 0), 2, 12.0},
      {SeedAt(1, 1, 6, 0) + SeedAt(2, 9, 3, 4), 2, 12.0},
      {SeedAt(1, 40, 0, 0) + SeedAt(2, -30, 0, 0), 2, 10.0},  // x never counts
      {SeedAt(1, 0, 5, 0), 1, 10.0},
      {SeedAt(1, 0, -8, 6) + SeedAt(2, 0, 1, 1), 2, 20.0},
      {"", 0, 10.0},
  };
  for (const Case& k : cases) {
    Module1::gPlaque.Read(Parse(Export(Header(std::to_string(k.count)) + k.seeds)));
    EXPECT_DOUBLE_EQ(Module1::gPlaque.range, k.range) << k.seeds;
  }
}

// A date of only blanks is as empty as one without text: surrounding blanks are
// ignored everywhere else.
TEST_F(QAExportRead, EmptyBlankOrMissingDatesKeepTheirInitValues) {
  // `inDate` is empty and `outDate` holds only whitespace, so both take `now_` from the clock.
  // Seed.1 has an empty date, seed.2 has none and seed.3 has a blank one.
  Module1::gPlaque.Read(Parse(
      Export("<header><inDate></inDate><outDate> \n\t </outDate><numSeedSlots>3</numSeedSlots>"
             "</header>" +
             SeedAt(1, 0, 1, 0, "") +
             "<seed.2><srceID>6711</srceID><calibStrength>0</calibStrength></seed.2>" +
             SeedAt(3, 0, 1, 0, " "))));
  const Plaque& p = Module1::gPlaque;
  EXPECT_EQ(p.inDate, now_);
  EXPECT_EQ(p.outDate, now_);
  ASSERT_EQ(p.slots.size(), 3u);
  // `FromLocal(1, 1, 1)` is the value the expectations treat as the one `Init` gives. It is
  // accepted here only because each strength is 0.
  for (const Seed& s : p.slots) EXPECT_EQ(s.calibDate, DateTime::FromLocal(1, 1, 1));
}

// A slot that holds no source, or one of no strength, decays nothing: it needs no
// date and keeps the one Init gives it.
TEST_F(QAExportRead, ASlotWithoutASourceNeedsNoCalibrationDate) {
  // Slots count as holding no source when the id is "empty" (in any case, even with blanks) or
  // empty, or when the strength is 0, negative, or " 0 U " (which reads as 0).
  Module1::gPlaque.Read(Parse(Export(
      Header("6") + Calibrated(1, "empty", "3.1", "") + Calibrated(2, " EMPTY ", "3.1", " ") +
      Calibrated(3, "", "3.1", "") + Calibrated(4, "6711", "0", "") +
      Calibrated(5, "6711", "-2", "") + Calibrated(6, "6711", " 0 U ", ""))));
  const Plaque& p = Module1::gPlaque;
  ASSERT_EQ(p.slots.size(), 6u);
  for (const Seed& s : p.slots) {
    EXPECT_EQ(s.calibDate, DateTime::FromLocal(1, 1, 1)) << s.srceID;
    EXPECT_FALSE(s.HoldsSource()) << s.srceID;
  }
}

TEST_F(QAExportRead, AnExportWithoutCheckPointClearsIt) {
  // The header and seed are read, yet the previous case's check point must not survive.
  Module1::gPlaque.Read(Parse(Export(Header("1") + SeedAt(1, 0, 1, 0))));
  ExpectCheckPointCleared();
  EXPECT_EQ(Module1::gPlaque.numSlots, 1);
}

// Any other document under the export's name would otherwise empty the case.
TEST_F(QAExportRead, ADocumentWithoutPropertiesIsRefusedAndTheCaseStays) {
  struct Case {
    std::string text;
    std::string message;
  };
  // `properties` must be a direct child of the root, which is why the nested `<x><y><properties/>`
  // is refused. A long root name is cut to 60 characters plus "...".
  const Case cases[] = {
      {"<TesQAExport><header><numSeedSlots>1</numSeedSlots></header></TesQAExport>",
       "the root element <TesQAExport> holds no \"properties\": this is no QA export"},
      {"<TesQAExport/>",
       "the root element <TesQAExport> holds no \"properties\": this is no QA export"},
      {"<TesQA><hdr><uniqueID>6711</uniqueID></hdr></TesQA>",
       "the root element <TesQA> holds no \"properties\": this is no QA export"},
      {"<x><y><properties/></y></x>",
       "the root element <x> holds no \"properties\": this is no QA export"},
      {"", "the document is empty: this is no QA export"},
      // A name of megabytes would freeze the message box that shows it.
      {"<" + std::string(100000, 'r') + "/>",
       "the root element <" + std::string(60, 'r') +
           "...> holds no \"properties\": this is no QA export"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text.substr(0, 80));
    // Each case reloads the previous case, so every refusal is checked against the same state.
    LoadPreviousCase();
    // A full `Plaque` copy is compared with `operator==` after the refusal, and the four
    // check-point globals are checked too.
    const Plaque before = Module1::gPlaque;
    pugi::xml_document doc;
    // For the empty text the document holds no element, which gets its own message.
    doc.load_string(k.text.c_str(), Module1::kXmlParseOptions);
    try {
      Module1::gPlaque.Read(doc);
      ADD_FAILURE() << "read without an error";
    } catch (const tesqa::FormatError& e) {
      EXPECT_EQ(e.what(), k.message);
    }
    EXPECT_EQ(Module1::gPlaque, before);
    EXPECT_EQ(Module1::gTesCalcPoint, (Point3D{1.5, -2, 3}));
    EXPECT_EQ(Module1::gCalcPoint, (Point3D{4, 5, 6}));
    EXPECT_EQ(Module1::gCalcPointTesDose, 85.25);
  }
}

// Another writer indents, puts values on lines of their own and wraps long lines.
TEST_F(QAExportRead, APrettyPrintedExportReadsAsTheCompactOne) {
  // Values wrapped in newlines and tabs are trimmed. The `inDate` "+0100" offset has no colon:
  // 14:30:00.5 at +01:00 becomes 13:30 UTC plus 500000000 ns.
  const std::string pretty = R"(<?xml version="1.0"?>
<TesQAExport>
  <properties>
    <header>
      <patientName>Test Patient</patientName>
      <inDate>
        2026-01-12T14:30:00.5+0100
      </inDate>
      <implantHours>
        100
      </implantHours>
      <numSeedSlots>
        2
      </numSeedSlots>
    </header>
    <QACheckPoint>
      <qaCoord_X>
        1.5
      </qaCoord_X>
      <qaCoord_Y>	-2</qaCoord_Y>
      <qaCoord_Z>
3</qaCoord_Z>
      <tesDose_Gy>
        85.25
      </tesDose_Gy>
    </QACheckPoint>
    <seed.1>
      <srceCenter_Y>
        9
      </srceCenter_Y>
      <srceID>6711</srceID>
      <calibStrength>
        0
      </calibStrength>
      <dkdStrength>
        2.5
      </dkdStrength>
    </seed.1>
    <seed.2>
      <srceCenter_Z>
        -6.5
      </srceCenter_Z>
      <srceCalibDate> 2026-01-08 09:00 </srceCalibDate>
      <slotNum>
        2
      </slotNum>
    </seed.2>
  </properties>
</TesQAExport>
)";
  Module1::gPlaque.Read(Parse(pretty));
  const Plaque& p = Module1::gPlaque;
  ASSERT_EQ(p.numSlots, 2);
  EXPECT_EQ(p.inDate.Seconds(), DateTime::FromUtc(2026, 1, 12, 13, 30).Seconds());
  EXPECT_EQ(p.inDate.Nanoseconds(), 500000000);
  EXPECT_EQ(p.duration, 100.0);
  EXPECT_EQ(Module1::gTesCalcPoint, (Point3D{1.5, -2, 3}));
  EXPECT_EQ(Module1::gCalcPointTesDose, 85.25);
  EXPECT_EQ(p.slots[0].center, (Point3D{0, 9, 0}));
  EXPECT_EQ(p.slots[0].dkdStrength, 2.5);
  EXPECT_EQ(p.slots[1].center, (Point3D{0, 0, -6.5}));
  EXPECT_EQ(p.slots[1].slot, 2);
  EXPECT_EQ(p.slots[1].calibDate, DateTime::FromLocal(2026, 1, 8, 9, 0));
  // The range is 2 × 9 = 18, taken from seed.1's y of 9.
  EXPECT_EQ(p.range, 18.0);
}

// The seed elements are found in one pass: far-off siblings, other names that
// only begin like a seed's, and seeds beyond the count (twice or not) change nothing.
TEST_F(QAExportRead, SeedElementsAmongManyOthers) {
  // Fifty unrelated siblings come before the seeds.
  std::string properties = Header("3");
  for (int i = 0; i < 50; ++i) properties += "<note." + std::to_string(i) + "/>";
  properties += "<seed.01><srceID>leading zero</srceID></seed.01>";
  properties += "<seed.3x><srceID>suffix</srceID></seed.3x><seed.-3/>";
  properties += "<seed.><srceID>no number</srceID></seed.>";
  properties += "<SEED.3><srceID>third</srceID><calibStrength>0</calibStrength></SEED.3>";
  properties += "<seed.1><srceID>first</srceID><calibStrength>0</calibStrength></seed.1>";
  // The 20-digit seed number is beyond any `int64_t`, yet it raises no error.
  properties += "<seed.99999999999999999999/><seed.4><srceID>beyond</srceID></seed.4>";
  // Seed.0 and a repeated seed.4 lie outside slots 1 to 3 and must not change the result.
  properties += "<seed.0/><seed.4><srceID>beyond again</srceID></seed.4><seed.0/>";
  Module1::gPlaque.Read(Parse(Export(properties)));
  const Plaque& p = Module1::gPlaque;
  ASSERT_EQ(p.slots.size(), 3u);
  EXPECT_EQ(p.slots[0].srceID, "first");
  // No element fills slot 2, so it stays empty. Slot 1 must end as seed.1's and slot 3 as
  // SEED.3's.
  EXPECT_EQ(p.slots[1].srceID, "");
  EXPECT_EQ(p.slots[2].srceID, "third");
}

TEST_F(QAExportRead, AnExportWithoutHeaderStillGivesItsCheckPoint) {
  // Without a header the slot count is 0, so the seed is not read and the range stays at its floor
  // of 10. The check point is still taken.
  Module1::gPlaque.Read(Parse(Export(kCheckPoint + SeedAt(1, 0, 9, 0))));
  EXPECT_EQ(Module1::gPlaque.numSlots, 0);
  EXPECT_TRUE(Module1::gPlaque.slots.empty());
  EXPECT_EQ(Module1::gPlaque.range, 10.0);
  EXPECT_EQ(Module1::gTesCalcPoint, (Point3D{1.5, -2, 3}));
  EXPECT_EQ(Module1::gCalcPoint, (Point3D{1.5, -2, 3}));
  EXPECT_EQ(Module1::gCalcPointTesDose, 85.25);
}

TEST_F(QAExportRead, AFailedReadChangesNothing) {
  const std::string longText(200, '9');
  struct Case {
    std::string properties;
    std::string message;
  };
  // Each refusal must carry its exact message. Long texts are cut to 60 characters plus "...".
  // Numbers are shown as parsed, so "3.10" appears as 3.1. The id is trimmed to "I-125", and a
  // date holding only a comment counts as none.
  const Case cases[] = {
      {Header("1", "COMS", "12/01/2026 14:30") + kCheckPoint + SeedAt(1, 0, 1, 0),
       "\"inDate\" of the header: \"12/01/2026 14:30\" is not a date (use YYYY-MM-DD HH:MM)"},
      {Header("3") + kCheckPoint + SeedAt(1, 0, 1, 0) + SeedAt(2, 0, 1, 0) +
           SeedAt(3, 0, 1, 0, "2026-02-30"),
       "\"srceCalibDate\" of seed.3: \"2026-02-30\" is not a date (use YYYY-MM-DD HH:MM)"},
      {Header("1001") + kCheckPoint,
       "\"numSeedSlots\" of the header: \"1001\" is more than the 1000 seed slots a plaque may "
       "hold"},
      {Header("many") + kCheckPoint,
       "\"numSeedSlots\" of \"header\": \"many\" is not a whole number (write one number without "
       "a fraction, and no unit)"},
      {Header(longText) + kCheckPoint,
       "\"numSeedSlots\" of \"header\": \"" + std::string(60, '9') +
           "...\" is out of range (more than 9223372036854775807, or less than "
           "-9223372036854775808)"},
      // A number no Double holds, or the word for one, is never read as a value.
      {Header("1") + SeedAt(1, 0, 1, 0) +
           "<QACheckPoint><qaCoord_X>1e999</qaCoord_X><tesDose_Gy>85</tesDose_Gy></QACheckPoint>",
       "\"qaCoord_X\" of \"QACheckPoint\": \"1e999\" is not a finite number"},
      {Header("1") + kCheckPoint +
           "<seed.1><srceCenter_Y>\n  -1e999\n</srceCenter_Y><srceID>6711</srceID></seed.1>",
       "\"srceCenter_Y\" of \"seed.1\": \"-1e999\" is not a finite number"},
      {Header("1") + kCheckPoint + "<seed.1><dkdStrength>" + std::string(100000, '7') +
           "</dkdStrength></seed.1>",
       "\"dkdStrength\" of \"seed.1\": \"" + std::string(60, '7') + "...\" is not a finite number"},
      {Header("1") + "<QACheckPoint><qaCoord_X>1</qaCoord_X><tesDose_Gy>NaN</tesDose_Gy>" +
           "</QACheckPoint>" + SeedAt(1, 0, 1, 0),
       "\"tesDose_Gy\" of \"QACheckPoint\": \"NaN\" is not a finite number"},
      {Header("1").replace(Header("1").find("100"), 3, "inf") + kCheckPoint,
       "\"implantHours\" of \"header\": \"inf\" is not a finite number"},
      // Finite, but far beyond any plan: refused as the same kind of error.
      {Header("1") + SeedAt(1, 0, 1, 0) +
           "<QACheckPoint><qaCoord_X>1e308</qaCoord_X><tesDose_Gy>85</tesDose_Gy></QACheckPoint>",
       "\"qaCoord_X\" of \"QACheckPoint\": \"1e308\" is out of range (more than 10000 either "
       "side of 0)"},
      {Header("1") + kCheckPoint + SeedAt(1, 1e308, 1, 0),
       "\"srceCenter_X\" of \"seed.1\": \"" + std::to_string(1e308).substr(0, 60) +
           "...\" is out of range (more than 10000 either side of 0)"},
      {Header("1") + kCheckPoint +
           "<seed.1><srceLeft_Z>-1.7976931348623157e308</srceLeft_Z><srceID>6711</srceID></seed.1>",
       "\"srceLeft_Z\" of \"seed.1\": \"-1.7976931348623157e308\" is out of range (more than "
       "10000 either side of 0)"},
      {Header("1") + kCheckPoint + "<seed.1><calibStrength>1e200</calibStrength></seed.1>",
       "\"calibStrength\" of \"seed.1\": \"1e200\" is out of range (more than 1000000 either "
       "side of 0)"},
      {Header("1") + SeedAt(1, 0, 1, 0) +
           "<QACheckPoint><qaCoord_X>1</qaCoord_X><tesDose_Gy>1e7</tesDose_Gy></QACheckPoint>",
       "\"tesDose_Gy\" of \"QACheckPoint\": \"1e7\" is out of range (more than 1000000 either "
       "side of 0)"},
      {Header("1").replace(Header("1").find("100"), 3, "-1e200") + kCheckPoint,
       "\"implantHours\" of \"header\": \"-1e200\" is out of range (more than 1000000 either "
       "side of 0)"},
      {Header("1") + kCheckPoint + SeedAt(1, 0, 1, 0, "9999-01-01"),
       "\"srceCalibDate\" of seed.1: \"9999-01-01\" is out of range (years 1900 to 2199)"},
      {Header("1", "COMS", "1899-12-31 23:00") + kCheckPoint + SeedAt(1, 0, 1, 0),
       "\"inDate\" of the header: \"1899-12-31 23:00\" is out of range (years 1900 to 2199)"},
      // A source with a strength but no calibration date would decay to nothing.
      {Header("2") + kCheckPoint + SeedAt(1, 0, 1, 0) + Calibrated(2, "6711", "3.10", ""),
       "seed.2 names source \"6711\" with 3.1 U but no calibration date"},
      {Header("1") + kCheckPoint + Calibrated(1, "\n  I-125 \n", "0.5", " \n\t "),
       "seed.1 names source \"I-125\" with 0.5 U but no calibration date"},
      {Header("1") + kCheckPoint +
           "<seed.1><srceID>6711</srceID><calibStrength>3.1</calibStrength></seed.1>",
       "seed.1 names source \"6711\" with 3.1 U but no calibration date"},
      {Header("1") + kCheckPoint + Calibrated(1, "6711", "1e-300", "<!-- none -->"),
       "seed.1 names source \"6711\" with 1e-300 U but no calibration date"},
  };
  // In the seed.3 case, seeds 1 and 2 are valid and come first, yet nothing may change; the
  // expectations require that the read commits only once everything has passed.
  for (const Case& k : cases) {
    LoadPreviousCase();
    const Plaque before = Module1::gPlaque;
    const Point3D tesPoint = Module1::gTesCalcPoint;
    const Point3D point = Module1::gCalcPoint;
    const std::string description = Module1::gCalcPointDescription;
    const double dose = Module1::gCalcPointTesDose;
    try {
      Module1::gPlaque.Read(Parse(Export(k.properties)));
      ADD_FAILURE() << "no error for " << k.message;
    } catch (const tesqa::FormatError& e) {
      EXPECT_EQ(e.what(), k.message);
    }
    EXPECT_EQ(Module1::gPlaque, before);
    // The count 2 is the previous case's, from `Header("2")` in `LoadPreviousCase`.
    EXPECT_EQ(Module1::gPlaque.numSlots, 2);
    EXPECT_EQ(Module1::gTesCalcPoint, tesPoint);
    EXPECT_EQ(Module1::gCalcPoint, point);
    EXPECT_EQ(Module1::gCalcPointDescription, description);
    EXPECT_EQ(Module1::gCalcPointTesDose, dose);
  }
}

TEST_F(QAExportRead, AThousandSlotsAreTheMost) {
  // 1000 is accepted where 1001 is refused. Seed.1000 fills `slots[999]`, and a y of 7 gives a
  // range of 14.
  Module1::gPlaque.Read(Parse(Export(Header("1000") + SeedAt(1000, 0, 7, 0))));
  EXPECT_EQ(Module1::gPlaque.numSlots, 1000);
  EXPECT_EQ(Module1::gPlaque.slots.size(), 1000u);
  EXPECT_EQ(Module1::gPlaque.slots[999].srceID, "6711");
  EXPECT_EQ(Module1::gPlaque.range, 14.0);
}

TEST_F(QAExportRead, ASecondExportReplacesEverySeedOfTheFirst) {
  Module1::gPlaque.Read(
      Parse(Export(Header("3") + SeedAt(1, 0, 9, 0) + SeedAt(2, 0, 9, 0) + SeedAt(3, 0, 9, 0))));
  Module1::gPlaque.Read(Parse(
      Export(Header("1") + "<seed.1><srceID>X</srceID><calibStrength>0</calibStrength></seed.1>")));
  ASSERT_EQ(Module1::gPlaque.slots.size(), 1u);
  EXPECT_EQ(Module1::gPlaque.numSlots, 1);
  EXPECT_EQ(Module1::gPlaque.slots[0].srceID, "X");
  EXPECT_EQ(Module1::gPlaque.slots[0].center, Point3D{});
  EXPECT_EQ(Module1::gPlaque.range, 10.0);
}

// The demo case shipped in samples/ is a fixture too: a plausible plan that the
// other parts of the program are shown with.
TEST_F(QAExportRead, DemoExport) {
  const pugi::xml_document doc = DemoExportDocument();
  ASSERT_TRUE(doc.document_element());
  Module1::gPlaque.Read(doc);

  const Plaque& p = Module1::gPlaque;
  EXPECT_EQ(p.patientName, "Demo Patient");
  EXPECT_TRUE(p.isCOMS);
  ASSERT_EQ(p.numSlots, 13);
  ASSERT_EQ(p.slots.size(), 13u);
  EXPECT_EQ(p.inDate, DateTime::FromLocal(2026, 1, 12, 14, 30));
  // In the sample, `duration` equals `outDate` minus `inDate` in hours.
  EXPECT_DOUBLE_EQ((p.outDate.Seconds() - p.inDate.Seconds()) / 3600.0, p.duration);
  EXPECT_NEAR(p.duration, 100.0, 10.0);
  EXPECT_EQ(Module1::gTesCalcPoint, (Point3D{7, 0, 0}));
  EXPECT_EQ(Module1::gCalcPoint, Module1::gTesCalcPoint);
  EXPECT_EQ(Module1::gCalcPointDescription, "Apex 5 mm");
  EXPECT_GT(Module1::gCalcPointTesDose, 0.0);

  // A half-life of 59.4 days, in hours, divided by ln 2 gives the mean life. `exp(-hours / tau)`
  // then halves a strength every 59.4 days.
  const double tau = 59.4 * 24.0 / std::log(2.0);  // mean life, hours
  // Starting at 5 makes `2 * farthest` at least 10, matching the range floor.
  double farthest = 5.0;
  for (const Seed& s : p.slots) {
    SCOPED_TRACE(s.slot);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.srceID, "6711");
    const Point3D c = s.center;
    // The ends of each seed lie 3 mm apart with the centre midway, and the centre lies 12 mm from
    // the origin.
    const double length =
        std::hypot(s.left.x - s.right.x, s.left.y - s.right.y, s.left.z - s.right.z);
    EXPECT_NEAR(length, 3.0, 1e-3);
    EXPECT_NEAR((s.left.x + s.right.x) / 2, c.x, 1e-3);
    EXPECT_NEAR((s.left.y + s.right.y) / 2, c.y, 1e-3);
    EXPECT_NEAR((s.left.z + s.right.z) / 2, c.z, 1e-3);
    EXPECT_NEAR(std::hypot(c.x, c.y, c.z), 12.0, 1e-3);  // on the cap
    const Point3D q = Module1::gTesCalcPoint;
    // `r` is the distance from the seed's centre to the planning product's check point.
    EXPECT_NEAR(s.r, std::hypot(c.x - q.x, c.y - q.y, c.z - q.z), 1e-3);
    const double hours = (p.inDate.Seconds() - s.calibDate.Seconds()) / 3600.0;
    EXPECT_GT(hours, 24.0);
    EXPECT_LT(hours, 10 * 24.0);
    // The decayed strength is the calibrated one decayed over the hours between calibration and
    // `inDate`.
    EXPECT_NEAR(s.dkdStrength, s.calibStrength * std::exp(-hours / tau), 1e-4);
    EXPECT_GE(s.calibStrength, 3.0);
    EXPECT_LE(s.calibStrength, 5.0);
    farthest = std::max(farthest, std::hypot(c.y, c.z));
  }
  EXPECT_DOUBLE_EQ(p.range, 2.0 * farthest);
  // 12.718 means the farthest centre lies about 6.359 from the x axis.
  EXPECT_NEAR(p.range, 12.718, 1e-3);
}

// The demo export as another writer would indent it: every number and date on
// lines of its own. It must read as the compact one, not as an empty plan.
TEST_F(QAExportRead, DemoExportPrettyPrinted) {
  const pugi::xml_document compact = DemoExportDocument();
  ASSERT_TRUE(compact.document_element());
  Module1::gPlaque.Read(compact);
  const Plaque expected = Module1::gPlaque;
  const Point3D point = Module1::gTesCalcPoint;
  const double dose = Module1::gCalcPointTesDose;
  ASSERT_EQ(expected.numSlots, 13);

  struct Rewrap : pugi::xml_tree_walker {
    // Every text node made only of digits, '.', '-', '+', ':' and blanks is wrapped in a newline
    // and indentation; dates match as well. Source ids are left as they are.
    bool for_each(pugi::xml_node& node) override {
      const std::string value = node.value();
      const std::string parent = node.parent().name();
      if (node.type() == pugi::node_pcdata && parent != "srceID" &&
          value.find_first_not_of("0123456789.-+: ") == std::string::npos) {
        node.set_value(("\n        " + value + "\n      ").c_str());
      }
      // Returning true keeps the walk going through the whole tree.
      return true;
    }
  } rewrap;
  pugi::xml_document pretty;
  // The rewrapping is done on a copy, so `compact` stays as it was.
  pretty.reset(compact);
  pretty.traverse(rewrap);
  std::ostringstream text;
  pretty.save(text, "  ");
  // This confirms the rewrap took effect, so the test cannot pass on unchanged text.
  ASSERT_NE(text.str().find("<numSeedSlots>\n        13\n      </numSeedSlots>"),
            std::string::npos);

  // The reload means the equality below shows the read replaced the whole previous case.
  LoadPreviousCase();
  Module1::gPlaque.Read(Parse(text.str()));
  EXPECT_EQ(Module1::gPlaque, expected);
  EXPECT_EQ(Module1::gTesCalcPoint, point);
  EXPECT_EQ(Module1::gCalcPointTesDose, dose);
}

// The bounds lie far beyond any plan: values at them still read.
TEST_F(QAExportRead, ValuesAtTheirBoundsRead) {
  // The bounds are inclusive: -10000 and 10000 for a coordinate, 1e6 for a dose, and the years
  // 1900 and 2199.
  Module1::gPlaque.Read(Parse(
      Export(Header("1", "COMS", "1900-01-01 00:00") + SeedAt(1, -10000, 10000, 0, "2199-12-31") +
             "<QACheckPoint><qaCoord_X>-1e4</qaCoord_X><tesDose_Gy>1e6</tesDose_Gy>"
             "</QACheckPoint>")));
  EXPECT_EQ(Module1::gPlaque.slots[0].center.x, -10000.0);
  // The year is taken in local time, in the pinned Berlin zone.
  EXPECT_EQ(Module1::gPlaque.slots[0].calibDate.Local().year, 2199);
  EXPECT_EQ(Module1::gPlaque.inDate.Local().year, 1900);
  EXPECT_EQ(Module1::gTesCalcPoint.x, -10000.0);
  EXPECT_EQ(Module1::gCalcPointTesDose, 1e6);
}
