/*
 * Takes the 3D surface's picture and opens the page-setup and print dialogs through two
 * replaceable function objects. It also turns a printer's page layout into the kept settings text
 * and back. The dialogs start as the real Qt dialogs; a Set call swaps one in and hands back the
 * one it replaced. PrintSettingsOf feeds PrintSettingsText, and ApplyPrintSettingsText takes such
 * a text back into a printer through ParsePrintSettings.
 */
#include "printing/Printing.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "model/Feedback.h"
#include "view3d/OpenGLSurface.h"

// --- Capture ---------------------------------------------------------------------------

QImage Module1::GetPictureFromSurface(OpenGLSurface* surface) {
  try {
    // A missing surface and an empty frame become exceptions. They, and anything Picture throws,
    // end in the one catch below with its log line and null picture.
    if (!surface) throw std::invalid_argument("no surface");
    QImage picture = surface->Picture();
    if (picture.isNull()) throw std::runtime_error("the surface has drawn no frame");
    return picture;
  } catch (...) {
    tesqa::CurrentFeedback().SystemLog("Error: Module1.GetPictureFromSurface");
    return QImage();
  }
}

// --- Dialogs ---------------------------------------------------------------------------

namespace {

constexpr char kNotNative[] = "QPageSetupDialog: Cannot be used on non-native printers";

QtMessageHandler gOtherMessages = nullptr;

void AllButNotNative(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Only this exact warning is dropped; every other message goes on to the handler that was
  // installed before.
  if (message != QLatin1String(kNotNative)) gOtherMessages(type, context, message);
}

bool RealPageSetupDialog(QPrinter& printer, QWidget* parent) {
  // A printer that writes a PDF file has no page-setup dialog of the system's;
  // Qt's own page layout dialog serves it, and its warning that it is not the
  // system's is no news to the user.
  gOtherMessages = qInstallMessageHandler(AllButNotNative);
  // The filter is in place only while the dialog is constructed and is put back before exec, so
  // messages raised while the dialog runs are not filtered.
  QPageSetupDialog dialog(&printer, parent);
  qInstallMessageHandler(gOtherMessages);
  return dialog.exec() == QDialog::Accepted;
}

QPaintDevice* RealPrintDialog(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  // The printer itself is the page device; a cancel gives null, so the caller prints nothing.
  return dialog.exec() == QDialog::Accepted ? &printer : nullptr;
}

tesqa::gui::PageSetupDialog gPageSetupDialog = RealPageSetupDialog;
tesqa::gui::PrintDialog gPrintDialog = RealPrintDialog;

}  // namespace

namespace tesqa::gui {

PageSetupDialog SetPageSetupDialog(PageSetupDialog dialog) {
  // An empty function never stays installed because the real dialog takes its place. The previous
  // one is returned either way.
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
  // QPageSize gives its size upright, which matches how PrintSettings keeps the paper; orientation
  // is read separately below.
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
  // The printer is switched only for a non-empty name that differs from the current one and that
  // QPrinterInfo knows. Otherwise the current printer stays, and the layout below is still
  // applied.
  if (!name.isEmpty() && name != printer.printerName() &&
      !QPrinterInfo::printerInfo(name).isNull()) {
    printer.setPrinterName(name);
  }
  // FuzzyMatch lets Qt settle on a standard paper whose size is close to the given one.
  const QPageSize paper(QSizeF(s->paperWidth, s->paperHeight), QPageSize::Millimeter,
                        QString::fromStdString(s->paper), QPageSize::FuzzyMatch);
  printer.setPageLayout(
      QPageLayout(paper, s->landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(s->marginLeft, s->marginTop, s->marginRight, s->marginBottom),
                  QPageLayout::Millimeter));
  return true;
}

QRectF FitToPage(const QSizeF& picture, const QSizeF& page) {
  // An empty size on either side gives an empty rectangle, which also keeps the divisions below
  // from dividing by zero.
  if (picture.isEmpty() || page.isEmpty()) return QRectF();
  // The smaller ratio fits both sides: a 1000 by 500 picture on an 800 by 1000 page scales by
  // min(0.8, 2) = 0.8 to 800 by 400.
  const double scale = std::min(page.width() / picture.width(), page.height() / picture.height());
  return QRectF(0.0, 0.0, scale * picture.width(), scale * picture.height());
}

}  // namespace tesqa::gui
