/*
 * Builds and runs the single 3D window. A function-local QPointer holds it, and because the window
 * deletes itself on close, the pointer then reads null. After that, Instance builds a fresh window
 * while Existing reports none. The constructor makes only the central widget and its anchor layout
 * at the design size. CreateControls0 places the surface and wires its open, render, resize and
 * mouse callbacks to shared view3d helpers, and CreateControls then applies the anchors.
 */
#include "view3d/Brachy3DWndw.h"

#include <QMenuBar>
#include <QPointer>

#include "app/LiveWindow.h"
#include "app/MenuBars.h"
#include "mainwindow/AnchorLayout.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/ControlTable.h"
#include "mainwindow/Placement.h"
#include "model/Errors.h"
#include "view3d/GLDrawing.h"
#include "view3d/OpenGLSurface.h"

namespace {

// Design size of the content, in which control rectangles are given; the window's size may range
// between the minimum and maximum below.
constexpr QSize kDesignSize(512, 512);
constexpr QSize kMinimumSize(256, 256);
constexpr QSize kMaximumSize(1024, 1024);

QPointer<Brachy3DWndw>& TheWindow() {
  static QPointer<Brachy3DWndw> window;
  return window;
}

}  // namespace

Brachy3DWndw& Brachy3DWndw::Instance() {
  return tesqa::gui::LiveOrNewWindow(
      TheWindow(), [] { return new Brachy3DWndw; }, false);  // hidden when created
}

Brachy3DWndw* Brachy3DWndw::Existing() {
  return TheWindow().data();
}

Brachy3DWndw::Brachy3DWndw()
    : QMainWindow(nullptr), front_(new tesqa::gui::ReturnFocusOnClose(this)) {
  setObjectName("Brachy3DWndw");
  // Deletion on close empties the QPointer in TheWindow, so the next Instance builds anew.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* content = new QWidget(this);
  content->setObjectName("Brachy3DWndwContent");
  setCentralWidget(content);
  anchors_ = new tesqa::gui::AnchorLayout(content, kDesignSize);
}

Brachy3DWndw::~Brachy3DWndw() = default;

void Brachy3DWndw::Layout() {
  setMenuBar(tesqa::gui::CreateAppMenuBar(this));
  setWindowTitle("TesQA 3D View");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  tesqa::gui::SizeContent(*this, kDesignSize, kMinimumSize, kMaximumSize);
}

void Brachy3DWndw::CreateControls() {
  CreateControls0();
  anchors_->Apply();
}

void Brachy3DWndw::CreateControls0() {
  auto* surface = new OpenGLSurface(centralWidget());
  surface->setObjectName("OpenGLSurface2");
  // Leaves a 20-pixel border on every side of the 512 by 512 design: 20 + 472 + 20 = 512.
  const QRect design(20, 20, 472, 472);
  surface->setGeometry(design);
  using namespace tesqa::gui;
  // Held at all four sides, the surface grows and shrinks with the window and keeps that border.
  anchors_->Add(surface, design, kL | kT | kR | kB, nullptr);

  // Each callback passes the surface on to this window's handler, which hands the work to the
  // view3d helpers.
  surface->onOpen = [this, surface] { OpenGLSurface2_Open(surface); };
  surface->onRender = [this, surface] { return OpenGLSurface2_Render(surface); };
  surface->onResized = [this, surface] { OpenGLSurface2_Resized(surface); };
  auto& events = ControlEvents::Instance();
  events.OnMouseDown(
      surface, [this, surface](int x, int y) { return OpenGLSurface2_MouseDown(surface, x, y); });
  events.OnMouseDrag(surface,
                     [this, surface](int x, int y) { OpenGLSurface2_MouseDrag(surface, x, y); });
}

OpenGLSurface* Brachy3DWndw::OpenGLSurface2() const {
  // Found by the object name set in CreateControls0. Before that call, or under another name, this
  // throws NilObjectError rather than returning null.
  auto* surface = centralWidget()->findChild<OpenGLSurface*>("OpenGLSurface2");
  if (!surface) throw tesqa::NilObjectError("no control OpenGLSurface2");
  return surface;
}

void Brachy3DWndw::OpenGLSurface2_Open(OpenGLSurface*) {
  setCursor(Qt::ArrowCursor);
  tesqa::view3d::DrawOnCurrentContext(
      [](tesqa::view3d::Drawing& gl) { tesqa::view3d::OpenWindowView(gl); });
  // Made only when missing, so a rotation the user set survives the surface opening again; Init,
  // by contrast, always starts a new one.
  if (!Rotation) Rotation = std::make_unique<X3Core::X3Quaternion>();
}

bool Brachy3DWndw::OpenGLSurface2_Render(OpenGLSurface* surface) {
  return tesqa::view3d::RenderSurface(surface, Rotation.get(), tesqa::view3d::kWindowWidths);
}

void Brachy3DWndw::OpenGLSurface2_Resized(OpenGLSurface* surface) {
  tesqa::view3d::ResizeSurface(surface);
}

bool Brachy3DWndw::OpenGLSurface2_MouseDown(OpenGLSurface*, int x, int y) {
  return tesqa::view3d::PressView(*this, x, y);
}

void Brachy3DWndw::OpenGLSurface2_MouseDrag(OpenGLSurface* surface, int x, int y) {
  tesqa::view3d::DragView(*this, surface, x, y);
}

void Brachy3DWndw::Event_Open() {
  Init();
}

void Brachy3DWndw::Init() {
  Rotation = std::make_unique<X3Core::X3Quaternion>();
  MousePrevX = 0;
  MousePrevY = 0;
}

void Brachy3DWndw::UpdateWindow() {
  update();
  // update queues a paint, and repaint then paints at once without waiting for the event loop.
  repaint();
}

void Brachy3DWndw::Show() {
  // Opened over the main window, wholly on its screen.
  if (!isVisible()) tesqa::gui::OpenOnScreen(*this, BrachyWndw::Existing());
  // Runs on every call, so calling on an open window brings it forward without moving it.
  front_->ShowInFront();
}
