/*
 * Resets and releases the seed and plaque records, and classifies a seed slot by its source
 * identifier and strengths. NamesSource is the single test for a named source; IsEmpty and
 * HoldsSource each combine it with the decayed or the calibrated strength.
 */
#include "model/PlaqueRecords.h"

#include <algorithm>
#include <string_view>

#include "model/Blanks.h"
#include "model/TextCompare.h"

void Seed::Init() {
  activeLength = 0.0;
  center.Init();
  left.Init();
  right.Init();
  calibDate = tesqa::DateTime::FromLocal(1, 1, 1);
  // The chained assignment zeroes the working values and their as-read copies alike.
  r = r0 = srceDose = dose0 = dkdStrength = dkdStrength0 = calibStrength = t = t0 = angle = 0.0;
  slot = 0;
  srceID.clear();
  srceModel.clear();
}

void Seed::Dispose() {
  center.Init();
  left.Init();
  right.Init();
}

std::string_view Seed::SourceName() const {
  return tesqa::WithoutBlanks(srceID);
}

bool Seed::NamesSource() const {
  const std::string_view id = SourceName();
  return !id.empty() && !tesqa::EqualsIgnoreCase(id, "empty");
}

bool Seed::IsEmpty() const {
  // Written as a negated comparison, so a NaN decayed strength also counts as empty.
  return !NamesSource() || !(dkdStrength > 0.0);
}

bool Seed::HoldsSource() const {
  return NamesSource() && calibStrength > 0.0;
}

void Plaque::Init() {
  numSlots = 0;
  duration = 0.0;
  elapsedTime = 0.0;
  inDate = tesqa::DateTime::Now();
  outDate = tesqa::DateTime::Now();
  model.clear();
  patientName.clear();
  slots.clear();
  isCOMS = false;
  COMSFactor = 0.9;
  range = 10.0;
}

void Plaque::Dispose() {
  // With a count of 0 or less nothing is released and the slot list is left as it is.
  if (numSlots > 0) {
    for (Seed& s : slots) s.Dispose();
    numSlots = 0;
    slots.clear();
  }
}

int64_t Plaque::HeldSlots() const {
  // For example, 5 slots counted with 3 held gives 3, and a count of -2 gives 0.
  return std::clamp<int64_t>(numSlots, 0, static_cast<int64_t>(slots.size()));
}
