/*
 * Closes a window on Escape, by a shortcut the window owns and deletes along with itself.
 */
#include "app/SecondaryWindow.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace tesqa::gui {

void CloseOnEscape(QWidget& window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  // Escape acts only while this window is active, not in other windows.
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

}  // namespace tesqa::gui
