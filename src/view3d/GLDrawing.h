#pragma once

#include <functional>

#include "view3d/Drawing.h"
#include "view3d/SeedScene.h"

class OpenGLSurface;
class QOpenGLFunctions_1_1;

namespace tesqa::view3d {

// The drawing interface on OpenGL 1.1 and GLU of the current context.
class GLDrawing : public Drawing {
 public:
  explicit GLDrawing(QOpenGLFunctions_1_1& gl) : gl_(gl) {}

  void Viewport(int x, int y, int width, int height) override;
  void MatrixMode(uint32_t mode) override;
  void LoadIdentity() override;
  void Perspective(double fovy, double aspect, double zNear, double zFar) override;
  void PushMatrix() override;
  void PopMatrix() override;
  void Translatef(float x, float y, float z) override;
  void Rotated(double angle, double x, double y, double z) override;
  void Enable(uint32_t capability) override;
  void BlendFunc(uint32_t source, uint32_t destination) override;
  void ClearColor(float r, float g, float b, float a) override;
  void Clear(uint32_t mask) override;
  void Color4d(double r, double g, double b, double a) override;
  void LineWidth(float width) override;
  void PointSize(float size) override;
  void Begin(uint32_t mode) override;
  void Vertex3d(double x, double y, double z) override;
  void End() override;

 private:
  QOpenGLFunctions_1_1& gl_;
};

// Runs `draw` on the current context. A context without OpenGL 1.1 draws
// nothing; the run says so once.
void DrawOnCurrentContext(const std::function<void(Drawing&)>& draw);

// The surface draws its frame now (a hidden one when it is shown again).
void RenderNow(OpenGLSurface* surface);

// The surface handlers that both 3D views share.
bool RenderSurface(OpenGLSurface* surface, const X3Core::X3Quaternion* rotation,
                   const LineWidths& widths);
void ResizeSurface(OpenGLSurface* surface);

// A press over a view: the position kept; true, so the drags of the press follow.
template <class View>
bool PressView(View& view, int x, int y) {
  view.MousePrevX = x;
  view.MousePrevY = y;
  return true;
}

// A drag over a view: the turn from the last position, the frame drawn at once,
// then the position kept.
template <class View>
void DragView(View& view, OpenGLSurface* surface, int x, int y) {
  X3Core::X3_RotateWithXY(view.Rotation.get(), double(y - view.MousePrevY),
                          double(x - view.MousePrevX));
  RenderNow(surface);
  view.MousePrevX = x;
  view.MousePrevY = y;
}

}  // namespace tesqa::view3d
