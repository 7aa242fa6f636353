/*
 * Tests the defaults that Init gives the Physics, Seed and Plaque records, and shows that Dispose
 * followed by Init brings a filled record back to those defaults. They also check that the
 * held-count helpers stay within the stored lists, and that Seed::IsEmpty decides from the source
 * id and strength. The FixedClock fixture fixes the clock, so the dates Init writes can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/DateTime.h"
#include "model/Physics.h"
#include "model/PlaqueRecords.h"

namespace {

// SetUp installs a clock that returns now_, and TearDown clears it with an empty function;
// Plaque's date defaults are read through this clock.
class FixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    tesqa::SetClock([this] { return now_; });
  }
  void TearDown() override { tesqa::SetClock({}); }
  tesqa::DateTime now_ = tesqa::DateTime::FromUtc(2026, 3, 4, 5, 6, 7);
};

// Differs from the Init defaults in its id, its line g(r) and its two anisotropy curves, so each
// reset test can see that these were cleared.
Physics Loaded() {
  Physics p;
  p.Init();
  p.uniqueID = "6711";
  p.gr_line.dataPts = {{1, 1}};
  p.gr_line.numPoints = 1;
  CurveRecord a;
  a.dataPts = {{0, 0.3}, {90, 1}};
  a.numPoints = 2;
  p.anisotropy = {a, a};
  p.numAnisoCurves = 2;
  return p;
}

}  // namespace

TEST(Physics, InitDefaults) {
  Physics p;
  p.Init();
  EXPECT_EQ(p.uniqueID, "????");
  EXPECT_EQ(p.menuName, "unknown");
  EXPECT_EQ(p.unitsMode, 2);
  EXPECT_EQ(p.type, 1);
  EXPECT_EQ(p.geometry, 0);
  EXPECT_EQ(p.halfLife, 60.0);
  EXPECT_EQ(p.RBE, 1.0);
  EXPECT_EQ(p.length, 3.0);
  EXPECT_EQ(p.doseRateConstant, 1.0);
  EXPECT_EQ(p.G190, 1.0);
  EXPECT_EQ(p.tissueFactor, 1.0);
  EXPECT_EQ(p.activity2Sk, 1.27);
  EXPECT_EQ(p.numAnisoCurves, 0);
  EXPECT_EQ(p.G190_0, 1.0);
  EXPECT_FALSE(p.useLineSrce);
  EXPECT_EQ(p.gr_line, CurveRecord{});
  EXPECT_EQ(p.gr_point, CurveRecord{});
  EXPECT_NE(&p.gr_line, &p.gr_point);
  EXPECT_TRUE(p.anisotropy.empty());
}

TEST(Physics, InitAndDisposeThenInitGiveTheDefaults) {
  Physics fresh;
  fresh.Init();
  Physics a = Loaded();
  a.Init();
  EXPECT_EQ(a, fresh);
  Physics b = Loaded();
  b.Dispose();
  EXPECT_EQ(b.numAnisoCurves, 0);
  EXPECT_TRUE(b.anisotropy.empty());
  EXPECT_TRUE(b.gr_line.dataPts.empty());
  b.Init();
  EXPECT_EQ(b, fresh);
}

// A count of 7 over a list of 2 gives 2, and a count of -1 gives 0.
TEST(Physics, HeldCurvesNeverExceedTheList) {
  Physics p = Loaded();
  p.numAnisoCurves = 7;
  EXPECT_EQ(p.HeldAnisoCurves(), 2);
  p.numAnisoCurves = -1;
  EXPECT_EQ(p.HeldAnisoCurves(), 0);
}

TEST(Seed, IsEmpty) {
  struct Case {
    const char* id;
    double strength;
    bool empty;
  };
  // An id that is blank or "empty" in any case, after its whitespace is trimmed, counts as empty,
  // as does a strength of zero, below zero or NaN.
  const Case cases[] = {
      {"", 1.0, true},
      {"empty", 1.0, true},
      {"EMPTY", 1.0, true},
      {"Empty", 1.0, true},
      {"I-125", 0.0, true},
      {"I-125", -1.0, true},
      {"I-125", NAN, true},
      {"I-125", 0.5, false},
      {"empty1", 0.5, false},
      // as a pretty-printed export writes them
      {"\n      empty\n    ", 1.0, true},
      {" \t\r\n", 1.0, true},
      {"\n  I-125\n", 0.5, false},
  };
  for (const Case& k : cases) {
    Seed s;
    s.Init();
    s.srceID = k.id;
    s.dkdStrength = k.strength;
    EXPECT_EQ(s.IsEmpty(), k.empty) << k.id << " " << k.strength;
  }
}

TEST_F(FixedClock, SeedInitDefaults) {
  Seed s;
  s.srceID = "x";
  s.center = {1, 2, 3};
  s.dose0 = 4;
  // Init runs after the fields are set, so each expectation shows that Init overwrote them.
  s.Init();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.center, Point3D{});
  EXPECT_EQ(s.dose0, 0.0);
  const auto f = s.calibDate.Local();
  EXPECT_EQ(f.year, 1);
  EXPECT_EQ(f.month, 1);
  EXPECT_EQ(f.day, 1);
  EXPECT_EQ(f.hour, 0);
  EXPECT_EQ(f.minute, 0);
  EXPECT_EQ(f.second, 0);
}

TEST_F(FixedClock, PlaqueInitDefaults) {
  Plaque p;
  p.Init();
  EXPECT_EQ(p.numSlots, 0);
  EXPECT_TRUE(p.slots.empty());
  EXPECT_EQ(p.COMSFactor, 0.9);
  EXPECT_EQ(p.range, 10.0);
  EXPECT_FALSE(p.isCOMS);
  EXPECT_TRUE(p.model.empty());
  EXPECT_TRUE(p.patientName.empty());
  // Both dates take the fixed clock's time.
  EXPECT_EQ(p.inDate, now_);
  EXPECT_EQ(p.outDate, now_);
}

TEST_F(FixedClock, PlaqueDisposeThenInitGivesTheDefaults) {
  Plaque fresh;
  fresh.Init();
  Plaque p;
  p.Init();
  p.slots.resize(3);
  for (Seed& s : p.slots) {
    s.Init();
    s.srceID = "I-125";
    s.center = {1, 1, 1};
  }
  p.numSlots = 3;
  p.model = "COMS 16";
  p.Dispose();
  EXPECT_EQ(p.numSlots, 0);
  EXPECT_TRUE(p.slots.empty());
  // Dispose empties the slots but leaves the model; only the later Init resets it.
  EXPECT_EQ(p.model, "COMS 16");
  p.Init();
  EXPECT_EQ(p, fresh);
  EXPECT_EQ(p.HeldSlots(), 0);
}
