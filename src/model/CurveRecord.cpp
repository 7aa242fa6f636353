/*
 * Holds a curve's table points and optional polynomial coefficients. Init resets everything, while
 * Dispose drops only the points. Every point read passes through PointAt, which bounds the index.
 */
#include "model/CurveRecord.h"

#include <algorithm>
#include <string>

#include "model/Errors.h"

void CurveRecord::Init() {
  numPoints = 0;
  numCPts = 0;
  range = 0;
  useCoeff = false;
  smooth = false;
  valid = false;
  enable = false;
  a0 = a1 = a2 = a3 = a4 = a5 = 0.0;
  dataPts.clear();
}

// Coefficients and flags are kept; when numPoints is not positive, nothing changes.
void CurveRecord::Dispose() {
  if (numPoints > 0) {
    numPoints = 0;
    dataPts.clear();
  }
}

// Bounds numPoints by the points actually held: numPoints 5 with 3 held gives 3, and a negative
// count gives 0.
int64_t CurveRecord::HeldPoints() const {
  return std::clamp<int64_t>(numPoints, 0, static_cast<int64_t>(dataPts.size()));
}

const Point2D& CurveRecord::PointAt(int64_t i) const {
  if (i < 0 || i >= HeldPoints()) {
    // With none held, the message reads "outside 0..-1".
    throw tesqa::OutOfBoundsError("curve point index " + std::to_string(i) + " outside 0.." +
                                  std::to_string(HeldPoints() - 1));
  }
  return dataPts[static_cast<size_t>(i)];
}

double CurveRecord::GetX(int64_t i) const {
  return PointAt(i).x;
}

double CurveRecord::GetY(int64_t i) const {
  const Point2D& p = PointAt(i);
  return useCoeff ? FifthOrderPolynomial(p.x) : p.y;
}

double CurveRecord::FifthOrderPolynomial(double x) const {
  // Order of operations is part of the result: it must reproduce exactly.
  const double u = 0.1 * x;
  // In u = 0.1·x, x = 20 gives u = 2 and s = a0 + 2a1 + 4a2 + 8a3 + 16a4 + 32a5.
  const double u2 = u * u;
  double s = u * a1 + a0;
  s = s + u2 * a2;
  s = s + (u2 * a3) * u;
  if (a4 != 0.0) s = s + (a4 * u2) * u2;
  if (a5 != 0.0) s = s + ((a5 * u2) * u2) * u;
  return s;
}
