#include "mainwindow/BrachyWndw.h"

// Methods of the main window for the 3D view of the main window.
// Empty until their subsystem fills them in.

void BrachyWndw::OpenGLSurface1_Open(OpenGLSurface*) {}
bool BrachyWndw::OpenGLSurface1_Render(OpenGLSurface*) {
  return false;
}
void BrachyWndw::OpenGLSurface1_Resized(OpenGLSurface*) {}
bool BrachyWndw::OpenGLSurface1_MouseDown(OpenGLSurface*, int, int) {
  return false;
}
void BrachyWndw::OpenGLSurface1_MouseDrag(OpenGLSurface*, int, int) {}
void BrachyWndw::Show3DBtn_Action(QPushButton*) {}
void BrachyWndw::Update3DViews() {}
