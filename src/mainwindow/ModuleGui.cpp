#include "mainwindow/ModuleGui.h"

#include <new>

#include <QLineEdit>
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

namespace {

// Whether the character `code`, typed where `field` puts it (over its selection,
// else at its cursor), would leave a text that is no longer one number: a second
// ".", a "-" that is not first, a character put before a "-".
bool BreaksNumber(char32_t code, const QLineEdit& field) {
  QString rest = field.text();
  int at = field.cursorPosition();
  if (field.hasSelectedText()) {
    at = field.selectionStart();
    rest.remove(at, field.selectedText().size());
  }
  if (code == '.') return rest.contains('.');
  if (code == '-') return at != 0 || rest.contains('-');
  return at == 0 && rest.startsWith('-');
}

}  // namespace

bool IsNumberCharacter(char32_t code) {
  return (code >= '0' && code <= '9') || code == '.' || code == '-';
}

bool RejectsKey(char32_t code, bool allowMinus, const QLineEdit* field) {
  if (code >= 28 && code <= 31) return false;
  if (code == 8 || code == 9) return false;
  // Home, End and Delete edit a number as they edit any text.
  if (code == 1 || code == 4 || code == 127) return false;
  const bool typed = IsNumberCharacter(code) && (code != '-' || allowMinus);
  return !typed || (field != nullptr && BreaksNumber(code, *field));
}

bool AllNumeric(const QString& key, const QLineEdit* field) {
  if (!RejectsKey(tesqa::gui::KeyCode(key), true, field)) return false;
  tesqa::CurrentFeedback().Beep();
  return true;
}

bool PosNumeric(const QString& key, const QLineEdit* field) {
  return RejectsKey(tesqa::gui::KeyCode(key), false, field);
}

}  // namespace Module1
