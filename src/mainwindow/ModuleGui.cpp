#include "mainwindow/ModuleGui.h"

#include <new>

#include <QLineEdit>
#include <QPrinter>
#include <QString>

#include "mainwindow/ControlEvents.h"
#include "model/Feedback.h"
#include "model/NumberText.h"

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
// else at its cursor), would leave a text that could no longer begin one whole
// number. A text that already could not (pasted) is not made worse by typing.
bool BreaksNumber(char32_t code, const QLineEdit& field) {
  const QString before = field.text();
  if (!tesqa::CanBeginWholeNumber(before.toStdString())) return false;
  QString after = before;
  int at = field.cursorPosition();
  if (field.hasSelectedText()) {
    at = field.selectionStart();
    after.remove(at, field.selectedText().size());
  }
  after.insert(at, QChar(static_cast<char16_t>(code)));
  return !tesqa::CanBeginWholeNumber(after.toStdString());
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

namespace {

// Every refused key is heard: a key dropped in silence leaves the rest of what
// was typed to read as another number.
bool Refuses(const QString& key, bool allowMinus, const QLineEdit* field) {
  if (!RejectsKey(tesqa::gui::KeyCode(key), allowMinus, field)) return false;
  tesqa::CurrentFeedback().Beep();
  return true;
}

}  // namespace

bool AllNumeric(const QString& key, const QLineEdit* field) {
  return Refuses(key, true, field);
}

bool PosNumeric(const QString& key, const QLineEdit* field) {
  return Refuses(key, false, field);
}

}  // namespace Module1
