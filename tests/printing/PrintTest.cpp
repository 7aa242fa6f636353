#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAction>
#include <QDialog>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/DocumentFixture.h"
#include "app/ShellFixture.h"
#include "mainwindow/ModuleGui.h"
#include "printing/PrintingFixture.h"
#include "support/DemoCase.h"

namespace tesqa::testing {
namespace {

constexpr char kCaptureFailed[] = "Error: Module1.GetPictureFromSurface";

// Where the 3D view's place stands: the surface live, or the canvas with its capture.
struct ViewPlace {
  bool canvasShown;
  bool canvasEnabled;
  bool surfaceShown;
  bool operator==(const ViewPlace&) const = default;
};
void PrintTo(const ViewPlace& p, std::ostream* os) {
  *os << "canvas " << (p.canvasShown ? "shown" : "hidden") << " and "
      << (p.canvasEnabled ? "enabled" : "disabled") << ", surface "
      << (p.surfaceShown ? "shown" : "hidden");
}
constexpr ViewPlace kLive{false, false, true};
constexpr ViewPlace kCapturing{true, true, false};

ViewPlace PlaceOf(BrachyWndw& w) {
  return {w.Canvas1()->isVisible(), w.Canvas1()->isEnabled(), w.OpenGLSurface1()->isVisible()};
}

// The two roads to a command: its button and its File menu item.
enum class Road { Button, Menu };

void Print(BrachyWndw& w, Road road) {
  if (road == Road::Button) {
    QTest::mouseClick(w.PrintBtn(), Qt::LeftButton);
  } else {
    w.FilePrint()->trigger();
  }
  Settle();
}

class Printing : public PrintingTest {
 protected:
  // The main window with its 3D view showing a red top-left quadrant.
  BrachyWndw& OpenWindowWithQuadrant() {
    BrachyWndw& w = OpenWindow();
    ShowQuadrant(w);
    return w;
  }
  void ShowQuadrant(BrachyWndw& w) {
    // The window need not have painted yet: the view makes its context at this frame.
    if (!DrawsWithOpenGL()) return;
    OpenGLSurface* surface = w.OpenGLSurface1();
    surface->onRender = RedQuadrantRender(surface, &renders_);
    renders_ = 0;
    surface->Render();
    EXPECT_TRUE(WaitUntil([this] { return renders_ > 0; }));
  }

  int renders_ = 0;
};

TEST_F(Printing, OnePageScaledToFitBothWidthAndHeight) {
  struct Case {
    QSize content;
    QRect printed;  // on a 595 x 842 page
  };
  // Taller than the page: the full height, in proportion 421 = 842 x 1024 / 2048.
  // Wider: the full width, 435.8 = 750 x 595 / 1024 rows, the last one in part.
  for (const Case& c :
       {Case{{1024, 2048}, {0, 0, 421, 842}}, Case{{1024, 750}, {0, 0, 595, 436}}}) {
    BrachyWndw& w = OpenWindow();
    ResizeContent(w, c.content, QSize(1024, 750), QSize(2048, 2048));
    ASSERT_EQ(w.centralWidget()->size(), c.content);
    QImage page = BlankPage();
    ScopedPrintDialog dialog([&page](QPrinter&, QWidget*) { return &page; });
    Print(w, Road::Button);
    EXPECT_EQ(PrintedArea(page), c.printed) << c.content.width() << " x " << c.content.height();
    EXPECT_TRUE(feedback.messages.empty());
    CloseMainWindow();
  }
}

TEST_F(Printing, ThePrintedPageShowsTheWindowWithItsThreeDView) {
  if (!DrawsWithOpenGL()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  ASSERT_NO_FATAL_FAILURE(LoadDemoCase());
  BrachyWndw& w = OpenWindow();

  // The demo case on a page at 150 dots an inch, to look at.
  QImage large = BlankPage(QSize(1240, 1754));
  large.fill(Qt::white);
  {
    ScopedPrintDialog dialog([&large](QPrinter&, QWidget*) { return &large; });
    Print(w, Road::Menu);
  }
  const QString file = QDir::current().absoluteFilePath("printed-page.png");
  EXPECT_TRUE(large.save(file));
  std::cout << "screenshot: " << file.toStdString() << '\n';

  ShowQuadrant(w);
  QImage page = BlankPage();
  ScopedPrintDialog dialog([&page](QPrinter&, QWidget*) { return &page; });
  Print(w, Road::Button);
  // The view's place, 850..996 x 36..182 in the window, is 0.581 of it on the page:
  // the middle of each quadrant in page pixels.
  const auto at = [&page](double x, double y) {
    const double s = 595.0 / 1024.0;
    return page.pixelColor(int(x * s), int(y * s));
  };
  EXPECT_EQ(at(886, 72), QColor(255, 0, 0));       // top left
  EXPECT_EQ(at(959, 72), QColor(255, 255, 255));   // top right
  EXPECT_EQ(at(886, 145), QColor(255, 255, 255));  // bottom left
  EXPECT_EQ(at(959, 145), QColor(255, 255, 255));  // bottom right
  EXPECT_TRUE(feedback.logEntries.empty());
}

// The classes of ink the 3D view shows in the light scheme: the y axis in cyan
// and the loaded seeds in black.
enum class Ink { None, YAxis, Seed };
Ink InkOf(QRgb c) {
  if (qRed(c) < 80 && qGreen(c) > 180 && qBlue(c) > 180) return Ink::YAxis;
  if (qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100) return Ink::Seed;
  return Ink::None;
}

// Whether `page` holds ink of the class `ink` within one pixel of `at`.
bool InkNear(const QImage& page, QPoint at, Ink ink) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint p = at + QPoint(dx, dy);
      if (page.valid(p) && InkOf(page.pixel(p)) == ink) return true;
    }
  }
  return false;
}

// A page as wide as the window in device pixels: one page pixel for each.
QImage PageOfWindowWidth(BrachyWndw& w) {
  const QSize content = w.centralWidget()->size() * w.devicePixelRatioF();
  return BlankPage(QSize(content.width(), content.width() * 842 / 595));
}

// Expects the y axis and the seeds of `screen`, the view as the screen shows it in
// device pixels, on `page` printed at one page pixel a device pixel.
void ExpectInkAsOnScreen(BrachyWndw& w, const QImage& screen, const QImage& page) {
  OpenGLSurface* view = w.OpenGLSurface1();
  const double ratio = w.devicePixelRatioF();
  ASSERT_EQ(screen.size(), view->size() * ratio);
  const QPoint origin = view->mapTo(w.centralWidget(), QPoint(0, 0)) * ratio;
  page.copy(QRect(origin, screen.size())).save("printed-view.png");  // to look at
  screen.save("screen-view.png");

  for (Ink ink : {Ink::YAxis, Ink::Seed}) {
    SCOPED_TRACE(ink == Ink::YAxis ? "y axis" : "seed");
    int onScreen = 0;
    int printed = 0;
    for (int y = 0; y < screen.height(); ++y) {
      for (int x = 0; x < screen.width(); ++x) {
        if (InkOf(screen.pixel(x, y)) != ink) continue;
        ++onScreen;
        if (InkNear(page, origin + QPoint(x, y), ink)) ++printed;
      }
    }
    EXPECT_GT(onScreen, 20);
    EXPECT_GE(printed, onScreen * 95 / 100) << printed << " of " << onScreen;
  }
}

TEST_F(Printing, ThePrintedThreeDViewHasInkWhereTheScreensHas) {
  if (!DrawsWithOpenGL()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  const QPalette original = QApplication::palette();
  QApplication::setPalette(LightPalette());
  ASSERT_NO_FATAL_FAILURE(LoadDemoCase());
  BrachyWndw& w = OpenWindow();

  const QImage screen = w.OpenGLSurface1()->grab().toImage();
  QImage page = PageOfWindowWidth(w);
  ScopedPrintDialog dialog([&page](QPrinter&, QWidget*) { return &page; });
  Print(w, Road::Button);
  ExpectInkAsOnScreen(w, screen, page);
  EXPECT_TRUE(feedback.logEntries.empty());
  QApplication::setPalette(original);
}

TEST_F(Printing, APrintBeforeTheViewIsPaintedCarriesItsScene) {
  if (!DrawsWithOpenGL()) GTEST_SKIP() << "the offscreen platform has no OpenGL";
  const QPalette original = QApplication::palette();
  QApplication::setPalette(LightPalette());
  ASSERT_NO_FATAL_FAILURE(LoadDemoCase());

  // Printed at once, before the window system asked the new window to paint.
  BrachyWndw& w = BrachyWndw::Instance();
  w.show();
  QImage page = PageOfWindowWidth(w);
  {
    ScopedPrintDialog dialog([&page](QPrinter&, QWidget*) { return &page; });
    w.FilePrint()->trigger();
  }
  Settle();
  EXPECT_TRUE(feedback.logEntries.empty());
  ExpectInkAsOnScreen(w, w.OpenGLSurface1()->grab().toImage(), page);
  QApplication::setPalette(original);
}

TEST_F(Printing, TheCanvasStandsInForTheViewOnlyWhilePrinting) {
  enum class End { Accept, Cancel, Throw, FailedCapture };
  const bool gl = DrawsWithOpenGL();
  for (End end : {End::Accept, End::Cancel, End::Throw, End::FailedCapture}) {
    for (Road road : {Road::Button, Road::Menu}) {
      if (end == End::FailedCapture && !gl) continue;
      SCOPED_TRACE(static_cast<int>(end) * 10 + static_cast<int>(road));
      BrachyWndw& w = OpenWindowWithQuadrant();
      ASSERT_EQ(PlaceOf(w), kLive);

      // A capture fails when the view has no frame to give: here its last frame
      // could not be read back, the read going into a pixel buffer too small for it.
      GLuint buffer = 0;
      OpenGLSurface* surface = w.OpenGLSurface1();
      const auto gl = [] { return QOpenGLContext::currentContext()->functions(); };
      if (end == End::FailedCapture) {
        ASSERT_TRUE(surface->MakeCurrent());
        gl()->glGenBuffers(1, &buffer);
        gl()->glBindBuffer(0x88EB, buffer);              // GL_PIXEL_PACK_BUFFER
        gl()->glBufferData(0x88EB, 1, nullptr, 0x88E9);  // GL_STREAM_READ
        surface->Render();
      }

      QImage page = BlankPage();
      std::vector<ViewPlace> during;
      ScopedPrintDialog dialog([&](QPrinter&, QWidget* parent) -> QPaintDevice* {
        EXPECT_EQ(parent, &w);
        during.push_back(PlaceOf(w));
        if (end == End::Throw) throw std::runtime_error("no paper");
        return end == End::Cancel ? nullptr : &page;
      });
      feedback.logEntries.clear();
      Print(w, road);

      EXPECT_EQ(during, std::vector<ViewPlace>{kCapturing});
      EXPECT_EQ(PlaceOf(w), kLive);
      EXPECT_TRUE(feedback.messages.empty());
      EXPECT_EQ(PrintedArea(page).isEmpty(), end == End::Cancel || end == End::Throw);
      if (end == End::Throw) {
        ASSERT_EQ(feedback.logEntries.size(), 1u);
        EXPECT_NE(feedback.logEntries[0].find("no paper"), std::string::npos);
      } else if (end == End::FailedCapture) {
        ASSERT_FALSE(feedback.logEntries.empty());
        for (const std::string& entry : feedback.logEntries) EXPECT_EQ(entry, kCaptureFailed);
        ASSERT_TRUE(surface->MakeCurrent());
        gl()->glBindBuffer(0x88EB, 0);
        gl()->glDeleteBuffers(1, &buffer);
      } else {
        EXPECT_TRUE(feedback.logEntries.empty());
      }
      CloseMainWindow();
    }
  }
}

// The number of pages of a PDF file that Qt wrote.
int PdfPages(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string pdf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (pdf.rfind("%PDF-", 0) != 0) return -1;
  const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST_F(Printing, ToAPdfFileGivesOnePageOrAnError) {
  TempFolder folder;
  BrachyWndw& w = OpenWindow();
  ResizeContent(w, QSize(1024, 2048), QSize(1024, 750), QSize(2048, 2048));
  ASSERT_TRUE(Module1::ValidatePrinterSetup());
  // The real print dialog gives the printer it was opened with, set up as the user chose.
  ScopedPrintDialog dialog([](QPrinter& printer, QWidget*) -> QPaintDevice* { return &printer; });

  const std::filesystem::path pdf = folder / "window.pdf";
  Module1::gPS->setOutputFormat(QPrinter::PdfFormat);
  Module1::gPS->setOutputFileName(QString::fromStdString(pdf));
  Print(w, Road::Button);
  EXPECT_EQ(PdfPages(pdf), 1) << "a window taller than the page still gives one page";
  EXPECT_TRUE(feedback.messages.empty());

  const std::filesystem::path nowhere = folder / "no such folder" / "window.pdf";
  Module1::gPS->setOutputFileName(QString::fromStdString(nowhere));
  Print(w, Road::Menu);
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>{"error: the PDF file \"" + nowhere.string() +
                                     "\" could not be written"});
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_EQ(PlaceOf(w), kLive);
}

// Answers the next modal dialog as a user would: accepts or cancels it.
class DialogAnswer {
 public:
  explicit DialogAnswer(bool accept) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, accept] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer_.stop();
      kind = dialog->metaObject()->className();
      parent = dialog->parentWidget();
      accept ? dialog->accept() : dialog->reject();
    });
    timer_.start();
  }
  std::string kind;  // the class of the dialog answered; empty while none
  QWidget* parent = nullptr;

 private:
  QTimer timer_;
};

// The messages Qt writes while this lives.
class QtMessages {
 public:
  QtMessages() : previous_(qInstallMessageHandler(&Record)) { seen().clear(); }
  ~QtMessages() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& seen() {
    static std::vector<std::string> messages;
    return messages;
  }

 private:
  static void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
    seen().push_back(message.toStdString());
  }
  QtMessageHandler previous_;
};

TEST_F(Printing, TheSystemsDialogsOpenOverTheWindow) {
  QtMessages messages;
  TempFolder folder;
  BrachyWndw& w = OpenWindow();
  ASSERT_TRUE(Module1::ValidatePrinterSetup());
  const std::filesystem::path pdf = folder / "chosen.pdf";
  Module1::gPS->setOutputFormat(QPrinter::PdfFormat);
  Module1::gPS->setOutputFileName(QString::fromStdString(pdf));
  ScopedPrintDialog realPrint(nullptr);
  ScopedPageSetupDialog realPageSetup(nullptr);

  {
    DialogAnswer cancel(false);
    Print(w, Road::Button);
    EXPECT_EQ(cancel.kind, "QPrintDialog");
    EXPECT_EQ(cancel.parent, &w);
    EXPECT_FALSE(std::filesystem::exists(pdf));
  }
  {
    DialogAnswer accept(true);
    Print(w, Road::Menu);
    EXPECT_EQ(accept.kind, "QPrintDialog");
    EXPECT_EQ(PdfPages(pdf), 1);
  }
  Module1::gPrintSettings = "as loaded";
  {
    DialogAnswer cancel(false);
    QTest::mouseClick(w.PageSetupBtn(), Qt::LeftButton);
    EXPECT_EQ(cancel.kind, "QPageSetupDialog");
    EXPECT_EQ(cancel.parent, &w);
    EXPECT_EQ(Module1::gPrintSettings, "as loaded");
  }
  {
    DialogAnswer accept(true);
    w.FilePageSetup()->trigger();
    EXPECT_EQ(accept.kind, "QPageSetupDialog");
    EXPECT_EQ(Module1::gPrintSettings.rfind("TesQAPrintSettings 1\n", 0), 0u);
  }
  EXPECT_TRUE(feedback.messages.empty());
  // A page setup for a PDF file is no fault of the user's or the machine's.
  for (const std::string& message : QtMessages::seen()) {
    EXPECT_EQ(message.find("non-native"), std::string::npos) << message;
  }
  EXPECT_EQ(PlaceOf(w), kLive);
}

}  // namespace
}  // namespace tesqa::testing
