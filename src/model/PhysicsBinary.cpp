/*
 * Reads and writes the binary physics record: a fixed layout of Int64s, Doubles, Booleans and
 * texts with zero-filled reserved slots, then the two g(r) curves, then each anisotropy curve
 * behind its index. The readers parse into fresh records and replace the receiver, and set the
 * three settings globals, only after the whole record has been read. A read that throws partway
 * therefore changes neither. One PointBudget caps the points of all curves of a physics together.
 * Every count is checked for being negative and for its bound before anything is read on its
 * strength. WriteBinaryFile and ReadBinaryFile put a version number in front of the record.
 */
#include <cmath>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

#include "model/BinaryStream.h"
#include "model/BoundedFields.h"
#include "model/CurveRecord.h"
#include "model/Errors.h"
#include "model/Freeing.h"
#include "model/Module1.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "model/Physics.h"

// A count that would make a damaged file loop on or exhaust memory is a read error.
void tesqa::CheckReadCount(int64_t count, int64_t bound, std::string_view what) {
  // A count equal to the bound passes; with a bound of 1000, only 1001 or more throws.
  if (count > bound) {
    throw FormatError(std::string(what) + " " + std::to_string(count) + " is more than the " +
                      std::to_string(bound) + " allowed");
  }
}

// Each call subtracts from one shared allowance. Out of 1000000, a line g(r) of 600000 points
// leaves 400000 for all later curves.
void tesqa::PointBudget::Take(int64_t points, const std::string& counted) {
  if (points > left_) {
    throw FormatError(counted + " takes the curves of the physics past the " +
                      std::to_string(total_) + " points they may hold");
  }
  left_ -= points;
}

namespace {

// A stored Double that is no finite number makes the record unreadable.
double ReadFinite(tesqa::BinaryReader& in, const std::string& what) {
  const double value = in.ReadDouble();
  // This gives the not-finite message before any bound is considered, so NaN and infinities never
  // reach WithinBound here.
  if (!std::isfinite(value)) throw tesqa::FormatError(what + " is not a finite number");
  return value;
}

// As ReadFinite, and a number more than `bound` either side of 0 is refused too.
double ReadBounded(tesqa::BinaryReader& in, const std::string& what, double bound) {
  const double value = ReadFinite(in, what);
  if (!tesqa::WithinBound(value, bound)) {
    throw tesqa::FormatError(what + " " + tesqa::FormatShortest(value) + " " +
                             tesqa::OutOfRangeText(bound));
  }
  return value;
}

// The program never writes a negative count.
void CheckCountWritten(int64_t count, std::string_view what) {
  // CheckReadCount only bounds from above, so a count of -1 would pass it; this check runs first.
  if (count < 0) {
    throw tesqa::FormatError(std::string(what) + " " + std::to_string(count) +
                             " is negative: this is no record the program wrote");
  }
}

// Reserved slots are written as zeros so that the fields ReadBinary skips stay at the same
// offsets.
void WriteReserved(tesqa::BinaryWriter& out, int int64s, int doubles) {
  for (int i = 0; i < int64s; ++i) out.WriteInt64(0);
  for (int i = 0; i < doubles; ++i) out.WriteDouble(0.0);
}

void WriteReservedBooleans(tesqa::BinaryWriter& out, int count) {
  for (int i = 0; i < count; ++i) out.WriteBoolean(false);
}

}  // namespace

Physics::Settings Physics::Settings::Current() {
  return {Module1::gCalcMode, Module1::gTG43ListMode, Module1::gPassTolerance};
}

void Physics::Settings::Apply() const {
  Module1::gCalcMode = calcMode;
  Module1::gTG43ListMode = tg43ListMode;
  Module1::gPassTolerance = passTolerance;
}

void CurveRecord::WriteBinary(tesqa::BinaryWriter& out) const {
  // The held count is written rather than numPoints, so the stored count always equals the pairs
  // written after it.
  const int64_t held = HeldPoints();
  out.WriteInt64(held);
  out.WriteInt64(numCPts);
  // This slot is written as 0 and skipped on read.
  out.WriteInt64(0);
  out.WriteInt64(range);
  WriteReserved(out, 4, 0);
  for (double a : {a0, a1, a2, a3, a4, a5}) out.WriteDouble(a);
  WriteReserved(out, 0, 6);
  out.WriteBoolean(enable);
  out.WriteBoolean(smooth);
  out.WriteBoolean(valid);
  out.WriteBoolean(useCoeff);
  WriteReservedBooleans(out, 4);
  for (int64_t i = 0; i < held; ++i) {
    out.WriteDouble(dataPts[static_cast<size_t>(i)].x);
    out.WriteDouble(dataPts[static_cast<size_t>(i)].y);
  }
}

void CurveRecord::ReadBinary(tesqa::BinaryReader& in, std::string_view name) {
  // A lone curve gets a budget of its own maximum, so only the per-curve bound applies.
  tesqa::PointBudget budget(kMaxPoints);
  ReadBinary(in, name, budget);
}

void CurveRecord::ReadBinary(tesqa::BinaryReader& in, std::string_view name,
                             tesqa::PointBudget& budget) {
  // The curve is filled in a fresh record and moved into the receiver only at the end, so a throw
  // leaves the receiver as it was.
  CurveRecord fresh;
  const std::string of = " of " + std::string(name);
  fresh.numPoints = in.ReadInt64();
  CheckCountWritten(fresh.numPoints, "the point count" + of);
  tesqa::CheckReadCount(fresh.numPoints, kMaxPoints, "the point count" + of);
  // The points are taken from the budget before any of them is read, so an oversized count fails
  // at once.
  budget.Take(fresh.numPoints, "the point count" + of + " " + std::to_string(fresh.numPoints));
  fresh.numCPts = in.ReadInt64();
  in.ReadInt64();
  fresh.range = in.ReadInt64();
  for (int i = 0; i < 4; ++i) in.ReadInt64();
  // These six Doubles are the ones WriteBinary writes as a0 to a5, and each is checked against its
  // field's bound.
  for (const auto& field : tesqa::fields::kCurveCoefficients) {
    field.at(fresh) = ReadBounded(in, std::string(field.name) + of, field.bound);
  }
  for (int i = 0; i < 6; ++i) in.ReadDouble();
  fresh.enable = in.ReadBoolean();
  fresh.smooth = in.ReadBoolean();
  fresh.valid = in.ReadBoolean();
  fresh.useCoeff = in.ReadBoolean();
  for (int i = 0; i < 4; ++i) in.ReadBoolean();
  // Appended as read, never reserved from the count: a short stream fails early.
  for (int64_t i = 0; i < fresh.numPoints; ++i) {
    Point2D p;
    p.x = ReadBounded(in, "x of point " + std::to_string(i) + of, tesqa::fields::kCurvePoint);
    p.y = ReadBounded(in, "y of point " + std::to_string(i) + of, tesqa::fields::kCurvePoint);
    fresh.dataPts.push_back(p);
  }
  *this = std::move(fresh);
}

void Physics::WriteBinary(tesqa::BinaryWriter& out) const {
  // Only the curves held are written, and their count is stored, so the index and record pairs
  // that follow match it.
  const int64_t curves = HeldAnisoCurves();
  out.WriteInt64(curves);
  out.WriteInt64(type);
  out.WriteInt64(unitsMode);
  out.WriteInt64(geometry);
  // The settings globals sit inside the record; ReadBinary reads them into a Settings and applies
  // them last.
  out.WriteInt64(Module1::gCalcMode);
  out.WriteInt64(Module1::gTG43ListMode);
  WriteReserved(out, 2, 0);
  // This Double order is read back through kBinaryPhysicsHeader, so both sides must agree. G190_0
  // is stored as well as the computed G190.
  for (double d : {halfLife, length, doseRateConstant, tissueFactor, G190_0, activity2Sk, RBE, G190,
                   Module1::gPassTolerance}) {
    out.WriteDouble(d);
  }
  WriteReserved(out, 0, 3);
  out.WriteBoolean(useLineSrce);
  WriteReservedBooleans(out, 7);
  out.WriteText(uniqueID);
  out.WriteText(menuName);
  // These are two placeholder texts, read and dropped.
  out.WriteText("unused");
  out.WriteText("unused");
  gr_line.WriteBinary(out);
  gr_point.WriteBinary(out);
  for (int64_t i = 0; i < curves; ++i) {
    out.WriteInt64(i);
    anisotropy[static_cast<size_t>(i)].WriteBinary(out);
  }
}

void Physics::ReadBinary(tesqa::BinaryReader& in, int64_t /*version*/) {
  // PhysicsFile pairs the fresh record with fresh settings, so each header field can be written
  // through field.at(file) whichever of the two it belongs to.
  tesqa::fields::PhysicsFile file;
  Physics& fresh = file.physics;
  Settings& settings = file.settings;
  fresh.numAnisoCurves = in.ReadInt64();
  CheckCountWritten(fresh.numAnisoCurves, "the anisotropy curve count");
  tesqa::CheckReadCount(fresh.numAnisoCurves, kMaxAnisoCurves, "the anisotropy curve count");
  fresh.type = in.ReadInt64();
  fresh.unitsMode = in.ReadInt64();
  fresh.geometry = in.ReadInt64();
  settings.calcMode = in.ReadInt64();
  settings.tg43ListMode = in.ReadInt64();
  for (int i = 0; i < 2; ++i) in.ReadInt64();
  for (const auto& field : tesqa::fields::kBinaryPhysicsHeader) {
    field.at(file) = ReadBounded(in, "\"" + std::string(field.name) + "\"", field.bound);
  }
  for (int i = 0; i < 3; ++i) in.ReadDouble();
  fresh.useLineSrce = in.ReadBoolean();
  for (int i = 0; i < 7; ++i) in.ReadBoolean();
  fresh.uniqueID = in.ReadText();
  fresh.menuName = in.ReadText();
  in.ReadText();
  in.ReadText();
  // One budget covers both g(r) curves and every anisotropy curve.
  tesqa::PointBudget budget(kMaxTotalPoints);
  fresh.gr_line.ReadBinary(in, "the line g(r)", budget);
  fresh.gr_point.ReadBinary(in, "the point g(r)", budget);
  for (int64_t i = 0; i < fresh.numAnisoCurves; ++i) {
    const std::string name = "anisotropy curve " + std::to_string(i);
    CurveRecord curve;
    curve.Init();
    try {
      in.ReadInt64();  // the stored index: curves take their places in file order
      curve.ReadBinary(in, name, budget);
    } catch (const tesqa::IOError& e) {
      throw tesqa::IOError("the anisotropy curve count is " + std::to_string(fresh.numAnisoCurves) +
                           " but " + name + " is missing or cut short (" + e.what() + ")");
    }
    // An empty curve would enter the F(r,theta) lookup as radius 0, F 0.
    if (curve.HeldPoints() < 1) throw tesqa::FormatError(name + " holds no points");
    fresh.anisotropy.push_back(std::move(curve));
  }
  // The receiver is replaced only after every curve has been read, and the settings are applied
  // after it.
  tesqa::ReplaceAndFree(*this, std::move(fresh));
  settings.Apply();
}

void Physics::WriteBinaryFile(std::ostream& out) const {
  tesqa::BinaryWriter writer(out);
  writer.WriteInt64(kBinaryFileVersion);
  WriteBinary(writer);
}

void Physics::ReadBinaryFile(std::istream& in) {
  tesqa::BinaryReader reader(in);
  const int64_t version = reader.ReadInt64();
  // Any other version, 0 included, is refused before the record is read, so a file of zeros fails
  // here.
  if (version != kBinaryFileVersion) {
    throw tesqa::FormatError("the version number is " + std::to_string(version) + ", not " +
                             std::to_string(kBinaryFileVersion) +
                             ": this is no physics record the program wrote");
  }
  // The version is passed on, though ReadBinary does not consult it.
  ReadBinary(reader, version);
}
