#pragma once

#include <cstdint>
#include <vector>

#include "model/Geometry.h"

// One tabulated curve of the source physics, with a fifth-order polynomial that
// can stand in for the table. g(r): x is r in mm. F(r,theta): x is the angle in
// degrees and a0 holds the curve's radius in cm.
class CurveRecord {
 public:
  int64_t numCPts = 0;  // only stored
  double a0 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double a3 = 0.0;
  double a4 = 0.0;
  double a5 = 0.0;
  bool useCoeff = false;
  bool smooth = false;  // only stored
  int64_t range = 0;    // only stored
  int64_t numPoints = 0;
  bool valid = false;   // only stored
  bool enable = false;  // only stored
  std::vector<Point2D> dataPts;

  void Init();
  void Dispose();

  // Points that may be used: never more than the table holds, whatever numPoints says.
  int64_t HeldPoints() const;

  // Throw tesqa::OutOfBoundsError for an index outside the points held.
  double GetX(int64_t i) const;
  double GetY(int64_t i) const;

  double FifthOrderPolynomial(double x) const;

  friend bool operator==(const CurveRecord&, const CurveRecord&) = default;

 private:
  const Point2D& PointAt(int64_t i) const;
};
