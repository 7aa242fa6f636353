#pragma once

#include <cstdint>
#include <memory>

#include <QMainWindow>

#include "view3d/X3Core.h"

class OpenGLSurface;

namespace tesqa::gui {
class AnchorLayout;
class ReturnFocusOnClose;
}  // namespace tesqa::gui

// The 3D window: the plaque scene, large, on one surface that follows the
// window's size, turned by dragging over it. At most one exists; it is created
// hidden and deleted when closed.
class Brachy3DWndw : public QMainWindow {
  Q_OBJECT

 public:
  // The live 3D window, or a new one, built and opened but not shown.
  static Brachy3DWndw& Instance();
  // The 3D window if one exists; never creates one.
  static Brachy3DWndw* Existing();

  ~Brachy3DWndw() override;

  int64_t MousePrevX = 0;
  int64_t MousePrevY = 0;
  std::unique_ptr<X3Core::X3Quaternion> Rotation;  // none until Init or the surface opens

  // --- Construction --------------------------------------------------------------
  void Layout();
  void CreateControls();
  void CreateControls0();

  OpenGLSurface* OpenGLSurface2() const;

  void OpenGLSurface2_Open(OpenGLSurface* surface);
  bool OpenGLSurface2_Render(OpenGLSurface* surface);
  void OpenGLSurface2_Resized(OpenGLSurface* surface);
  bool OpenGLSurface2_MouseDown(OpenGLSurface* surface, int x, int y);
  void OpenGLSurface2_MouseDrag(OpenGLSurface* surface, int x, int y);

  void Event_Open();
  void Init();
  // Repaints the whole window at once.
  void UpdateWindow();

  // Shows the window and brings it to the front; once it closes, the window the
  // user came from is active again.
  void Show();

 private:
  Brachy3DWndw();
  tesqa::gui::AnchorLayout* anchors_;
  tesqa::gui::ReturnFocusOnClose* front_;
};
