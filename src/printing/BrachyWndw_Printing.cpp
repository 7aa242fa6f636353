#include <new>
#include <string>
#include <utility>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Guard.h"
#include "mainwindow/ModuleGui.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "printing/Printing.h"

// Methods of the main window for page setup and printing.

namespace {

// Runs its action when it goes out of scope, however the scope is left.
template <class F>
class OnExit {
 public:
  explicit OnExit(F f) : f_(std::move(f)) {}
  ~OnExit() { tesqa::gui::Guarded(f_); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F f_;
};

std::string CannotPrintReason(QPaintDevice& page) {
  if (auto* printer = dynamic_cast<QPrinter*>(&page)) {
    if (printer->outputFormat() == QPrinter::PdfFormat) {
      return "the PDF file \"" + printer->outputFileName().toStdString() +
             "\" could not be written";
    }
    return "the printer \"" + printer->printerName().toStdString() + "\" could not be opened";
  }
  return "the page could not be drawn";
}

// One page: the picture as large as it fits.
void PrintPicture(const QImage& picture, QPaintDevice& page) {
  QPainter painter;
  bool printed = painter.begin(&page);
  if (printed) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(tesqa::gui::FitToPage(picture.size(), QSizeF(page.width(), page.height())),
                      picture);
    printed = painter.end();
  }
  if (auto* printer = dynamic_cast<QPrinter*>(&page)) {
    printed = printed && printer->printerState() != QPrinter::Error;
  }
  if (!printed) tesqa::ShowMessage("error: " + CannotPrintReason(page));
}

}  // namespace

void BrachyWndw::Canvas1_Paint(Canvas*, QPainter& g, const QList<QRect>&) {
  const QImage capture = Module1::GetPictureFromSurface(OpenGLSurface1());
  if (!capture.isNull()) g.drawImage(QPoint(0, 0), capture);
}

void BrachyWndw::DoPrint() {
  if (!Module1::ValidatePrinterSetup()) return;

  // The canvas stands in for the 3D view, whose pixels the window's own
  // drawing cannot reach; the live view comes back however printing ends.
  Canvas1()->setVisible(true);
  Canvas1()->setEnabled(true);
  Canvas1()->update();
  OpenGLSurface1()->setVisible(false);
  const OnExit restore([this] {
    Canvas1()->setEnabled(false);
    Canvas1()->setVisible(false);
    OpenGLSurface1()->setVisible(true);
    UpdateWindow();
  });
  UpdateWindow();

  // The window at its own pixel ratio: the capture keeps every device pixel the
  // screen shows. All of the content, also where a small screen scrolls it out
  // of view.
  QWidget* content = ContentArea();
  const qreal ratio = content->devicePixelRatioF();
  QImage picture;
  try {
    picture = QImage(content->size() * ratio, QImage::Format_RGB32);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (picture.isNull()) return;
  picture.setDevicePixelRatio(ratio);
  content->render(&picture);

  QPaintDevice* page = tesqa::gui::ShowPrintDialog(*Module1::gPS, &BrachyWndw::Instance());
  if (page) PrintPicture(picture, *page);
}

void BrachyWndw::DoPageSetup() {
  if (!Module1::ValidatePrinterSetup()) return;
  if (tesqa::gui::ShowPageSetupDialog(*Module1::gPS, &BrachyWndw::Instance())) {
    Module1::gPrintSettings = tesqa::gui::PrintSettingsText(*Module1::gPS);
  }
}
