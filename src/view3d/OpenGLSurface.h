#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <QSurfaceFormat>
#include <QWidget>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// An OpenGL view. It draws offscreen, in an OpenGL context of its own, into an
// image of its size in device pixels, and paints that image like any control:
// its window stays a raster window, so the rest of the window repaints without
// OpenGL. The context is made at the first frame; where none can be made the
// surface shows a plain placeholder and the run says so once in the log.
class OpenGLSurface : public QWidget {
  Q_OBJECT
 public:
  explicit OpenGLSurface(QWidget* parent = nullptr);
  ~OpenGLSurface() override;

  std::function<void()> onOpen;    // once, when the context is made, with it current
  std::function<bool()> onRender;  // false: show the frame just drawn
  std::function<void()> onResized;

  // What the context and its image are made with; set before the first frame.
  QSurfaceFormat Format() const { return format_; }
  void SetFormat(const QSurfaceFormat& format) { format_ = format; }

  // Whether the surface draws with OpenGL; its context is made at its first frame.
  bool HasContext() const { return context_ != nullptr; }
  // Makes the view's context current, drawing into its image; false while it
  // has no working one.
  bool MakeCurrent();
  // Draws a frame into the image now and asks for it to be painted. A hidden
  // surface draws when it is next painted.
  void Render();
  // Asks for the surface to be painted: with a new frame, unless one was drawn
  // since it was last painted.
  void Refresh();
  // The surface's size in device pixels: the size of its frames.
  QSize DevicePixels() const;
  // What the view shows of the scene as it stands: its frame (device pixels,
  // with their ratio), drawn first where none is drawn yet or a change is not yet
  // drawn; the placeholder's picture where there is no OpenGL; a null picture
  // where no frame could be drawn.
  QImage Picture();
  // Whether OpenGL contexts can be made on this platform at all.
  static bool OpenGLAvailable();
  // Says once in the run that the 3D views go without OpenGL, and why.
  static void ReportNoOpenGL(const std::string& why);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool MakeContext();
  // Draws a frame into the image; false when none could be drawn.
  bool DrawFrame();
  void Fail(const std::string& why);

  QSurfaceFormat format_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> offscreen_;
  std::unique_ptr<QOpenGLFramebufferObject> target_;
  QImage frame_;
  bool failed_ = false;           // no context could be made: the placeholder for good
  bool stale_ = true;             // the next paint draws a frame first
  bool drawnSincePaint_ = false;  // a frame waits to be painted
  bool shown_ = false;            // shown once: there is a scene to capture
};
