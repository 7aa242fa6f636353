// The main of every GUI test executable: one application object for all tests,
// the application font at the size TESQA_TEST_FONT_POINTS names, if any,
// preferences in Qt's test folders, feedback recorded or written to stderr (never
// a message box), and page-setup and print dialogs that answer "cancel" (never a
// dialog that waits for a user).
#include <gtest/gtest.h>

#include <QFont>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "mainwindow/Guard.h"
#include "model/Module1.h"
#include "printing/Printing.h"

int main(int argc, char** argv) {
  // Without a display the offscreen platform serves; it has no OpenGL. Its screen
  // is the 1600 x 1200 of the runs under Xvfb, not its own 800 x 600.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" TESQA_TEST_SOURCE_DIR "/tests/support/offscreen-screen.json");
  }
  // A home of its own for each test process: GUI tests run side by side and must
  // never share, or touch, preferences.
  QTemporaryDir home;
  if (home.isValid()) qputenv("HOME", home.path().toLocal8Bit());
  QStandardPaths::setTestModeEnabled(true);
  tesqa::gui::GuardedApplication app(argc, argv);
  QApplication::setApplicationName("TesQACheckTest");
  // The user's font, where the run names its size, comes before any window does.
  if (const QByteArray points = qgetenv("TESQA_TEST_FONT_POINTS"); !points.isEmpty()) {
    QFont font = QApplication::font();
    font.setPointSizeF(points.toDouble());
    QApplication::setFont(font);
  }
  ::testing::InitGoogleTest(&argc, argv);
  Module1::InitGlobals();
  tesqa::gui::SetPageSetupDialog([](QPrinter&, QWidget*) { return false; });
  tesqa::gui::SetPrintDialog([](QPrinter&, QWidget*) -> QPaintDevice* { return nullptr; });
  return RUN_ALL_TESTS();
}
