/*
 * Draws a widget's OpenGL content offscreen and paints the result as an ordinary image. On first
 * use, MakeContext builds a context and an offscreen surface, then checks for OpenGL 1.1 and
 * framebuffer objects. DrawFrame then makes a framebuffer of the widget's device-pixel size, runs
 * onOpen, onResized and onRender in that order, and reads the pixels into frame_ unless onRender
 * returns true. paintEvent draws frame_, redrawing first when stale_ is set or the size changed,
 * and otherwise shows a blank placeholder. Fail tears everything down, sets failed_ for good and
 * logs once through ReportNoOpenGL.
 */
#include "view3d/OpenGLSurface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QShowEvent>

#include "mainwindow/DarkMode.h"
#include "mainwindow/Guard.h"
#include "model/Feedback.h"

namespace {

constexpr GLenum kRgb8 = 0x8051;  // 24-bit colour, as the captures expect
constexpr GLenum kBgra = 0x80E1;

// Platforms that offer no OpenGL are ruled out by name before any context is tried, both in
// OpenGLAvailable and in MakeContext.
bool PlatformWithoutOpenGL() {
  const QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

// The frame in the bound framebuffer, upright; null when it cannot be read.
QImage ReadFrame(QOpenGLFunctions& gl, QSize size) {
  // Four bytes a pixel in the order of the image's words, so rows need no padding.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  QImage frame(size, QImage::Format_RGB32);
  // Each Format_RGB32 pixel is one 32-bit word, so on little-endian hosts its bytes lie in memory
  // in the order kBgra asks the read for.
  const GLenum order = kBgra;
#else
  // Big-endian hosts use a byte-ordered image format, so GL_RGBA bytes land where the image
  // expects them.
  QImage frame(size, QImage::Format_RGBX8888);
  const GLenum order = GL_RGBA;
#endif
  // An image that cannot be allocated is null, and so is the result; nothing is read.
  if (frame.isNull()) return {};
  // Errors that the drawing left behind are not this read's.
  for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) continue;
  // A row is width times 4 bytes, e.g. 101 pixels give 404, which is always a multiple of this
  // alignment and matches QImage's own row stride.
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(0, 0, size.width(), size.height(), order, GL_UNSIGNED_BYTE, frame.bits());
  // Earlier errors were drained, so any error now belongs to this read; the caller then keeps a
  // null frame.
  if (gl.glGetError() != GL_NO_ERROR) return {};
  frame.mirror();  // OpenGL counts rows from the bottom
  return frame;
}

}  // namespace

// Asks for a 2.1 compatibility context with 8-bit channels, 24-bit depth and double buffering;
// SetFormat may replace this until MakeContext reads format_ at the first frame.
OpenGLSurface::OpenGLSurface(QWidget* parent) : QWidget(parent) {
  format_.setVersion(2, 1);
  format_.setProfile(QSurfaceFormat::CompatibilityProfile);
  format_.setRedBufferSize(8);
  format_.setGreenBufferSize(8);
  format_.setBlueBufferSize(8);
  format_.setDepthBufferSize(24);
  format_.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole area with the frame or the placeholder, so Qt need not erase the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

OpenGLSurface::~OpenGLSurface() {
  // The framebuffer goes with its context current.
  if (context_ && context_->makeCurrent(offscreen_.get())) {
    target_.reset();
    context_->doneCurrent();
  }
}

// Probed once per process with a throwaway context and offscreen surface; the function-local
// static caches the answer for every later call.
bool OpenGLSurface::OpenGLAvailable() {
  static const bool available = [] {
    if (PlatformWithoutOpenGL()) return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    return surface.isValid() && context.makeCurrent(&surface);
  }();
  return available;
}

// Only the first call in the run logs; later reasons, from any surface, are dropped.
void OpenGLSurface::ReportNoOpenGL(const std::string& why) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  tesqa::CurrentFeedback().SystemLog("OpenGL error: " + why +
                                     "; the 3D views show a blank placeholder");
}

// Releases in dependency order: the framebuffer while the context may still be current, then the
// context's currency, the surface and the context. failed_ then stops MakeContext from trying
// again.
void OpenGLSurface::Fail(const std::string& why) {
  target_.reset();
  if (context_) context_->doneCurrent();
  offscreen_.reset();
  context_.reset();
  failed_ = true;
  ReportNoOpenGL(why);
}

// On later frames this only makes the existing context current; on the first it builds everything
// and leaves the context current on success.
bool OpenGLSurface::MakeContext() {
  if (context_) return context_->makeCurrent(offscreen_.get());
  // Where one surface could make no context, the next would fail alike.
  static bool noContexts = false;
  // failed_ is set here too, so that paintEvent and Picture treat this surface as a placeholder
  // only.
  if (failed_ || noContexts) {
    failed_ = true;
    return false;
  }
  if (PlatformWithoutOpenGL()) {
    Fail("the platform \"" + QGuiApplication::platformName().toStdString() + "\" has no OpenGL");
    return false;
  }
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(format_);
  if (!context_->create()) {
    // Only a failed create marks every later surface as failing; failures in the later checks stay
    // with this surface.
    noContexts = true;
    Fail("no OpenGL context could be made");
    return false;
  }
  // The offscreen surface takes the widget's screen and the format the context actually got, which
  // may differ from format_.
  offscreen_ = std::make_unique<QOffscreenSurface>(screen());
  offscreen_->setFormat(context_->format());
  offscreen_->create();
  if (!offscreen_->isValid() || !context_->makeCurrent(offscreen_.get())) {
    Fail("no OpenGL context could be made current");
    return false;
  }
  if (!QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context_.get()) ||
      !QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
    Fail("the OpenGL context has no OpenGL 1.1 or no framebuffer objects");
    return false;
  }
  return true;
}

// Restores both the context and the framebuffer binding, then checks that this context really is
// the current one.
bool OpenGLSurface::MakeCurrent() {
  if (!context_ || !target_ || !context_->makeCurrent(offscreen_.get())) return false;
  return target_->bind() && QOpenGLContext::currentContext() == context_.get();
}

// Example: a 200 x 150 widget at ratio 2 needs a 400 x 300 framebuffer; after a resize to 210 x
// 150, target_ is replaced and onResized runs again.
bool OpenGLSurface::DrawFrame() {
  const QSize pixels = DevicePixels();
  if (pixels.isEmpty() || !MakeContext()) return false;
  // opening is true only while no framebuffer exists yet, so onOpen runs once for each context.
  const bool opening = !target_;
  const bool resized = !target_ || target_->size() != pixels;
  if (resized) {
    // The old framebuffer is released first, while its context is current.
    target_.reset();
    QOpenGLFramebufferObjectFormat format;
    format.setInternalTextureFormat(kRgb8);
    format.setAttachment(format_.depthBufferSize() > 0 ? QOpenGLFramebufferObject::Depth
                                                       : QOpenGLFramebufferObject::NoAttachment);
    target_ = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    if (!target_->isValid()) {
      Fail("no OpenGL framebuffer of " + std::to_string(pixels.width()) + " x " +
           std::to_string(pixels.height()) + " pixels could be made");
      return false;
    }
  }
  target_->bind();
  // The order matters: onOpen sets state once, onResized adjusts to the new size, and then
  // onRender draws.
  if (opening && onOpen) tesqa::gui::Guarded([&] { onOpen(); });
  if (resized && onResized) tesqa::gui::Guarded([&] { onResized(); });
  // With no onRender, keep is false and the framebuffer is still read; when onRender returns true,
  // frame_ keeps the previous image.
  const bool keep = onRender && tesqa::gui::Guarded([&] { return onRender(); });
  if (!keep && MakeCurrent()) {  // a handler may have made another context current
    frame_ = ReadFrame(*context_->functions(), pixels);
    frame_.setDevicePixelRatio(devicePixelRatioF());
  }
  // stale_ is cleared even after a failed read, so a null frame does not start a redraw on every
  // paint.
  stale_ = false;
  return true;
}

// A hidden surface only marks itself stale, and paintEvent draws once it is shown.
void OpenGLSurface::Render() {
  if (!isVisible()) {
    stale_ = true;
    return;
  }
  // drawnSincePaint_ tells Refresh that a fresh frame is already waiting for this paint.
  if (DrawFrame()) drawnSincePaint_ = true;
  update();
}

// With no frame waiting, the next paint redraws; with one waiting, it only repaints it, so one
// paint never causes two draws.
void OpenGLSurface::Refresh() {
  if (!drawnSincePaint_) stale_ = true;
  update();
}

// Example: 300 x 200 at ratio 1.5 gives 450 x 300; 301 x 200 gives 451.5, which qRound rounds up
// to 452.
QSize OpenGLSurface::DevicePixels() const {
  const qreal ratio = devicePixelRatioF();
  return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QImage OpenGLSurface::Picture() {
  // A print may come before the first paint, or before a change's paint.
  if (shown_ && !failed_ && (stale_ || frame_.isNull() || frame_.size() != DevicePixels())) {
    DrawFrame();
  }
  if (!frame_.isNull()) return frame_;
  // When failed_ is set, grab() renders paintEvent's placeholder.
  if (failed_) return grab().toImage();
  return {};
}

void OpenGLSurface::paintEvent(QPaintEvent*) {
  // The size test also catches a size change that did not set stale_.
  if (stale_ || (!frame_.isNull() && frame_.size() != DevicePixels())) DrawFrame();
  // Whatever was drawn is now being painted, so the next Refresh asks for a new frame.
  drawnSincePaint_ = false;
  QPainter p(this);
  if (!failed_ && !frame_.isNull()) {
    // frame_ carries the device pixel ratio, so it covers the widget at its logical size.
    p.drawImage(QPointF(0, 0), frame_);
    return;
  }
  // No frame here: a plain placeholder in the scheme's colours.
  const bool dark = tesqa::gui::IsDarkMode();
  p.fillRect(rect(), dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
  p.setPen(dark ? QColor(128, 128, 128) : QColor(160, 160, 160));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void OpenGLSurface::resizeEvent(QResizeEvent*) {
  stale_ = true;  // the image follows the surface's size
}

// shown_ stays true after hiding; Picture uses it to skip surfaces that were never shown.
void OpenGLSurface::showEvent(QShowEvent* event) {
  shown_ = true;
  QWidget::showEvent(event);
}

void OpenGLSurface::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    Refresh();  // the scene has a light and a dark scheme
  }
  QWidget::changeEvent(event);
}
