#include "mainwindow/ModuleGui.h"

#include <new>

#include <QPrinter>
#include <QString>

#include "mainwindow/ControlEvents.h"
#include "model/Feedback.h"

namespace Module1 {

std::unique_ptr<QPrinter> gPS;

bool ValidatePrinterSetup() {
  if (!gPS) {
    try {
      gPS = std::make_unique<QPrinter>();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return gPS != nullptr;
}

bool RejectsKey(char32_t code, bool allowMinus) {
  if (code >= 28 && code <= 31) return false;
  if (code == 8 || code == 9) return false;
  // Home, End and Delete edit a number as they edit any text.
  if (code == 1 || code == 4 || code == 127) return false;
  if (code >= '0' && code <= '9') return false;
  if (code == '-' && allowMinus) return false;
  if (code == '.') return false;
  return true;
}

bool AllNumeric(const QString& key) {
  if (!RejectsKey(tesqa::gui::KeyCode(key), true)) return false;
  tesqa::CurrentFeedback().Beep();
  return true;
}

bool PosNumeric(const QString& key) {
  return RejectsKey(tesqa::gui::KeyCode(key), false);
}

}  // namespace Module1
