#pragma once

class QWidget;

namespace tesqa::gui {

// A window of the program's own that the user opens beside the others (About,
// Help) closes as a box does: by Escape.
void CloseOnEscape(QWidget& window);

}  // namespace tesqa::gui
