#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "model/Geometry.h"

namespace tesqa {
class BinaryReader;
class BinaryWriter;

// Throws tesqa::FormatError when a count read from a file exceeds its bound.
void CheckReadCount(int64_t count, int64_t bound, std::string_view what);

// The points that the curves of one physics may still take while it is read, so
// that no file exhausts memory however it spreads its points.
class PointBudget {
 public:
  explicit PointBudget(int64_t total) : total_(total), left_(total) {}
  // Takes `points`, which `counted` names with its number; beyond what is left a
  // tesqa::FormatError, before any point is stored.
  void Take(int64_t points, const std::string& counted);

 private:
  int64_t total_;
  int64_t left_;
};
}  // namespace tesqa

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

  // Bound on a point count read from a file; beyond it a read fails with
  // tesqa::FormatError.
  static constexpr int64_t kMaxPoints = 100000;

  // Appends the curve's fourteen children to `node`; nothing when either is null.
  void WriteXML(pugi::xml_document* doc, pugi::xml_node node) const;
  void WriteBinary(tesqa::BinaryWriter& out) const;
  // `name` names the curve in a read error.
  void ReadBinary(tesqa::BinaryReader& in, std::string_view name = "a curve");
  // The same within what the curves of one physics may still hold together.
  void ReadBinary(tesqa::BinaryReader& in, std::string_view name, tesqa::PointBudget& budget);

  friend bool operator==(const CurveRecord&, const CurveRecord&) = default;

 private:
  const Point2D& PointAt(int64_t i) const;
};
