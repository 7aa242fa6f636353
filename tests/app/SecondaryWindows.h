#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/BrachyAboutWndw.h"
#include "app/BrachyHelpWndw.h"
#include "mainwindow/BrachyWndw.h"
#include "support/GuiTestSupport.h"

namespace tesqa::testing {

// A window of the program's own beside the main window, and how the user opens it.
struct SecondaryWindow {
  const char* name;
  std::function<QWidget*(BrachyWndw& main)> open;  // the window opened, or null
};

// The Help window (the Help button) and the About window (what About... does).
inline std::vector<SecondaryWindow> HelpAndAbout() {
  return {
      {"Help",
       [](BrachyWndw& main) -> QWidget* {
         main.HelpBtn()->click();
         return BrachyHelpWndw::Existing();
       }},
      {"About",
       [](BrachyWndw&) -> QWidget* {
         ShowAboutWindow();
         return BrachyAboutWndw::Existing();
       }},
  };
}

// Opens `window` from `main` and expects the whole of it, frame and all, on the
// main window's screen, over the main window as far as the screen allows; then
// closes it.
inline void ExpectOpensOnScreenOverMain(BrachyWndw& main, const SecondaryWindow& window) {
  SCOPED_TRACE(window.name);
  const QRect area = main.screen()->availableGeometry();
  QWidget* opened = window.open(main);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
  Settle();
  EXPECT_TRUE(area.contains(opened->frameGeometry()))
      << ::testing::PrintToString(opened->frameGeometry()) << " on "
      << ::testing::PrintToString(area);
  EXPECT_TRUE(opened->frameGeometry().intersects(main.frameGeometry() & area))
      << "not over the main window";
  opened->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

}  // namespace tesqa::testing
