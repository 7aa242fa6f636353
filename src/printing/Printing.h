#pragma once

#include <functional>
#include <string>

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include "printing/PrintSettings.h"

class OpenGLSurface;
class QPaintDevice;
class QPrinter;
class QWidget;

namespace Module1 {

// What `surface` shows now, without drawing a new frame: its last frame, in
// device pixels with their ratio, so at any pixel ratio a page takes exactly
// what the screen shows. Without OpenGL it is the placeholder's picture. A
// failed capture (no frame yet) writes one system-log line and gives a null
// picture.
QImage GetPictureFromSurface(OpenGLSurface* surface);

}  // namespace Module1

namespace tesqa::gui {

// The page-setup dialog over `parent`, editing `printer`; true when accepted.
using PageSetupDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
// The print dialog over `parent` for `printer`: the device of the page to
// print on, or none when the user cancelled.
using PrintDialog = std::function<QPaintDevice*(QPrinter& printer, QWidget* parent)>;
// Install a dialog (an empty function restores the real one); each returns the
// dialog it replaced, so tests can put theirs back.
PageSetupDialog SetPageSetupDialog(PageSetupDialog dialog);
PrintDialog SetPrintDialog(PrintDialog dialog);
// The dialogs in use.
bool ShowPageSetupDialog(QPrinter& printer, QWidget* parent);
QPaintDevice* ShowPrintDialog(QPrinter& printer, QWidget* parent);

// The page setup of `printer`, as kept between runs.
PrintSettings PrintSettingsOf(const QPrinter& printer);
std::string PrintSettingsText(const QPrinter& printer);
// Gives `printer` the page setup of `text`; a text that is not ours, or is
// damaged, changes nothing and gives false. A printer that this system lacks
// is not chosen.
bool ApplyPrintSettingsText(QPrinter& printer, const std::string& text);

// Where a picture goes on a page, at the page's top left: as large as fits in
// both width and height, in its own proportions.
QRectF FitToPage(const QSizeF& picture, const QSizeF& page);

}  // namespace tesqa::gui
