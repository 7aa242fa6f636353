#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "dose/QACheck.h"
#include "dose/TG43Engine.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "model/XmlHelpers.h"
#include "support/DemoCase.h"
#include "support/RecordingFeedback.h"

namespace {

class DemoCase : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::InitGlobals();
    ASSERT_NO_FATAL_FAILURE(tesqa::testing::LoadDemoCase());
  }
  void TearDown() override { Module1::InitGlobals(); }

  tesqa::testing::RecordingFeedback feedback_;
};

}  // namespace

// Expected doses from an independent script that reads both sample files itself
// (beta by the law of cosines in the triangle of the point, the two stored ends
// and the physics' 3 mm, G = beta / (r1 r2 sin beta), g and F interpolated by hand,
// decay from 2026-01-08 09:00 to 2026-01-12 14:30, 100 h, COMS 0.9):
//   slots 1, 3, 5, 7:    r 7.108281688284448, 90 deg, 5.1442144606537274 Gy
//   slots 2, 4, 6, 8:    r 7.108291782137253, 90 deg, 5.144182526475938 Gy
//   slots 9 to 12:       r 5.6132021547419795, 90 deg, 8.3148956634157 Gy
//   slot 13:             r 5,                 90 deg, 10.488624532167862 Gy
//   decayed strength 2.950757108500912 U; sum 84.90179513434931 Gy.
TEST_F(DemoCase, EverySlotAndTheSumAgreeWithTheIndependentComputation) {
  tesqa::BuildAllSlots(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint);
  const tesqa::QAResult qa =
      tesqa::RecomputeAll(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint,
                          Module1::gCalcPointTesDose, Module1::gPassTolerance);

  for (const Seed& s : Module1::gPlaque.slots) {
    SCOPED_TRACE(s.slot);
    double r = 0.0, dose = 0.0;
    if (s.slot == 13) {
      r = 5.0, dose = 10.488624532167862;
    } else if (s.slot >= 9) {
      r = 5.6132021547419795, dose = 8.3148956634157;
    } else if (s.slot % 2 == 1) {
      r = 7.108281688284448, dose = 5.1442144606537274;
    } else {
      r = 7.108291782137253, dose = 5.144182526475938;
    }
    EXPECT_NEAR(s.r, r, 1e-12);
    EXPECT_NEAR(s.angle, 90.0, 1e-9);
    EXPECT_NEAR(s.dkdStrength, 2.950757108500912, 1e-12);
    EXPECT_NEAR(s.srceDose, dose, dose * 1e-12);
    // The planning product's values of the sample stay as read, and agree.
    EXPECT_LT(std::fabs(s.r - s.r0) / s.r0, 0.01);
    EXPECT_LT(std::fabs(s.dkdStrength - s.dkdStrength0) / s.dkdStrength0, 0.01);
    EXPECT_LT(std::fabs(s.srceDose - s.dose0) / s.dose0, 0.03);
  }
  EXPECT_NEAR(qa.sum, 84.90179513434931, 84.9 * 1e-12);
  EXPECT_NEAR(Module1::gPhysics.G190, 0.9925997, 5e-8);

  // The demo passes: close to, but not exactly, the planning product's dose.
  EXPECT_EQ(Module1::gCalcPointTesDose, 86.028);
  EXPECT_EQ(qa.ratio, 86.028 / qa.sum);
  EXPECT_GT(qa.deviation, 0.5);
  EXPECT_LT(qa.deviation, 3.0);
  EXPECT_EQ(qa.verdict, tesqa::Verdict::Green);
  EXPECT_TRUE(feedback_.messages.empty());
}

// The inputs of the dose a user types, set to values at the edges of the Doubles as a
// committed field takes them: no dose and no sum is ever infinite or NaN (a ratio to a
// sum of almost nothing may be: it fails the check), and the value put back gives back
// everything of before, bit for bit, by the update alone (a Physics tab refresh) as by
// the build.
TEST_F(DemoCase, DoseInputsAtTheEdgesNeverGiveANonFiniteDoseAndComeBack) {
  struct Input {
    const char* name;
    double* value;
  };
  const Input inputs[] = {
      {"check point x", &Module1::gCalcPoint.x},
      {"check point z", &Module1::gCalcPoint.z},
      {"source length", &Module1::gPhysics.length},
      {"dose-rate constant", &Module1::gPhysics.doseRateConstant},
      {"half-life", &Module1::gPhysics.halfLife},
  };
  auto results = [](bool build) {
    if (build) tesqa::BuildAllSlots(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint);
    const tesqa::QAResult qa =
        tesqa::RecomputeAll(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint,
                            Module1::gCalcPointTesDose, Module1::gPassTolerance);
    std::vector<double> values{qa.sum, qa.ratio, qa.deviation};
    for (const Seed& s : Module1::gPlaque.slots) values.push_back(s.srceDose);
    return values;
  };
  const std::vector<double> before = results(true);
  ASSERT_GT(before[0], 80.0);
  for (bool build : {false, true}) {
    for (const Input& input : inputs) {
      for (const char* typed : {"1e999", "-1e999", "1e-320", "0.001"}) {
        SCOPED_TRACE(std::string(input.name) + " " + typed + (build ? " build" : " update"));
        const double kept = *input.value;
        if (const std::optional<double> v = tesqa::ReadFiniteNumber(typed)) *input.value = *v;
        const std::vector<double> edited = results(build);
        for (size_t i = 0; i < edited.size(); ++i) {
          if (i == 1 || i == 2) continue;  // the ratio and the deviation
          EXPECT_TRUE(std::isfinite(edited[i])) << i << ": " << edited[i];
        }
        if (!std::isfinite(edited[1])) {
          EXPECT_EQ(tesqa::QAVerdict(edited[2], Module1::gPassTolerance), tesqa::Verdict::Pink);
        }
        *input.value = kept;
        EXPECT_EQ(results(build), before);
      }
    }
  }
}

TEST_F(DemoCase, FormulaLineOfTheCentralSeed) {
  tesqa::RecomputeAll(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint, 0.0, 10.0);
  const std::string text = tesqa::FormulaLineText(
      Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint, 12, 13, &Module1::gFormulaString);
  EXPECT_EQ(text,
            "S13: 10.489[Gy] = (dkd_strength [2.951 U] * dk_fact.[97.608] * "
            "dose-rate_const.[0.965] * inv.Sqr.[0.039] * g(r)[1.071] * F(r,a)[1.000] * "
            "COMS_fact.[0.90] * tissue_fact.[1.00]) / G(1,90)[0.9926]");
  EXPECT_EQ(text, "S13: " + Module1::gFormulaString);
}

// Without the COMS factor every dose is 1/0.9 of the COMS dose, and moving the
// check point away lowers the sum: the demo then fails the check.
TEST_F(DemoCase, COMSOffAndAMovedCheckPoint) {
  Plaque& plan = Module1::gPlaque;
  const double coms = tesqa::RecomputeAll(Module1::gPhysics, plan, Module1::gCalcPoint, 1, 10).sum;
  plan.isCOMS = false;
  const double plain = tesqa::RecomputeAll(Module1::gPhysics, plan, Module1::gCalcPoint, 1, 10).sum;
  EXPECT_NEAR(coms / plain, 0.9, 1e-14);
  plan.isCOMS = true;
  Module1::gCalcPoint.x = 3.0;
  const tesqa::QAResult moved =
      tesqa::RecomputeAll(Module1::gPhysics, plan, Module1::gCalcPoint, Module1::gCalcPointTesDose,
                          Module1::gPassTolerance);
  EXPECT_GT(moved.deviation, 10.0);
  EXPECT_EQ(moved.verdict, tesqa::Verdict::Pink);
}
