/*
 * Checks CurveRecord's reset, clearing, polynomial and point access. Init must give exactly a
 * default-constructed record, while Dispose empties only the point table and keeps the
 * coefficients and flags. FifthOrderPolynomial evaluates in u = 0.1·x. GetX and GetY read only
 * points the table actually holds.
 */
#include <gtest/gtest.h>

#include "model/CurveRecord.h"
#include "model/Errors.h"

namespace {

// Every field is moved off its default, and numPoints matches the two stored points, so any field
// a reset misses makes the comparison with a fresh record fail.
CurveRecord Filled() {
  CurveRecord c;
  c.numCPts = 3;
  c.a0 = c.a1 = c.a2 = c.a3 = c.a4 = c.a5 = 1.0;
  c.useCoeff = c.smooth = c.valid = c.enable = true;
  c.range = 4;
  c.dataPts = {{1, 2}, {3, 4}};
  c.numPoints = 2;
  return c;
}

}  // namespace

TEST(CurveRecord, InitEqualsNew) {
  CurveRecord c = Filled();
  c.Init();
  EXPECT_EQ(c, CurveRecord{});
}

TEST(CurveRecord, DisposeEmptiesTableAndKeepsCoefficients) {
  CurveRecord c = Filled();
  c.Dispose();
  EXPECT_EQ(c.numPoints, 0);
  EXPECT_TRUE(c.dataPts.empty());
  EXPECT_EQ(c.a5, 1.0);
  EXPECT_TRUE(c.useCoeff);
  CurveRecord empty;
  empty.a0 = 2;
  empty.Dispose();
  EXPECT_EQ(empty.a0, 2.0);
}

TEST(CurveRecord, FifthOrderPolynomial) {
  struct Case {
    double a[6];
    double x;
    double expected;
  };
  // The argument is scaled to u = 0.1·x. So x = 20 gives u = 2, and a5 alone yields 32; x = -20
  // gives u = -2, and a4 alone yields 16 because the even power drops the sign.
  const Case cases[] = {
      {{1, 1, 1, 1, 1, 1}, 10.0, 6.0},                                      // u = 1
      {{1, 2, 0, 0, 0, 0}, 5.0, 2.0},                                       // u = 0.5
      {{0, 0, 0, 0, 0, 0}, 123.0, 0.0},  {{0, 0, 0, 0, 0, 1}, 20.0, 32.0},  // u^5 with u = 2
      {{0, 0, 0, 0, 1, 0}, -20.0, 16.0},
  };
  for (const Case& k : cases) {
    CurveRecord c;
    c.a0 = k.a[0], c.a1 = k.a[1], c.a2 = k.a[2], c.a3 = k.a[3], c.a4 = k.a[4], c.a5 = k.a[5];
    EXPECT_EQ(c.FifthOrderPolynomial(k.x), k.expected) << "x=" << k.x;
  }
}

// Exact equality holds only while FifthOrderPolynomial groups its multiplications and additions as
// written below; any regrouping changes the rounding.
TEST(CurveRecord, PolynomialOrderOfOperationsIsExact) {
  CurveRecord c;
  c.a0 = 1.0123, c.a1 = -0.0712, c.a2 = 0.0213, c.a3 = -0.00314, c.a4 = 0.000127, c.a5 = -1.1e-6;
  const double x = 7.3;
  const double u = 0.1 * x;
  const double u2 = u * u;
  double s = u * c.a1 + c.a0;
  s = s + u2 * c.a2;
  s = s + (u2 * c.a3) * u;
  s = s + (c.a4 * u2) * u2;
  s = s + ((c.a5 * u2) * u2) * u;
  EXPECT_EQ(c.FifthOrderPolynomial(x), s);
}

TEST(CurveRecord, GetYUsesPolynomialOnlyWhenAsked) {
  CurveRecord c = Filled();
  EXPECT_EQ(c.GetX(1), 3.0);
  EXPECT_EQ(c.GetY(1), c.FifthOrderPolynomial(3.0));
  c.useCoeff = false;
  EXPECT_EQ(c.GetY(1), 4.0);
}

// Indexes are checked against HeldPoints, which clamps numPoints to the range 0 to dataPts.size():
// a claimed 5 becomes 2, and -3 becomes 0.
TEST(CurveRecord, IndexesOutsideTheHeldPointsThrow) {
  CurveRecord c = Filled();
  EXPECT_THROW(c.GetX(-1), tesqa::OutOfBoundsError);
  EXPECT_THROW(c.GetY(2), tesqa::OutOfBoundsError);
  c.numPoints = 5;  // a count that claims more than the table holds
  EXPECT_EQ(c.HeldPoints(), 2);
  EXPECT_THROW(c.GetX(2), tesqa::OutOfBoundsError);
  c.numPoints = -3;
  EXPECT_EQ(c.HeldPoints(), 0);
  EXPECT_THROW(c.GetX(0), tesqa::OutOfBoundsError);
}
