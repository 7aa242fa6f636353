#pragma once

#include <cstdint>

#include "model/Geometry.h"
#include "model/PlaqueRecords.h"
#include "view3d/X3Core.h"

// The plaque scene of the 3D views: each seed slot as a line between the
// source's ends, a line from each loaded source's centre to the check point,
// the three axes through the plan's origin and the check point on top.
namespace tesqa::view3d {

// Line widths in pixels: what tells the two views apart.
struct LineWidths {
  float selected;
  float loaded;
  float empty;
  float toCheckPoint;
};
inline constexpr LineWidths kMainViewWidths{2.0f, 1.5f, 1.0f, 1.0f};
inline constexpr LineWidths kWindowWidths{3.0f, 2.0f, 1.0f, 1.0f};

// The surface a frame is drawn for: its size in device pixels, its view
// rotation and its scheme.
struct SceneView {
  int width = 0;
  int height = 0;
  const X3Core::X3Quaternion* rotation = nullptr;
  LineWidths widths = kMainViewWidths;
  bool dark = false;
};

// What one frame needs of the case.
struct SceneModel {
  const Plaque& plaque;
  const Point3D& checkPoint;
  int64_t selectedRow;
};

// The far plane in the scene's scaled units. Beyond 50 mm the far side of a
// large plaque would be clipped away, so it grows with the plan.
double FarPlane(double size, double scale);

// One whole frame. The surface's context is current. Always false: the frame is
// to be shown. A missing rotation throws tesqa::NilObjectError.
bool DrawScene(Drawing& gl, const SceneView& view, const SceneModel& model);

// When the main view's surface opens: viewport, identity matrices, blending.
void OpenMainView(Drawing& gl, int width, int height);
// When the 3D window's surface opens: blending only.
void OpenWindowView(Drawing& gl);
// After a surface changed its size: viewport and a projection for that size.
void ResizeView(Drawing& gl, int width, int height);

}  // namespace tesqa::view3d
