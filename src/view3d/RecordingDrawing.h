#pragma once

#include <string>
#include <vector>

#include "view3d/Drawing.h"

namespace tesqa::view3d {

// One call as it reached the drawing interface; single-precision arguments are
// kept as the float values they were.
struct DrawingCall {
  std::string name;
  std::vector<double> args;
};

// A drawing that only notes its calls, in order.
class RecordingDrawing : public Drawing {
 public:
  std::vector<DrawingCall> calls;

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
  void Note(const char* name, std::vector<double> args = {});
};

}  // namespace tesqa::view3d
