#pragma once

#include <QPointer>

#include "mainwindow/Guard.h"

namespace tesqa::gui {

// The accessor of a window that exists at most once: the live one, or a new one
// from `create`, laid out, given its controls, shown when `visible`, and opened.
// A window whose construction throws is not kept.
template <class W, class Create>
W& LiveOrNewWindow(QPointer<W>& live, Create create, bool visible) {
  if (!live) {
    W* made = create();
    live = made;
    try {
      made->Layout();
      made->CreateControls();
    } catch (...) {
      live = nullptr;
      delete made;
      throw;
    }
    if (visible) made->show();
    Guarded([made] { made->Event_Open(); });
  }
  return *live;
}

}  // namespace tesqa::gui
