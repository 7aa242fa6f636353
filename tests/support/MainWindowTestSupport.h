#pragma once

#include <ostream>

#include <QRect>

#include "mainwindow/BrachyWndw.h"
#include "support/GuiTestSupport.h"

QT_BEGIN_NAMESPACE
// Rectangles in test failures as (x, y, w x h).
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

namespace tesqa::testing {

// The main window, shown.
inline BrachyWndw& ShownWindow() {
  BrachyWndw& w = BrachyWndw::Instance();
  if (!w.isVisible()) {
    w.show();
    Settle();
  }
  return w;
}

}  // namespace tesqa::testing
