// Feeds arbitrary bytes to the QA export reader. Beyond crashes and sanitizer
// findings it checks what the rest of the program relies on: a plaque never
// counts more seeds than it holds, never more than the bound, and a read that
// fails leaves the plan and the check point exactly as they were.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <pugixml.hpp>

#include "ParseOnRoad.h"
#include "model/Errors.h"
#include "model/Module1.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "model/PlaqueRecords.h"
#include "model/XmlDocument.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameBits(const Point3D& a, const Point3D& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!tesqa::fuzz::ParsedOnRoad(data, size, doc)) return 0;

  const Plaque before = Module1::gPlaque;
  const Point3D tesPoint = Module1::gTesCalcPoint;
  const Point3D point = Module1::gCalcPoint;
  const std::string description = Module1::gCalcPointDescription;
  const double dose = Module1::gCalcPointTesDose;
  try {
    Module1::gPlaque.Read(doc);
  } catch (const tesqa::FormatError&) {
    Check(Module1::gPlaque == before);
    Check(SameBits(Module1::gTesCalcPoint, tesPoint));
    Check(SameBits(Module1::gCalcPoint, point));
    Check(Module1::gCalcPointDescription == description);
    Check(std::memcmp(&Module1::gCalcPointTesDose, &dose, sizeof dose) == 0);
    return 0;
  }
  const Plaque& p = Module1::gPlaque;
  Check(p.numSlots >= 0 && p.numSlots <= Plaque::kMaxSlots);
  Check(static_cast<size_t>(p.numSlots) == p.slots.size());
  Check(p.range >= 10.0);
  Check(SameBits(Module1::gCalcPoint, Module1::gTesCalcPoint));
  // No number beyond its bound is ever read (one that is not finite fails too).
  using namespace tesqa::bounds;
  auto within = [](double bound, std::initializer_list<double> values) {
    for (double v : values) Check(tesqa::WithinBound(v, bound));
  };
  const Point3D& c = Module1::gCalcPoint;
  within(kCoordinateMm, {c.x, c.y, c.z});
  within(kDoseGy, {Module1::gCalcPointTesDose});
  within(kHours, {p.duration});
  for (const Seed& s : p.slots) {
    within(kCoordinateMm, {s.center.x, s.center.y, s.center.z, s.left.x, s.left.y, s.left.z,
                           s.right.x, s.right.y, s.right.z, s.activeLength, s.r});
    within(kDoseGy, {s.srceDose});
    within(kStrength, {s.calibStrength, s.dkdStrength});
    within(kHours, {s.t});
  }
  return 0;
}
