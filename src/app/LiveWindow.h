#pragma once

#include <QMainWindow>
#include <QMenuBar>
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

// Gives a window's content area its size and its limits; the menu bar comes on
// top of them.
inline void SizeContent(QMainWindow& window, QSize design, QSize minimum, QSize maximum) {
  QWidget* content = window.centralWidget();
  content->setMinimumSize(minimum);
  content->setMaximumSize(maximum);
  content->resize(design);
  QWidget* menu = window.menuWidget();
  const QSize bar(0, menu ? menu->sizeHint().height() : 0);
  window.setMinimumSize(minimum + bar);
  window.setMaximumSize(maximum + bar);
  window.resize(design + bar);
}

}  // namespace tesqa::gui
