/*
 * Tests Module1's globals. InitGlobals must restore every listed global to its default after the
 * test dirties some of them, and must keep gPhysics at the same address. The constants are pinned
 * by exact relations, and each colour is compared with its expected RGB triple after InitGlobals
 * has run.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "model/Module1.h"

TEST(Module1, InitGlobalsGivesTheDefaults) {
  // Each of these is first given a non-default value, so a reset that skipped one of them would
  // fail the checks below.
  Module1::gCalcMode = 1;
  Module1::gSelectedRow = 4;
  Module1::gPhysics.uniqueID = "6711";
  Module1::gCalcPoint = {1, 2, 3};
  Module1::gQA_XMLDocument.append_child("x");
  // The address is taken before the reset to prove that gPhysics is reset in place rather than
  // replaced by a new object.
  Physics* const physics = &Module1::gPhysics;

  Module1::InitGlobals();

  // A freshly initialised Physics is the reference, so the check follows whatever Init defines
  // rather than a copied list of fields.
  Physics defaults;
  defaults.Init();
  EXPECT_EQ(Module1::gPhysics, defaults);
  EXPECT_EQ(&Module1::gPhysics, physics);
  EXPECT_EQ(Module1::gPlaque.numSlots, 0);
  EXPECT_EQ(Module1::gPlaque.COMSFactor, 0.9);
  EXPECT_EQ(Module1::gCalcPoint, Point3D{});
  EXPECT_EQ(Module1::gTesCalcPoint, Point3D{});
  EXPECT_FALSE(Module1::gQA_XMLDocument.first_child());
  EXPECT_FALSE(Module1::gPhysics_XMLDocument.first_child());
  // Every selection and plot index resets to -1, not 0.
  for (int64_t v : {Module1::gSelectedRow, Module1::gSelectedPhysicsRow, Module1::gPlotColumn0,
                    Module1::gPlotColumn1, Module1::gPlotRow}) {
    EXPECT_EQ(v, -1);
  }
  EXPECT_EQ(Module1::gCalcMode, 0);
  EXPECT_EQ(Module1::gTG43ListMode, 0);
  EXPECT_EQ(Module1::gPassTolerance, 10.0);
  EXPECT_EQ(Module1::gCalcPointTesDose, 0.0);
  EXPECT_TRUE(Module1::gCalcPointDescription.empty());
  EXPECT_TRUE(Module1::gFormulaString.empty());
  EXPECT_TRUE(Module1::gPrintSettings.empty());
}

TEST(Module1, Constants) {
  // gPiZero is pi divided by 0.0001. In doubles this rounds differently from multiplying by 10000,
  // as the next line shows.
  EXPECT_EQ(Module1::gPiZero, Module1::gPi / 0.0001);
  EXPECT_NE(Module1::gPiZero, 10000 * Module1::gPi);
  EXPECT_EQ(Module1::gPiZero, 31415.92653589793);
  EXPECT_EQ(Module1::gHalfPi, Module1::gPi / 2);
  EXPECT_EQ(Module1::gR2D, 180.0 / Module1::gPi);
}

// Every colour with the value the program's look is drawn with.
TEST(Module1, Colours) {
  Module1::InitGlobals();
  using C = Module1::Color;
  struct Case {
    const char* name;
    // A reference, so each check reads the global itself.
    const C& colour;
    C expected;
  };
  const Case cases[] = {
      {"VeryDarkGray", Module1::gVeryDarkGrayC, {32, 32, 32}},
      {"DarkGray", Module1::gDarkGrayC, {64, 64, 64}},
      {"MediumGray", Module1::gMediumGrayC, {128, 128, 128}},
      {"LightGray", Module1::gLightGrayC, {192, 192, 192}},
      {"PaleGray", Module1::gPaleGrayC, {244, 244, 244}},
      {"Red", Module1::gRedC, {128, 0, 0}},
      {"Green", Module1::gGreenC, {0, 128, 0}},
      {"PalePink", Module1::gPalePinkC, {255, 240, 240}},
      {"DarkPink", Module1::gDarkPinkC, {64, 0, 0}},
      {"PaleGreen", Module1::gPaleGreenC, {240, 255, 240}},
      {"DarkGreen", Module1::gDarkGreenC, {0, 64, 0}},
      {"PaleYellow", Module1::gPaleYellowC, {255, 255, 240}},
      {"DarkYellow", Module1::gDarkYellowC, {64, 64, 0}},
      {"Tan", Module1::gTanC, {224, 224, 128}},
      {"NormalHeader", Module1::gNormalHeaderC, {200, 200, 200}},
      {"HilitedHeaderLight", Module1::gHilitedHeaderLightC, {128, 192, 255}},
      {"HilitedHeaderDark", Module1::gHilitedHeaderDarkC, {64, 96, 128}},
  };
  // Adding or dropping a colour breaks the build until this count is changed, so no colour can
  // silently go untested.
  static_assert(std::size(cases) == 17);
  for (const Case& k : cases) {
    // Each channel is widened with int{} so the failure message prints its number.
    EXPECT_EQ(k.colour, k.expected) << k.name << " is (" << int{k.colour.r} << ", "
                                    << int{k.colour.g} << ", " << int{k.colour.b} << ")";
  }
}
