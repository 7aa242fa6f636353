#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlTable.h"

namespace {

TEST(Frame, WindowOpensWithTitleAndTabPanel) {
  BrachyWndw& w = BrachyWndw::Instance();
  w.show();
  EXPECT_EQ(w.windowTitle(), "Tessaline QA");
  EXPECT_EQ(&w, &BrachyWndw::Instance());
  ASSERT_NE(w.TabPanel1(), nullptr);
  EXPECT_EQ(w.TabPanel1()->count(), 2);
}

}  // namespace
