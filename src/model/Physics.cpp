/*
 * Resets a physics record to its defaults, frees its curves, and limits the anisotropy curves in
 * use to both the stored count and the list size.
 */
#include "model/Physics.h"

#include <algorithm>

void Physics::Init() {
  uniqueID = "????";
  menuName = "unknown";
  type = 1;
  unitsMode = 2;
  geometry = 0;
  halfLife = 60.0;
  RBE = 1.0;
  length = 3.0;
  doseRateConstant = 1.0;
  tissueFactor = 1.0;
  activity2Sk = 1.27;
  numAnisoCurves = 0;
  useLineSrce = false;
  G190 = 1.0;
  G190_0 = 1.0;
  gr_line = CurveRecord{};
  gr_line.Init();
  gr_point = CurveRecord{};
  gr_point.Init();
  anisotropy.clear();
}

void Physics::Dispose() {
  gr_line.Dispose();
  gr_point.Dispose();
  if (numAnisoCurves > 0) {
    for (CurveRecord& c : anisotropy) c.Dispose();
    numAnisoCurves = 0;
    anisotropy.clear();
  }
}

int64_t Physics::HeldAnisoCurves() const {
  // A count of 5 with 3 curves held gives 3; a negative count gives 0.
  return std::clamp<int64_t>(numAnisoCurves, 0, static_cast<int64_t>(anisotropy.size()));
}
