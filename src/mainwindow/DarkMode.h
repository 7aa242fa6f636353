#pragma once

class QPalette;

namespace tesqa::gui {

// The dark-mode test shared by every custom-painted view: dark when the
// palette's window colour is darker than its text colour. Views repaint on
// QEvent::ApplicationPaletteChange.
bool IsDarkPalette(const QPalette& palette);
// The test on the application's palette.
bool IsDarkMode();

}  // namespace tesqa::gui
