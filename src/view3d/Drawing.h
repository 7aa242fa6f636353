#pragma once

#include <cstdint>

// The OpenGL 1.1 and GLU calls that the 3D views make, behind one small
// interface: the views draw through OpenGL, the tests record what was drawn.
namespace tesqa::view3d {

// OpenGL's own values, so a recording reads like the GL calls.
inline constexpr uint32_t kPoints = 0x0000;
inline constexpr uint32_t kLines = 0x0001;
inline constexpr uint32_t kModelView = 0x1700;
inline constexpr uint32_t kProjection = 0x1701;
inline constexpr uint32_t kBlend = 0x0BE2;
inline constexpr uint32_t kSrcAlpha = 0x0302;
inline constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
inline constexpr uint32_t kColorAndDepthBufferBits = 0x4100;

class Drawing {
 public:
  virtual ~Drawing() = default;
  virtual void Viewport(int x, int y, int width, int height) = 0;
  virtual void MatrixMode(uint32_t mode) = 0;
  virtual void LoadIdentity() = 0;
  virtual void Perspective(double fovy, double aspect, double zNear, double zFar) = 0;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void Translatef(float x, float y, float z) = 0;
  virtual void Rotated(double angle, double x, double y, double z) = 0;
  virtual void Enable(uint32_t capability) = 0;
  virtual void BlendFunc(uint32_t source, uint32_t destination) = 0;
  virtual void ClearColor(float r, float g, float b, float a) = 0;
  virtual void Clear(uint32_t mask) = 0;
  virtual void Color4d(double r, double g, double b, double a) = 0;
  virtual void LineWidth(float width) = 0;
  virtual void PointSize(float size) = 0;
  virtual void Begin(uint32_t mode) = 0;
  virtual void Vertex3d(double x, double y, double z) = 0;
  virtual void End() = 0;
};

}  // namespace tesqa::view3d
