#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <QElapsedTimer>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

#include "app/App.h"
#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "app/DocumentsGui.h"
#include "mainwindow/BrachyWndw.h"
#include "model/DateTime.h"
#include "model/Module1.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"

// Test failures name how a launch ended.
inline void PrintTo(App::Launch launch, std::ostream* os) {
  constexpr const char* kNames[] = {"First", "HandedOver", "NotHandedOver"};  // in their order
  const auto n = size_t(launch);
  *os << (n < std::size(kNames) ? kNames[n] : "a launch of no name");
}

namespace tesqa::testing {

// Closes the main window, if there is one, and deletes it as the event loop would.
inline void CloseMainWindow() {
  while (BrachyWndw* w = BrachyWndw::Existing()) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The application object of the tests, with its menu handlers.
inline App& TheApp() {
  if (!App::Instance()) {
    QApplication::setQuitOnLastWindowClosed(false);  // the tests close the last window often
    App::NewAppInstance().ApplicationAddMenuHandlers();
  }
  return *App::Instance();
}

// Gives `field` the keyboard focus, waiting for the window system to activate its
// window however late a loaded machine does.
inline bool FocusOn(QWidget* field) {
  QWidget* window = field->window();
  return WaitUntil([&] {
    if (QApplication::focusWidget() == field) return true;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    field->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget() == field;
  });
}

// Presses and releases the left button at `at` of `target`, as the window system delivers it.
inline void Click(QWidget* target, QPoint at) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// The user's click on a tab of the tab panel.
inline void ClickTab(BrachyWndw& w, int tab) {
  QTabBar* bar = w.TabPanel1()->tabBar();
  Click(bar, bar->tabRect(tab).center());
  Settle();
}

// The preferences and printer settings files of the tests' own folder.
inline std::filesystem::path PreferencesFile() {
  return tesqa::gui::PreferencesFolder() / tesqa::kPreferencesFileName;
}
inline void RemovePreferences() {
  std::error_code ec;
  std::filesystem::remove(PreferencesFile(), ec);
  std::filesystem::remove(tesqa::gui::PreferencesFolder() / tesqa::kPrinterSettingsFileName, ec);
}

// Every test starts without a main window and without preferences, with the
// program state of a new launch, a fixed "now" and recorded feedback.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheApp();
    CloseMainWindow();
    RemovePreferences();
    tesqa::SetClock([] { return kNow; });
    Module1::InitGlobals();
  }
  void TearDown() override {
    CloseMainWindow();
    RemovePreferences();
    tesqa::SetClock({});
  }

  // Opens the main window on the state the test prepared: without a
  // preferences file the window keeps that state and writes it as preferences.
  BrachyWndw& OpenWindow() {
    BrachyWndw& w = BrachyWndw::Instance();
    w.show();
    Settle();
    feedback.messages.clear();  // "Preferences file created"
    return w;
  }

  static inline const DateTime kNow = DateTime::FromLocal(2026, 3, 14, 9, 30);
  RecordingFeedback feedback;
};

}  // namespace tesqa::testing
