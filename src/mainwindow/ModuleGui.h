#pragma once

#include <memory>

#include <QColor>
#include <QString>

#include "model/Module1.h"

class QLineEdit;
class QPrinter;

// The GUI's share of the program state.
namespace Module1 {

// The printer setup; empty until first needed (ValidatePrinterSetup).
extern std::unique_ptr<QPrinter> gPS;
// Makes a printer setup with the system's defaults when there is none; true
// when gPS then holds one.
bool ValidatePrinterSetup();

// The Qt form of one of the program's colours.
inline QColor QColorOf(const Color& c) {
  return QColor(c.r, c.g, c.b);
}

// Key filters of the numeric fields: true rejects the key, with a beep. The
// first character's code decides: arrows (28-31), backspace (8), tab (9), Home
// (1), End (4), Delete (127), digits and "." pass both; "-" passes AllNumeric
// only. What `field` (the field or cell editor typed into; may be null) holds
// counts too: a key is rejected when the text it would leave could no longer
// begin one whole number (tesqa::CanBeginWholeNumber): a second ".", a "-"
// anywhere but first, a character typed before a "-".
bool AllNumeric(const QString& key, const QLineEdit* field);
bool PosNumeric(const QString& key, const QLineEdit* field);

// A digit, "." or "-": a character a number is typed with.
bool IsNumberCharacter(char32_t code);

// The decision of the filters without the sound.
bool RejectsKey(char32_t code, bool allowMinus, const QLineEdit* field);

}  // namespace Module1
