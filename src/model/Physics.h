#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/CurveRecord.h"

// One radionuclide source model with its TG-43 parameters and curves.
class Physics {
 public:
  std::string uniqueID;  // "????" when no physics is loaded
  std::string menuName;
  int64_t unitsMode = 0;  // 1 mCi, 2 U
  int64_t type = 0;       // only stored
  int64_t geometry = 0;
  double halfLife = 0.0;  // days
  double RBE = 0.0;       // only stored
  double length = 0.0;    // active length, mm
  double doseRateConstant = 0.0;
  double G190 = 0.0;  // computed G(1,90)
  double tissueFactor = 0.0;
  double activity2Sk = 0.0;  // U per mCi
  CurveRecord gr_line;
  CurveRecord gr_point;
  std::vector<CurveRecord> anisotropy;  // ascending radius
  int64_t numAnisoCurves = 0;
  double G190_0 = 0.0;  // G(1,90) as the physics file gives it
  bool useLineSrce = false;

  void Init();
  void Dispose();

  // Anisotropy curves that may be used: never more than the list holds.
  int64_t HeldAnisoCurves() const;

  friend bool operator==(const Physics&, const Physics&) = default;
};
