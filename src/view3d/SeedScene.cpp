/*
 * Draws the plaque scene through the Drawing interface, so the same sequence of calls can go to
 * OpenGL or to a recorder. DrawScene sets the viewport and projection from the surface size, moves
 * the camera back and applies the view rotation. It then clears to the scheme's background and
 * draws each held slot, the lines to the check point, the axes and the check point. OpenMainView,
 * OpenWindowView and ResizeView set up state when a surface opens or changes size.
 */
#include "view3d/SeedScene.h"

#include <algorithm>
#include <cmath>

#include "model/Module1.h"
#include "view3d/Drawing.h"

namespace tesqa::view3d {

namespace {

struct Rgba {
  double r, g, b, a;
};

// Channels of 0 to 255 map to 0 to 1; e.g. 153 gives 0.6.
Rgba Of(const Module1::Color& c, double alpha) {
  return {c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha};
}

void SetColor(Drawing& gl, const Rgba& c) {
  gl.Color4d(c.r, c.g, c.b, c.a);
}

void Line(Drawing& gl, double x0, double y0, double z0, double x1, double y1, double z1) {
  gl.Begin(kLines);
  gl.Vertex3d(x0, y0, z0);
  gl.Vertex3d(x1, y1, z1);
  gl.End();
}

// Model coordinates are multiplied by scale to become scene units.
void Line(Drawing& gl, const Point3D& a, const Point3D& b, double scale) {
  Line(gl, a.x * scale, a.y * scale, a.z * scale, b.x * scale, b.y * scale, b.z * scale);
}

constexpr Rgba kSelectedLoaded{1.0, 0.0, 0.0, 1.0};
constexpr Rgba kSelectedEmpty{1.0, 0.0, 0.0, 0.5};
constexpr Rgba kSelectedToPoint{1.0, 0.0, 0.0, 0.75};
constexpr Rgba kOtherToPoint{0.5, 0.5, 0.5, 0.25};
constexpr Rgba kXAxis{0.0, 1.0, 0.0, 1.0};
constexpr Rgba kYAxis{0.0, 1.0, 1.0, 1.0};
constexpr Rgba kZAxis{1.0, 0.0, 1.0, 1.0};
constexpr Rgba kCheckPoint{1.0, 0.0, 0.0, 1.0};

}  // namespace

// Example: size 30 and scale 10 give max(50, 75) * 10 = 750; size 10 stays at 50 * 10 = 500.
double FarPlane(double size, double scale) {
  return std::max(50.0, 2.5 * size) * scale;
}

bool DrawScene(Drawing& gl, const SceneView& view, const SceneModel& model) {
  const int w = view.width;
  const int h = view.height;
  gl.Viewport(0, 0, w, h);

  // size is the plaque's range plus a margin, and scale fits it to the shorter side: w 400, h 300
  // and range 26 give size 30 and scale 10.
  const double size = model.plaque.range + 4.0;
  const double scale = w <= h ? std::abs(w / size) : std::abs(h / size);

  gl.MatrixMode(kProjection);
  gl.LoadIdentity();
  // With those numbers the camera sits 1.5 * 10 * 30 = 450 units back, between the near plane and
  // FarPlane's 750.
  gl.Perspective(45.0, double(w) / double(h), 1.0, FarPlane(size, scale));

  gl.MatrixMode(kModelView);
  gl.LoadIdentity();
  // Pushed so that PopMatrix undoes the translation and rotation at the end, leaving the
  // model-view at identity for the next frame.
  gl.PushMatrix();
  gl.Translatef(0.0f, 0.0f, float(-(1.5 * scale * size)));
  // The rotation follows the translation, so the scene turns about its own origin rather than
  // about the eye.
  X3Core::X3_SetRotation(view.rotation, gl);

  const Module1::Color background =
      view.dark ? Module1::Color{0, 0, 0} : Module1::Color{255, 255, 255};
  const Module1::Color foreground =
      view.dark ? Module1::Color{255, 255, 255} : Module1::Color{0, 0, 0};
  const Module1::Color accent = view.dark ? Module1::gTanC : Module1::Color{153, 102, 51};
  gl.ClearColor(float(background.r / 255.0), float(background.g / 255.0),
                float(background.b / 255.0), 1.0f);
  gl.Clear(kColorAndDepthBufferBits);

  const Point3D cp{model.checkPoint.x * scale, model.checkPoint.y * scale,
                   model.checkPoint.z * scale};
  // The axis half-length is (range + 2) * scale / 2, e.g. (26 + 2) * 10 / 2 = 140; e is a 20-unit
  // stub on the negative x side.
  const double L = (model.plaque.range + 2.0) * (scale * 0.5);
  const double e = 2.0 * scale;

  const int64_t count = model.plaque.HeldSlots();
  // Only the first HeldSlots() slots are drawn; a selectedRow outside that range selects none of
  // them.
  for (int64_t i = 0; i < count; ++i) {
    const Seed& s = model.plaque.slots[static_cast<size_t>(i)];
    const bool empty = s.IsEmpty();
    const bool selected = i == model.selectedRow;
    // Selection takes precedence over emptiness; an unselected empty slot gets the accent colour
    // at half alpha.
    if (selected) {
      SetColor(gl, empty ? kSelectedEmpty : kSelectedLoaded);
      gl.LineWidth(view.widths.selected);
    } else if (!empty) {
      SetColor(gl, Of(foreground, 1.0));
      gl.LineWidth(view.widths.loaded);
    } else {
      SetColor(gl, Of(accent, 0.5));
      gl.LineWidth(view.widths.empty);
    }
    Line(gl, s.left, s.right, scale);

    // Colour and width are set for every slot, but the line to the check point is drawn only from
    // loaded ones.
    SetColor(gl, selected ? kSelectedToPoint : kOtherToPoint);
    gl.LineWidth(view.widths.toCheckPoint);
    if (!empty) {
      Line(gl, s.center.x * scale, s.center.y * scale, s.center.z * scale, cp.x, cp.y, cp.z);
    }
  }

  SetColor(gl, kXAxis);
  Line(gl, -e, 0.0, 0.0, L, 0.0, 0.0);
  SetColor(gl, kYAxis);
  Line(gl, 0.0, -L, 0.0, 0.0, L, 0.0);
  SetColor(gl, kZAxis);
  Line(gl, 0.0, 0.0, -L, 0.0, 0.0, L);

  SetColor(gl, kCheckPoint);
  // The point size grows with scale, e.g. 4 pixels at scale 10.
  gl.PointSize(float(0.4 * scale));
  gl.Begin(kPoints);
  gl.Vertex3d(cp.x, cp.y, cp.z);
  gl.End();

  gl.PopMatrix();
  // Always false, so the surface reads this frame into its image.
  return false;
}

void OpenMainView(Drawing& gl, int width, int height) {
  gl.Viewport(0, 0, width, height);
  gl.MatrixMode(kProjection);
  gl.LoadIdentity();
  gl.MatrixMode(kModelView);
  gl.LoadIdentity();
  OpenWindowView(gl);
}

void OpenWindowView(Drawing& gl) {
  gl.Enable(kBlend);
  gl.BlendFunc(kSrcAlpha, kOneMinusSrcAlpha);
}

void ResizeView(Drawing& gl, int width, int height) {
  gl.Viewport(0, 0, width, height);
  gl.MatrixMode(kProjection);
  gl.LoadIdentity();
  // A fixed far plane of 600; DrawScene replaces this projection on every frame.
  gl.Perspective(45.0, double(width) / double(height), 1.0, 600.0);
  gl.MatrixMode(kModelView);
  gl.LoadIdentity();
}

}  // namespace tesqa::view3d
