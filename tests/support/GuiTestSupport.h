#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace tesqa::testing {

// The contrast ratio of two screen colours, from the relative luminance of sRGB
// as the web accessibility guidelines (WCAG 2) define it: 1 (none) to 21. Written
// here apart from the program's own, so a test does not check it against itself.
inline double Luminance(QColor c) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}
inline double Contrast(QColor a, QColor b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well the text painted in `area` reads on `background`, measured on its
// glyphs: the contrast that the strongest tenth of the glyph pixels reach. Small
// text is smoothed, so few of its pixels take the colour it is drawn in; the
// strongest tenth is the core of its strokes, where a single strongest pixel
// would be no stroke at all. A pixel within 1.1:1 of the background carries no
// ink. 1 where nothing is drawn.
inline double GlyphContrast(const QImage& image, const QRect& area, QColor background) {
  std::vector<double> ink;
  const QRect rect = area.intersected(image.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const double c = Contrast(image.pixelColor(x, y), background);
      if (c >= 1.1) ink.push_back(c);
    }
  }
  if (ink.empty()) return 1.0;
  const auto tenth = ink.begin() + static_cast<std::ptrdiff_t>((ink.size() - 1) * 9 / 10);
  std::nth_element(ink.begin(), tenth, ink.end());
  return *tenth;
}

// The glyph contrast that `text` in `colour` on `background` would measure in a
// list cell of `size` that draws it centred in `font`: what another colour would
// give in the same cell.
inline double GlyphContrastDrawn(const QFont& font, const QString& text, QColor colour,
                                 QColor background, QSize size) {
  QImage cell(size, QImage::Format_RGB32);
  cell.fill(background);
  {
    QPainter p(&cell);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(cell.rect().adjusted(3, 0, -3, 0), Qt::AlignCenter, text);
  }
  return GlyphContrast(cell, cell.rect(), background);
}

// Runs the pending events a few times over.
inline void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// How long a test waits for the program where nothing depends on how long: far
// longer than a machine loaded with other work takes, so only a program that never
// gets there fails the wait.
constexpr int kPatientMs = 60000;

// Waits, running events, until `done` holds or `ms` have passed; a loaded machine
// paints late, so tests wait for what they check rather than for a fixed time.
template <class Done>
bool WaitUntil(Done&& done, int ms = kPatientMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Shows a top-level widget and waits until the window system has put it on screen.
inline bool ShowExposed(QWidget* widget) {
  widget->show();
  QApplication::setActiveWindow(widget);
  widget->activateWindow();
  const bool exposed = QTest::qWaitForWindowExposed(widget, kPatientMs);
  Settle();
  return exposed;
}

// The window's content area: the central widget, or what it scrolls.
inline QWidget* ContentOf(const QMainWindow& w) {
  if (auto* area = qobject_cast<QScrollArea*>(w.centralWidget())) return area->widget();
  return w.centralWidget();
}

// A control's rectangle as measured on the window's content area.
inline QRect OnContent(const QMainWindow& w, const QWidget* c) {
  return QRect(c->mapTo(ContentOf(w), QPoint(0, 0)), c->size());
}

// Resizes the window so that its content area gets `content`, within the content
// limits given, and waits for the window system to follow.
inline void ResizeContent(QMainWindow& w, QSize content, QSize minContent, QSize maxContent) {
  const QSize target = content.expandedTo(minContent).boundedTo(maxContent);
  w.resize(w.size() + (content - w.centralWidget()->size()));
  WaitUntil([&] { return w.centralWidget()->size() == target; }, 3000);
  Settle();
}

// A light colour scheme that does not depend on the machine's style.
inline QPalette LightPalette() {
  QPalette light = QApplication::style()->standardPalette();
  light.setColor(QPalette::Window, QColor(239, 239, 239));
  light.setColor(QPalette::WindowText, Qt::black);
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  return light;
}

// A test whose windows start in the light scheme; the application's own palette comes
// back after the suite, so the scheme of one suite never leaks into the next.
class LightSchemeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { original_ = new QPalette(QApplication::palette()); }
  static void TearDownTestSuite() {
    QApplication::setPalette(*original_);
    delete original_;
    original_ = nullptr;
  }
  void SetUp() override { QApplication::setPalette(LightPalette()); }

 private:
  static inline QPalette* original_ = nullptr;
};

// A dark colour scheme on top of `light`, as a system in dark mode gives.
inline QPalette DarkPalette(const QPalette& light) {
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(60, 60, 60));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
  return dark;
}

// Where the user may put the main window near the bottom right corner of its
// screen's available area: just inside it, and dragged past it.
inline std::vector<QPoint> PlacesNearTheBottomRight(const QWidget& window) {
  const QRect area = window.screen()->availableGeometry();
  const QSize frame = window.frameGeometry().size();
  return {QPoint(area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height()),
          QPoint(area.right() - 150, area.bottom() - 100)};
}

// Moves the shown window's frame to `topLeft` and waits for the window system.
inline void MoveFrameTo(QWidget& window, QPoint topLeft) {
  window.move(topLeft);
  WaitUntil([&] { return window.frameGeometry().topLeft() == topLeft; }, 3000);
  Settle();
}

// Closes the live window of kind W as its close button does, and lets it go.
template <class W>
void CloseLiveWindow() {
  if (W* w = W::Existing()) w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

// How many windows of kind W exist, shown or not.
template <class W>
int WindowCount() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<W*>(w)) ++n;
  }
  return n;
}

// Drags `mime` from outside the program over the middle of `control` and drops it
// there, as the window system delivers a drop: to the top-level window at that
// point, where Qt finds the control that takes it. True when accepted.
inline bool DropMime(QWidget* control, const QMimeData& mime) {
  QWidget* top = control->window();
  QWindow* window = top->windowHandle();
  if (!window) return false;
  const QPoint at = control->mapTo(top, control->rect().center());
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
    return false;
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  Settle();
  return drop.isAccepted();
}

// Drops `files` on `control` as DropMime does.
inline bool DropFiles(QWidget* control, const std::vector<std::filesystem::path>& files) {
  QMimeData mime;
  QList<QUrl> urls;
  QStringList paths;
  for (const std::filesystem::path& file : files) {
    paths << QString::fromStdString(file.string());
    urls << QUrl::fromLocalFile(paths.back());
  }
  mime.setUrls(urls);
  mime.setText(paths.join('\n'));  // file managers offer the paths as text as well
  return DropMime(control, mime);
}

// Saves what the window shows now into the working folder; true when saved.
inline bool SaveScreenshot(QWidget& window, const QString& file) {
  const QImage image = window.grab().toImage();
  const QString path = QDir::current().absoluteFilePath(file);
  if (image.isNull() || !image.save(path)) return false;
  std::cout << "screenshot: " << path.toStdString() << '\n';
  return true;
}

}  // namespace tesqa::testing
