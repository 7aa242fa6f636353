/*
 * Checks the small geometry records and Module1's vector helpers with exact equality. Init zeroes
 * every coordinate, copy takes values rather than sharing them, makeFrom builds the vector from
 * its second point to its first, and the helpers give exact results for the chosen inputs.
 */
#include <gtest/gtest.h>

#include "model/Geometry.h"

TEST(Geometry, FreshAndInitRecordsAreZero) {
  Point3D p{1, 2, 3};
  p.Init();
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 0.0);
  EXPECT_EQ(p.z, 0.0);
  Point2D q{4, 5};
  q.Init();
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.y, 0.0);
  Vector3D v{1, 1, 1};
  v.Init();
  EXPECT_EQ(Module1::Magnitude(v), 0.0);
}

TEST(Geometry, CopyKeepsRecordsDistinct) {
  Point3D a{1.5, -2, 3};
  Point3D b;
  b.copy(a);
  a.x = 9;
  EXPECT_EQ(b.x, 1.5);
  EXPECT_EQ(b.y, -2.0);
  EXPECT_EQ(b.z, 3.0);
  // Copying a record onto itself must leave its values as they were.
  b.copy(b);
  EXPECT_EQ(b.x, 1.5);
}

TEST(Geometry, MakeFromPointsFromSecondToFirst) {
  const Point3D a{1, 2, 3};
  const Point3D b{4, 6, 8};
  Vector3D v;
  v.makeFrom(a, b);
  // The first point minus the second: 1-4 = -3, 2-6 = -4, 3-8 = -5.
  EXPECT_EQ(v.x, -3.0);
  EXPECT_EQ(v.y, -4.0);
  EXPECT_EQ(v.z, -5.0);
  v.makeFrom(b, a);
  EXPECT_EQ(v.x, 3.0);
  v.makeFrom(a, a);
  EXPECT_EQ(Module1::Magnitude(v), 0.0);
}

TEST(Geometry, VectorHelpers) {
  EXPECT_EQ(Module1::Dot({1, 2, 3}, {4, 5, 6}), 32.0);
  EXPECT_EQ(Module1::Dot({1, 0, 0}, {0, 7, 0}), 0.0);
  // 9 + 16 + 144 = 169, whose square root is exactly 13.
  EXPECT_EQ(Module1::Magnitude({3, 4, 12}), 13.0);
  EXPECT_EQ(Module1::DistanceSqrdBetween2D({0, 0}, {3, 4}), 25.0);
  EXPECT_EQ(Module1::DistanceSqrdBetween2D({3, 4}, {0, 0}), 25.0);
  EXPECT_EQ(Module1::DistanceSqrdBetween2D({3, 4}, {3, 4}), 0.0);
  EXPECT_EQ(Module1::InvSqrt(4.0), 0.5);
}
