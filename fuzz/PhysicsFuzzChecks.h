#pragma once

// What the three physics-file fuzz targets check beyond crashes and sanitizer
// findings: a physics never holds more than the bounds allow, the lists hold
// what the counts promise, and failed reads leave everything as it was.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

#include "dose/QACheck.h"
#include "model/BinaryStream.h"
#include "model/Errors.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "model/Physics.h"

namespace tesqa::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Messages (the root-name one) would only flood the fuzzer's output.
class SilentFeedback final : public Feedback {
 public:
  void Message(const std::string&) override {}
  void Beep() override {}
  void SystemLog(const std::string&) override {}
};

// The record's bytes: equal bytes mean equal values, NaN payloads included.
inline std::string RecordBytes(const Physics& p) {
  std::ostringstream out;
  BinaryWriter writer(out);
  p.WriteBinary(writer);
  return out.str();
}

inline bool SameSettings(const Physics::Settings& a, const Physics::Settings& b) {
  return a.calcMode == b.calcMode && a.tg43ListMode == b.tg43ListMode &&
         std::memcmp(&a.passTolerance, &b.passTolerance, sizeof(double)) == 0;
}

inline void CheckFinite(std::initializer_list<double> values) {
  for (double v : values) Check(std::isfinite(v));
}

// No number beyond its bound is ever read (NaN fails too).
inline void CheckWithin(double bound, std::initializer_list<double> values) {
  for (double v : values) Check(WithinBound(v, bound));
}

inline void CheckCurve(const CurveRecord& c) {
  const auto held = static_cast<int64_t>(c.dataPts.size());
  Check(held <= CurveRecord::kMaxPoints);
  CheckWithin(bounds::kFactor, {c.a0, c.a1, c.a2, c.a3, c.a4, c.a5});
  for (const Point2D& p : c.dataPts) CheckWithin(bounds::kFactor, {p.x, p.y});
  // The count is what the list holds: a count that contradicts it is refused.
  Check(held == c.numPoints);
}

inline void CheckHeld(const Physics& p) {
  const auto held = static_cast<int64_t>(p.anisotropy.size());
  Check(held <= Physics::kMaxAnisoCurves);
  // Every anisotropy curve promised is held, and holds points.
  Check(held == p.numAnisoCurves);
  int64_t points = p.gr_line.HeldPoints() + p.gr_point.HeldPoints();
  CheckCurve(p.gr_line);
  CheckCurve(p.gr_point);
  for (const CurveRecord& c : p.anisotropy) {
    CheckCurve(c);
    Check(c.HeldPoints() > 0);
    points += c.HeldPoints();
  }
  Check(points <= Physics::kMaxTotalPoints);
  CheckWithin(bounds::kHalfLifeDays, {p.halfLife});
  CheckWithin(bounds::kCoordinateMm, {p.length});
  CheckWithin(bounds::kFactor, {p.doseRateConstant, p.tissueFactor, p.G190_0, p.activity2Sk, p.RBE,
                                Module1::gPassTolerance});
  CheckFinite({p.G190});
}

// The dose at the check point of a plan at the far edge of what the readers
// take (strengths, implant time and coordinates at their bounds, a seed on the
// point and one at the far end), with this physics: every accepted physics must
// keep it a finite number, whatever its fields hold.
inline void CheckDoseFinite(const Physics& read) {
  Physics physics = read;
  Plaque plaque;
  plaque.Init();
  plaque.duration = bounds::kHours;
  plaque.isCOMS = true;
  const Point3D point{5.0, 0.0, 0.0};
  for (const double x : {5.0, 6.5, -bounds::kCoordinateMm}) {
    Seed seed;
    seed.Init();
    seed.srceID = "seed";
    seed.calibStrength = seed.dkdStrength = bounds::kStrength;
    seed.calibDate = plaque.inDate;
    seed.center = {x, 0.0, 0.0};
    seed.left = {x, 0.0, -1.5};
    seed.right = {x, 0.0, 1.5};
    plaque.slots.push_back(seed);
  }
  plaque.numSlots = static_cast<int64_t>(plaque.slots.size());
  BuildAllSlots(physics, plaque, point);
  Check(std::isfinite(QASum(plaque)));
}

// The physics as the writers see it: counts are what is held.
inline Physics Held(Physics p) {
  p.numAnisoCurves = p.HeldAnisoCurves();
  p.gr_line.numPoints = p.gr_line.HeldPoints();
  p.gr_point.numPoints = p.gr_point.HeldPoints();
  for (CurveRecord& c : p.anisotropy) c.numPoints = c.HeldPoints();
  return p;
}

// Equal values, NaN payloads and counts beyond what is held included.
inline bool SameState(const Physics& a, const Physics& b) {
  if (RecordBytes(a) != RecordBytes(b) || a.numAnisoCurves != b.numAnisoCurves ||
      a.gr_line.numPoints != b.gr_line.numPoints || a.gr_point.numPoints != b.gr_point.numPoints) {
    return false;
  }
  for (size_t i = 0; i < a.anisotropy.size(); ++i) {
    if (a.anisotropy[i].numPoints != b.anisotropy[i].numPoints) return false;
  }
  return true;
}

// The module physics, with the program state set up once and messages silenced.
inline Physics& ModulePhysics() {
  static SilentFeedback silent;
  static const bool ready = [] {
    Module1::InitGlobals();
    SetFeedback(&silent);
    return true;
  }();
  (void)ready;
  return Module1::gPhysics;
}

// Runs `read` on the module physics. A read that throws or gives false must
// leave the physics and the settings exactly as they were; one that succeeds
// must leave a physics within its bounds. Returns whether it read.
template <class Read>
bool ReadAllOrNothing(Read read) {
  Physics& physics = ModulePhysics();
  const Physics before = physics;
  const Physics::Settings settings = Physics::Settings::Current();
  bool done = false;
  try {
    done = read(physics);
  } catch (const Error&) {
  }
  if (!done) {
    Check(SameState(physics, before));
    Check(SameSettings(Physics::Settings::Current(), settings));
    return false;
  }
  CheckHeld(physics);
  CheckDoseFinite(physics);
  return true;
}

}  // namespace tesqa::fuzz
