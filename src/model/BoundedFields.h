#pragma once

// The bounded numbers of each file format, one table per format (and per kind of
// element in the QA export): the name the file gives a number, where it is stored,
// its bound (NumberBounds.h) and the unit the format gives it, whose word alone
// a file may write after it (NumberText.h). Each reader reads its numbers
// from its table, so that a number is bounded and read in its unit the same way
// wherever the format is read, and the tests put every entry past its bound. A
// number not in these tables (a count, an Integer, a flag, a point list's item)
// takes no unit.

#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "model/Geometry.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "model/Physics.h"
#include "model/PlaqueRecords.h"
#include "model/XmlChildren.h"

namespace tesqa::fields {

template <typename Record>
struct BoundedField {
  std::string_view name;   // the element, or the field of the binary record
  double& (*at)(Record&);  // where the number read is stored
  double bound;            // largest magnitude taken
  Unit unit = Unit::None;  // what a file may write after it
};

// What a physics file fills: the record and, in the program's own files, the
// three settings.
struct PhysicsFile {
  Physics physics;
  Physics::Settings settings;
};

// The check point as the QA export gives it.
struct ExportCheckPoint {
  Point3D point;
  std::string description;
  double tesDose = 0.0;
};

template <double Physics::*Member>
double& OfPhysics(PhysicsFile& file) {
  return file.physics.*Member;
}
template <double Physics::Settings::*Member>
double& OfSettings(PhysicsFile& file) {
  return file.settings.*Member;
}
template <double CurveRecord::*Member>
double& OfCurve(CurveRecord& curve) {
  return curve.*Member;
}
template <double Seed::*Member>
double& OfSeed(Seed& seed) {
  return seed.*Member;
}
template <Point3D Seed::*Point, double Point3D::*Coordinate>
double& OfSeedPoint(Seed& seed) {
  return (seed.*Point).*Coordinate;
}
template <double Plaque::*Member>
double& OfPlaque(Plaque& plaque) {
  return plaque.*Member;
}
template <double Point3D::*Coordinate>
double& OfCheckPoint(ExportCheckPoint& checkPoint) {
  return checkPoint.point.*Coordinate;
}
inline double& CheckPointDose(ExportCheckPoint& checkPoint) {
  return checkPoint.tesDose;
}

using bounds::kCoordinateMm;
using bounds::kDoseGy;
using bounds::kFactor;
using bounds::kHalfLifeDays;
using bounds::kHours;
using bounds::kStrength;

// G(1,90) as the binary record stores it computed: only finite, as it is
// computed again before any dose.
inline constexpr double kAnyFinite = std::numeric_limits<double>::max();

// A table cell (x and y of a curve point), in every format.
inline constexpr double kCurvePoint = kFactor;

// The planning product's physics XML: "hdr".
inline constexpr BoundedField<PhysicsFile> kTesPhysicsHeader[] = {
    {"halfLife", OfPhysics<&Physics::halfLife>, kHalfLifeDays, Unit::Days},
    {"RBE", OfPhysics<&Physics::RBE>, kFactor},
    {"length", OfPhysics<&Physics::length>, kCoordinateMm, Unit::Millimetres},
    {"doseRateConstant", OfPhysics<&Physics::doseRateConstant>, kFactor},
    {"G190", OfPhysics<&Physics::G190_0>, kFactor},
    {"tissueFactor", OfPhysics<&Physics::tissueFactor>, kFactor},
    {"activity2Sk", OfPhysics<&Physics::activity2Sk>, kFactor},
};

// The program's own physics XML: "hdr".
inline constexpr BoundedField<PhysicsFile> kOwnPhysicsHeader[] = {
    {"halfLife", OfPhysics<&Physics::halfLife>, kHalfLifeDays, Unit::Days},
    {"length", OfPhysics<&Physics::length>, kCoordinateMm, Unit::Millimetres},
    {"doseRateConstant", OfPhysics<&Physics::doseRateConstant>, kFactor},
    {"tissueFactor", OfPhysics<&Physics::tissueFactor>, kFactor},
    {"G190", OfPhysics<&Physics::G190_0>, kFactor},
    {"activity2Sk", OfPhysics<&Physics::activity2Sk>, kFactor},
    {"RBE", OfPhysics<&Physics::RBE>, kFactor},
    {"passTolerance", OfSettings<&Physics::Settings::passTolerance>, kFactor},
};

// The binary physics record (.tesqa and the preferences), in the record's order.
inline constexpr BoundedField<PhysicsFile> kBinaryPhysicsHeader[] = {
    {"halfLife", OfPhysics<&Physics::halfLife>, kHalfLifeDays},
    {"length", OfPhysics<&Physics::length>, kCoordinateMm},
    {"doseRateConstant", OfPhysics<&Physics::doseRateConstant>, kFactor},
    {"tissueFactor", OfPhysics<&Physics::tissueFactor>, kFactor},
    {"G190 of the file", OfPhysics<&Physics::G190_0>, kFactor},
    {"activity2Sk", OfPhysics<&Physics::activity2Sk>, kFactor},
    {"RBE", OfPhysics<&Physics::RBE>, kFactor},
    {"G190", OfPhysics<&Physics::G190>, kAnyFinite},
    {"passTolerance", OfSettings<&Physics::Settings::passTolerance>, kFactor},
};

// The coefficients of a curve, in every physics format and in this order.
inline constexpr BoundedField<CurveRecord> kCurveCoefficients[] = {
    {"a0", OfCurve<&CurveRecord::a0>, kFactor}, {"a1", OfCurve<&CurveRecord::a1>, kFactor},
    {"a2", OfCurve<&CurveRecord::a2>, kFactor}, {"a3", OfCurve<&CurveRecord::a3>, kFactor},
    {"a4", OfCurve<&CurveRecord::a4>, kFactor}, {"a5", OfCurve<&CurveRecord::a5>, kFactor},
};

// The QA export: "header".
inline constexpr BoundedField<Plaque> kExportHeader[] = {
    {"implantHours", OfPlaque<&Plaque::duration>, kHours, Unit::Hours},
};

// The QA export: "QACheckPoint".
inline constexpr BoundedField<ExportCheckPoint> kExportCheckPoint[] = {
    {"qaCoord_X", OfCheckPoint<&Point3D::x>, kCoordinateMm, Unit::Millimetres},
    {"qaCoord_Y", OfCheckPoint<&Point3D::y>, kCoordinateMm, Unit::Millimetres},
    {"qaCoord_Z", OfCheckPoint<&Point3D::z>, kCoordinateMm, Unit::Millimetres},
    {"tesDose_Gy", CheckPointDose, kDoseGy, Unit::Gray},
};

// The QA export: each "seed." element.
inline constexpr BoundedField<Seed> kExportSeed[] = {
    {"activeLength_mm", OfSeed<&Seed::activeLength>, kCoordinateMm, Unit::Millimetres},
    {"srceCenter_X", OfSeedPoint<&Seed::center, &Point3D::x>, kCoordinateMm, Unit::Millimetres},
    {"srceCenter_Y", OfSeedPoint<&Seed::center, &Point3D::y>, kCoordinateMm, Unit::Millimetres},
    {"srceCenter_Z", OfSeedPoint<&Seed::center, &Point3D::z>, kCoordinateMm, Unit::Millimetres},
    {"srceLeft_X", OfSeedPoint<&Seed::left, &Point3D::x>, kCoordinateMm, Unit::Millimetres},
    {"srceLeft_Y", OfSeedPoint<&Seed::left, &Point3D::y>, kCoordinateMm, Unit::Millimetres},
    {"srceLeft_Z", OfSeedPoint<&Seed::left, &Point3D::z>, kCoordinateMm, Unit::Millimetres},
    {"srceRight_X", OfSeedPoint<&Seed::right, &Point3D::x>, kCoordinateMm, Unit::Millimetres},
    {"srceRight_Y", OfSeedPoint<&Seed::right, &Point3D::y>, kCoordinateMm, Unit::Millimetres},
    {"srceRight_Z", OfSeedPoint<&Seed::right, &Point3D::z>, kCoordinateMm, Unit::Millimetres},
    {"r_mm", OfSeed<&Seed::r>, kCoordinateMm, Unit::Millimetres},
    {"srceDose_Gy", OfSeed<&Seed::srceDose>, kDoseGy, Unit::Gray},
    {"calibStrength", OfSeed<&Seed::calibStrength>, kStrength, Unit::Strength},
    {"dkdStrength", OfSeed<&Seed::dkdStrength>, kStrength, Unit::Strength},
    {"t_hrs", OfSeed<&Seed::t>, kHours, Unit::Hours},
};

// The names of `table`'s elements and then `more`: what a reader of one element
// reads, a list made when the program is built.
template <typename Record, size_t N, typename... More>
consteval auto NamesOf(const BoundedField<Record> (&table)[N], More... more) {
  std::array<std::string_view, N + sizeof...(More)> names{};
  for (size_t i = 0; i < N; ++i) names[i] = table[i].name;
  const std::array<std::string_view, sizeof...(More)> rest{more...};
  for (size_t i = 0; i < rest.size(); ++i) names[N + i] = rest[i];
  return Module1::MakeChildNames(names, {});
}

template <const auto& kTable, const auto& kNames, typename Read, size_t... k>
void ForEachFieldAt(Read& read, std::index_sequence<k...> /*fields*/) {
  (read(Module1::ChildName<kNames>(kTable[k].name), kTable[k]), ...);
}

// Calls `read(name, field)` for every field of `kTable` in turn, with the field's
// name in the list `kNames`. A field that the list does not name fails the build.
template <const auto& kTable, const auto& kNames, typename Read>
void ForEachField(Read&& read) {
  ForEachFieldAt<kTable, kNames>(read, std::make_index_sequence<std::size(kTable)>());
}

// Every number of `kTable` from the found children into `record`; a missing or
// empty element reads as 0.
template <const auto& kTable, const auto& kNames, typename Record>
void ReadXmlFields(const Module1::Children<kNames>& children, Record& record) {
  ForEachField<kTable, kNames>([&](Module1::ChildName<kNames> name, const auto& field) {
    field.at(record) = Module1::FindBoundedValueAtNodeName(children, name, field.bound, field.unit);
  });
}

}  // namespace tesqa::fields
