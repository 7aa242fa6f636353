#pragma once

class QWidget;

namespace tesqa::gui {

// A window of the program's own that the user opens beside the others (About,
// Help) closes as a box does: by Escape.
void ClosesLikeABox(QWidget& window);

}  // namespace tesqa::gui
