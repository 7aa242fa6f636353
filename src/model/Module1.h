#pragma once

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "model/Geometry.h"
#include "model/Physics.h"
#include "model/PlaqueRecords.h"

// Program state for the whole run. The objects live from start to exit; readers
// and editors change their contents in place.
namespace Module1 {

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr double gPi = 3.141592653589793;
inline constexpr double gHalfPi = 1.5707963267948966;
inline constexpr double gD2R = gPi / 180.0;
inline constexpr double gR2D = 57.29577951308232;
// pi / 0.0001 in Double arithmetic: one ulp below 10000 * pi.
inline constexpr double gPiZero = gPi / 0.0001;
inline constexpr double gCloseToZero = 0.0001;
inline constexpr double gCloseToOne = 0.9999;
inline constexpr double gSecsPerHour = 3600.0;

extern Physics gPhysics;
extern Plaque gPlaque;
extern Point3D gCalcPoint;     // the check point being computed, mm
extern Point3D gTesCalcPoint;  // the planning product's check point, mm
extern std::string gCalcPointDescription;
extern double gCalcPointTesDose;  // Gy
extern pugi::xml_document gQA_XMLDocument;
extern pugi::xml_document gPhysics_XMLDocument;
extern std::string gPrintSettings;
extern std::string gFormulaString;
extern const std::string gEmptyStrg;

extern int64_t gCalcMode;      // 0 Sources, 1 Physics
extern int64_t gTG43ListMode;  // 0 g(r), 1 F(r,theta)
extern double gPassTolerance;  // percent
extern int64_t gSelectedRow;
extern int64_t gSelectedPhysicsRow;
extern int64_t gPlotColumn0;
extern int64_t gPlotColumn1;
extern int64_t gPlotRow;

extern Color gVeryDarkGrayC;
extern Color gDarkGrayC;
extern Color gMediumGrayC;
extern Color gLightGrayC;
extern Color gPaleGrayC;
extern Color gRedC;
extern Color gGreenC;
extern Color gPalePinkC;
extern Color gDarkPinkC;
extern Color gPaleGreenC;
extern Color gDarkGreenC;
extern Color gPaleYellowC;
extern Color gDarkYellowC;
extern Color gTanC;
extern Color gNormalHeaderC;
extern Color gHilitedHeaderLightC;
extern Color gHilitedHeaderDarkC;

// Gives every global its starting value. The printer setup is the GUI's.
void InitGlobals();

}  // namespace Module1
