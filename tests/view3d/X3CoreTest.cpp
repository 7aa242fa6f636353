/*
 * Tests X3Core's quaternion helpers without a display. X3_RotateWithXY composes drag angles onto a
 * quaternion, Multiply and Normalize are checked on self-multiplication, zero and NaN, and
 * X3_SetRotation must emit exactly one Rotated call to a RecordingDrawing. Both entry points must
 * throw on a null quaternion before drawing anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model/Errors.h"
#include "view3d/RecordingDrawing.h"
#include "view3d/X3Core.h"

namespace {

using X3Core::X3Quaternion;

constexpr double kHalfRoot2 = 0.70710678118654752;  // cos 45 degrees

struct RotationCase {
  std::string name;
  X3Quaternion start;
  // The first angle turns about the view's x axis and the second about its y axis, as the
  // single-drag cases show.
  std::vector<std::pair<double, double>> drags;  // (a, b) in degrees, in order
  X3Quaternion expected;
};

TEST(X3Core, DragsComposeAboutTheViewsAxes) {
  const X3Quaternion identity;
  // Order matters: y then x gives (0.5, 0.5, 0.5, 0.5), while x then y flips the sign of Z. A
  // whole turn gives W = -1, the same rotation with no sign folding, and a zero quaternion stays
  // zero.
  const std::vector<RotationCase> cases = {
      {"identity", identity, {}, {0, 0, 0, 1}},
      {"90 about x", identity, {{90, 0}}, {kHalfRoot2, 0, 0, kHalfRoot2}},
      {"90 about y", identity, {{0, 90}}, {0, kHalfRoot2, 0, kHalfRoot2}},
      {"both in one drag", identity, {{90, 90}}, {0.5, 0.5, 0.5, 0.5}},
      {"y first, then x", identity, {{0, 90}, {90, 0}}, {0.5, 0.5, 0.5, 0.5}},
      {"x first, then y", identity, {{90, 0}, {0, 90}}, {0.5, 0.5, -0.5, 0.5}},
      {"a whole turn", identity, {{360, 0}}, {0, 0, 0, -1}},
      {"no movement only normalises", {0, 0, 2, 0}, {{0, 0}}, {0, 0, 1, 0}},
      {"a zero quaternion stays zero", {0, 0, 0, 0}, {{0, 0}}, {0, 0, 0, 0}},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    X3Quaternion q = c.start;
    for (auto [a, b] : c.drags) X3Core::X3_RotateWithXY(&q, a, b);
    EXPECT_NEAR(q.X, c.expected.X, 1e-12);
    EXPECT_NEAR(q.Y, c.expected.Y, 1e-12);
    EXPECT_NEAR(q.Z, c.expected.Z, 1e-12);
    EXPECT_NEAR(q.W, c.expected.W, 1e-12);
  }
}

TEST(X3Core, MultiplyReadsOnlyOldValuesAndNormalizeSparesZeroAndNaN) {
  // The square of 120 degrees about (1, 1, 1) is 240 degrees about it.
  X3Quaternion q{0.5, 0.5, 0.5, 0.5};
  // Both operands are q itself, so each component must be computed from the old values: (w^2 -
  // v.v, 2wv) = (-0.5, 0.5, 0.5, 0.5).
  q.Multiply(q);
  EXPECT_DOUBLE_EQ(q.X, 0.5);
  EXPECT_DOUBLE_EQ(q.Y, 0.5);
  EXPECT_DOUBLE_EQ(q.Z, 0.5);
  EXPECT_DOUBLE_EQ(q.W, -0.5);

  X3Quaternion zero{0, 0, 0, 0};
  zero.Normalize();
  EXPECT_EQ(zero.W, 0.0);
  X3Quaternion notANumber{NAN, 0, 0, 1};
  notANumber.Normalize();
  EXPECT_TRUE(std::isnan(notANumber.X));
  EXPECT_EQ(notANumber.W, 1.0);
}

TEST(X3Core, SetRotationTurnsByTwiceTheArcCosineAboutTheAxis) {
  struct Case {
    std::string name;
    X3Quaternion q;
    std::vector<double> rotated;  // angle, x, y, z
  };
  X3Quaternion quarterX;
  X3Core::X3_RotateWithXY(&quarterX, 90, 0);
  const std::vector<Case> cases = {
      {"identity", {}, {0, 0, 0, 0}},
      {"90 about x", quarterX, {90, 1, 0, 0}},
      {"axis normalised", {0, 0.5, 0.5, 0.5}, {120, 0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}},
      {"W rounded past 1", {0, 0, 0, 1.0000000000000002}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tesqa::view3d::RecordingDrawing gl;
    const X3Quaternion before = c.q;
    X3Core::X3_SetRotation(&c.q, gl);
    ASSERT_EQ(gl.calls.size(), 1u);
    EXPECT_EQ(gl.calls[0].name, "Rotated");
    ASSERT_EQ(gl.calls[0].args.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(gl.calls[0].args[i], c.rotated[i], 1e-9) << i;
    // X3_SetRotation only reads the quaternion it is given.
    EXPECT_EQ(c.q.W, before.W) << "only read";
  }
  // The degree factor has 15 digits: a quarter turn comes out a hair short.
  tesqa::view3d::RecordingDrawing gl;
  X3Core::X3_SetRotation(&quarterX, gl);
  EXPECT_LT(gl.calls[0].args[0], 90.0);
}

TEST(X3Core, NoQuaternionIsANilObjectErrorBeforeAnythingChanges) {
  tesqa::view3d::RecordingDrawing gl;
  EXPECT_THROW(X3Core::X3_RotateWithXY(nullptr, 10, 10), tesqa::NilObjectError);
  EXPECT_THROW(X3Core::X3_SetRotation(nullptr, gl), tesqa::NilObjectError);
  // The throw comes before any drawing call is recorded.
  EXPECT_TRUE(gl.calls.empty());
}

}  // namespace
