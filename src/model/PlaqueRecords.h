#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/DateTime.h"
#include "model/Geometry.h"

namespace pugi {
class xml_document;
}

// One source slot of the plaque. Values read from the QA export are kept twice:
// the working value, recomputed for the current check point and physics, and the
// value as read (r0, dose0, t0, dkdStrength0) for comparison.
class Seed {
 public:
  Point3D right;
  double r = 0.0;  // mm, check point to centre
  int64_t slot = 0;
  double dkdStrength = 0.0;  // U, decayed to the implant date
  std::string srceID;
  double srceDose = 0.0;  // Gy
  Point3D left;
  Point3D center;
  std::string srceModel;       // only stored
  double t = 0.0;              // only stored
  double activeLength = 0.0;   // only stored
  double angle = 0.0;          // degrees, 0..90
  double calibStrength = 0.0;  // U
  tesqa::DateTime calibDate;
  double r0 = 0.0;
  double dose0 = 0.0;
  double t0 = 0.0;
  double dkdStrength0 = 0.0;

  void Init();
  void Dispose();
  // The identifier without the blanks around it (Blanks.h), as a pretty-printed
  // export writes it.
  std::string_view SourceName() const;
  // The one rule for a slot that holds no source: its identifier is "" or "empty"
  // (any case), blanks around it ignored. Every other test of a slot asks this one.
  bool NamesSource() const;
  // No usable source: no source named, or a decayed strength that is not positive.
  bool IsEmpty() const;
  // A source whose strength decays: a source named and a calibrated strength
  // above 0, whatever its decayed strength is now.
  bool HoldsSource() const;

  friend bool operator==(const Seed&, const Seed&) = default;
};

// The plan under quality assurance.
class Plaque {
 public:
  static constexpr int64_t kMaxSlots = 1000;

  std::vector<Seed> slots;
  std::string model;
  tesqa::DateTime inDate;
  tesqa::DateTime outDate;
  double duration = 0.0;  // implant hours
  int64_t numSlots = 0;
  double elapsedTime = 0.0;  // hours, inDate to outDate
  std::string patientName;
  bool isCOMS = false;
  double COMSFactor = 0.0;
  double range = 0.0;  // extent of the 3D views, mm

  // Replaces the plan with the QA export's, and the check point
  // (Module1::gTesCalcPoint, gCalcPoint, gCalcPointDescription, gCalcPointTesDose)
  // with the export's, cleared when it has none. All or nothing: on a
  // tesqa::FormatError (a document without "properties", which is no export; a
  // date that does not parse; a text that is not one number in its element's
  // unit (tesqa::ReadFileNumber); a slot number or count that is not a whole
  // number; a seed that names a source (NamesSource) without a calibration
  // strength, or holds one (HoldsSource) without a calibration date; more than
  // kMaxSlots seed slots; an element the reader reads
  // given twice under one parent, names compared without regard to case; an
  // element inside a value) neither the plaque nor the check point has changed.
  // A missing seed element gives a slot of Init values. A value of only blanks
  // is an empty one: 0, "", or a date left as Init gives it.
  void Read(const pugi::xml_document& doc);
  void Init();
  void Dispose();

  // Seeds that may be used: never more than the list holds.
  int64_t HeldSlots() const;

  friend bool operator==(const Plaque&, const Plaque&) = default;
};
