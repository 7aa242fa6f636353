/*
 * Draws through real OpenGL. GLDrawing implements each Drawing call with the matching OpenGL 1.1
 * function from Qt's function table, and Perspective with GLU. DrawOnCurrentContext fetches that
 * table from the context current on this thread and hands a GLDrawing to the drawing code.
 * RenderSurface and ResizeSurface first make the surface's context current, then draw the scene or
 * set the view at the surface's size in device pixels.
 */
#include "view3d/GLDrawing.h"

#include <GL/glu.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>

#include "mainwindow/DarkMode.h"
#include "model/Module1.h"
#include "view3d/OpenGLSurface.h"

namespace tesqa::view3d {

void GLDrawing::Viewport(int x, int y, int width, int height) {
  gl_.glViewport(x, y, width, height);
}
void GLDrawing::MatrixMode(uint32_t mode) {
  gl_.glMatrixMode(mode);
}
void GLDrawing::LoadIdentity() {
  gl_.glLoadIdentity();
}
void GLDrawing::Perspective(double fovy, double aspect, double zNear, double zFar) {
  // GLU is called directly, not through the function table, so it acts on whatever context is
  // current.
  gluPerspective(fovy, aspect, zNear, zFar);
}
void GLDrawing::PushMatrix() {
  gl_.glPushMatrix();
}
void GLDrawing::PopMatrix() {
  gl_.glPopMatrix();
}
void GLDrawing::Translatef(float x, float y, float z) {
  gl_.glTranslatef(x, y, z);
}
void GLDrawing::Rotated(double angle, double x, double y, double z) {
  gl_.glRotated(angle, x, y, z);
}
void GLDrawing::Enable(uint32_t capability) {
  gl_.glEnable(capability);
}
void GLDrawing::BlendFunc(uint32_t source, uint32_t destination) {
  gl_.glBlendFunc(source, destination);
}
void GLDrawing::ClearColor(float r, float g, float b, float a) {
  gl_.glClearColor(r, g, b, a);
}
void GLDrawing::Clear(uint32_t mask) {
  gl_.glClear(mask);
}
void GLDrawing::Color4d(double r, double g, double b, double a) {
  gl_.glColor4d(r, g, b, a);
}
void GLDrawing::LineWidth(float width) {
  gl_.glLineWidth(width);
}
void GLDrawing::PointSize(float size) {
  gl_.glPointSize(size);
}
void GLDrawing::Begin(uint32_t mode) {
  gl_.glBegin(mode);
}
void GLDrawing::Vertex3d(double x, double y, double z) {
  gl_.glVertex3d(x, y, z);
}
void GLDrawing::End() {
  gl_.glEnd();
}

void DrawOnCurrentContext(const std::function<void(Drawing&)>& draw) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  auto* functions =
      context ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context) : nullptr;
  // Without a current context, or with one lacking OpenGL 1.1, the failure is reported and nothing
  // is drawn.
  if (!functions) {
    OpenGLSurface::ReportNoOpenGL("no OpenGL 1.1 context");
    return;
  }
  GLDrawing gl(*functions);
  draw(gl);
}

void RenderNow(OpenGLSurface* surface) {
  surface->Render();
}

bool RenderSurface(OpenGLSurface* surface, const X3Core::X3Quaternion* rotation,
                   const LineWidths& widths) {
  // Without a current context there is nothing to draw into.
  if (!surface->MakeCurrent()) return false;
  const QSize pixels = surface->DevicePixels();
  // Sizes are in device pixels, so on a high-density screen the scene fills every pixel.
  const SceneView view{pixels.width(), pixels.height(), rotation, widths, gui::IsDarkMode()};
  // The scene is read from the program's globals on each render, so a frame shows their state at
  // that moment.
  const SceneModel model{Module1::gPlaque, Module1::gCalcPoint, Module1::gSelectedRow};
  DrawOnCurrentContext([&](Drawing& gl) { DrawScene(gl, view, model); });
  // Gives false whether or not it drew.
  return false;
}

void ResizeSurface(OpenGLSurface* surface) {
  if (!surface->MakeCurrent()) return;
  const QSize pixels = surface->DevicePixels();
  DrawOnCurrentContext([&](Drawing& gl) { ResizeView(gl, pixels.width(), pixels.height()); });
}

}  // namespace tesqa::view3d
