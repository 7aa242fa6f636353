#include "printing/Printing.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QMarginsF>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "mainwindow/Controls.h"
#include "model/Feedback.h"

// --- Capture ---------------------------------------------------------------------------

namespace {

constexpr GLenum kGlBgr = 0x80E0;

// Leaves the view's context as the capture found it, however the capture ends.
class CurrentFor {
 public:
  explicit CurrentFor(QOpenGLWidget* view) : view_(view) { view_->makeCurrent(); }
  ~CurrentFor() { view_->doneCurrent(); }
  CurrentFor(const CurrentFor&) = delete;
  CurrentFor& operator=(const CurrentFor&) = delete;

 private:
  QOpenGLWidget* view_;
};

QImage ReadBack(QOpenGLWidget* view, int width, int height) {
  const CurrentFor current(view);
  QOpenGLContext* context = view->context();
  if (!context || QOpenGLContext::currentContext() != context) {
    throw std::runtime_error("the surface has no drawing context");
  }
  // The view's own pixels: on a high-density screen more than its size in
  // window units.
  const qreal ratio = view->devicePixelRatioF();
  const int w = qRound(width * ratio);
  const int h = qRound(height * ratio);
  if (w <= 0 || h <= 0) return QImage();

  // Rows of three-byte pixels, each padded to a multiple of 4 bytes, bottom
  // row first.
  const size_t padding = static_cast<size_t>(w % 4);
  const size_t stride = 3 * static_cast<size_t>(w) + padding;
  std::vector<unsigned char> buffer(stride * static_cast<size_t>(h));

  QOpenGLFunctions* gl = context->functions();
  // Errors that earlier drawing left behind are not this read's.
  for (int i = 0; i < 16 && gl->glGetError() != GL_NO_ERROR; ++i) continue;
  GLint alignment = 4;
  gl->glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->glReadPixels(0, 0, w, h, kGlBgr, GL_UNSIGNED_BYTE, buffer.data());
  const GLenum error = gl->glGetError();
  gl->glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  if (error != GL_NO_ERROR) throw std::runtime_error("the surface's pixels could not be read");

  QImage picture(w, h, QImage::Format_RGB32);
  if (picture.isNull()) throw std::bad_alloc();
  size_t offset = 0;
  for (int y = h - 1; y >= 0; --y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < w; ++x, offset += 3) {
      row[x] = qRgb(buffer[offset + 2], buffer[offset + 1], buffer[offset]);
    }
    offset += padding;
  }
  picture.setDevicePixelRatio(ratio);
  return picture;
}

}  // namespace

QImage Module1::GetPictureFromSurface(OpenGLSurface* surface) {
  try {
    if (!surface) throw std::invalid_argument("no surface");
    if (!surface->HasContext()) return surface->Picture();
    return ReadBack(surface->View(), surface->width(), surface->height());
  } catch (...) {
    tesqa::CurrentFeedback().SystemLog("Error: Module1.GetPictureFromSurface");
    return QImage();
  }
}

// --- Dialogs ---------------------------------------------------------------------------

namespace {

bool RealPageSetupDialog(QPrinter& printer, QWidget* parent) {
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

QPaintDevice* RealPrintDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted ? &printer : nullptr;
}

tesqa::gui::PageSetupDialog gPageSetupDialog = RealPageSetupDialog;
tesqa::gui::PrintDialog gPrintDialog = RealPrintDialog;

}  // namespace

namespace tesqa::gui {

PageSetupDialog SetPageSetupDialog(PageSetupDialog dialog) {
  return std::exchange(gPageSetupDialog,
                       dialog ? std::move(dialog) : PageSetupDialog(RealPageSetupDialog));
}

PrintDialog SetPrintDialog(PrintDialog dialog) {
  return std::exchange(gPrintDialog, dialog ? std::move(dialog) : PrintDialog(RealPrintDialog));
}

bool ShowPageSetupDialog(QPrinter& printer, QWidget* parent) {
  return gPageSetupDialog(printer, parent);
}

QPaintDevice* ShowPrintDialog(QPrinter& printer, QWidget* parent) {
  return gPrintDialog(printer, parent);
}

// --- Settings --------------------------------------------------------------------------

PrintSettings PrintSettingsOf(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
  const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  PrintSettings s;
  s.landscape = layout.orientation() == QPageLayout::Landscape;
  s.paper = layout.pageSize().key().toStdString();
  s.paperWidth = paper.width();
  s.paperHeight = paper.height();
  s.marginLeft = margins.left();
  s.marginTop = margins.top();
  s.marginRight = margins.right();
  s.marginBottom = margins.bottom();
  s.printer = printer.printerName().toStdString();
  return s;
}

std::string PrintSettingsText(const QPrinter& printer) {
  return FormatPrintSettings(PrintSettingsOf(printer));
}

bool ApplyPrintSettingsText(QPrinter& printer, const std::string& text) {
  const std::optional<PrintSettings> s = ParsePrintSettings(text);
  if (!s) return false;
  const QString name = QString::fromStdString(s->printer);
  if (!name.isEmpty() && name != printer.printerName() &&
      !QPrinterInfo::printerInfo(name).isNull()) {
    printer.setPrinterName(name);
  }
  const QPageSize paper(QSizeF(s->paperWidth, s->paperHeight), QPageSize::Millimeter,
                        QString::fromStdString(s->paper), QPageSize::FuzzyMatch);
  printer.setPageLayout(
      QPageLayout(paper, s->landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(s->marginLeft, s->marginTop, s->marginRight, s->marginBottom),
                  QPageLayout::Millimeter));
  return true;
}

QRectF FitToPage(const QSizeF& picture, const QSizeF& page) {
  if (picture.isEmpty() || page.isEmpty()) return QRectF();
  const double scale = std::min(page.width() / picture.width(), page.height() / picture.height());
  return QRectF(0.0, 0.0, scale * picture.width(), scale * picture.height());
}

}  // namespace tesqa::gui
