/*
 * Compares the lightness of the window and window-text roles, first for a given palette, then for
 * the application's current palette.
 */
#include "mainwindow/DarkMode.h"

#include <QApplication>
#include <QPalette>

namespace tesqa::gui {

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() <
         palette.color(QPalette::WindowText).lightness();
}

bool IsDarkMode() {
  return IsDarkPalette(QApplication::palette());
}

}  // namespace tesqa::gui
