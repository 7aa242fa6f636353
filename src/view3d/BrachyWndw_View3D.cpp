#include "mainwindow/BrachyWndw.h"

#include "view3d/Brachy3DWndw.h"
#include "view3d/GLDrawing.h"

// Methods of the main window for its small 3D view and the 3D window.

void BrachyWndw::OpenGLSurface1_Open(OpenGLSurface* surface) {
  setCursor(Qt::ArrowCursor);
  const QSize pixels = surface->DevicePixels();
  tesqa::view3d::DrawOnCurrentContext([&](tesqa::view3d::Drawing& gl) {
    tesqa::view3d::OpenMainView(gl, pixels.width(), pixels.height());
  });
  if (!Rotation) Rotation = std::make_unique<X3Core::X3Quaternion>();
}

bool BrachyWndw::OpenGLSurface1_Render(OpenGLSurface* surface) {
  return tesqa::view3d::RenderSurface(surface, Rotation.get(), tesqa::view3d::kMainViewWidths);
}

void BrachyWndw::OpenGLSurface1_Resized(OpenGLSurface* surface) {
  tesqa::view3d::ResizeSurface(surface);
}

bool BrachyWndw::OpenGLSurface1_MouseDown(OpenGLSurface*, int x, int y) {
  return tesqa::view3d::PressView(*this, x, y);
}

void BrachyWndw::OpenGLSurface1_MouseDrag(OpenGLSurface* surface, int x, int y) {
  tesqa::view3d::DragView(*this, surface, x, y);
}

void BrachyWndw::Show3DBtn_Action(QPushButton*) {
  Brachy3DWndw::Instance().Show();
}

void BrachyWndw::Update3DViews() {
  // One frame for each shown view, painted with the next repaint. No repaint of
  // the whole window here: the controls a change touched repaint themselves.
  OpenGLSurface1()->Render();
  // Asking never makes a 3D window; a hidden one draws when it is shown.
  if (Brachy3DWndw* window = Brachy3DWndw::Existing()) window->OpenGLSurface2()->Render();
}
