#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "model/NumberBounds.h"

class BrachyWndw;
class CurveRecord;
class OnDemandListbox;
class QLineEdit;

// Helpers shared by the Physics tab's methods (parameters, table, coefficients).

namespace tesqa::physicseditor {

inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// How the coefficients are shown.
inline constexpr const char* kCoefficientPattern = "-##.000000";

// Shows `text` in a field as the program's own, replacing what was typed. A text
// that is already shown is left in place: the field the focus has just entered
// keeps its selection, so what the user types next replaces the value.
// True when the text was written.
bool ShowText(QLineEdit* field, const QString& text);
// The stored `value` in `field` with `pattern`, as ShowText shows it.
void ShowStoredNumber(QLineEdit* field, double value, const char* pattern);

// What a commit did with the text of a number field.
enum class Committed { Nothing, Written, Refused };

// The number the user typed into `field`, written into `target` only when the
// text was changed since the program last wrote it: a rounded display value never
// replaces the stored one, while a typed value is written even when it looks the
// same. A number that is not finite or lies beyond `bound` is refused with a beep;
// the field then shows `target` again with `pattern`.
Committed CommitTypedNumber(QLineEdit* field, double& target, const char* pattern,
                            double bound = tesqa::bounds::kFactor);

// What cell (row, column) of the table shows for its stored point in list mode
// `mode`: "---" where its curve has no such point.
QString StoredCellText(int64_t mode, int64_t row, int64_t column);

// The curve whose pair of table columns starts at `column` in list mode `mode`,
// as the table shows it; null when the mode or the column holds none.
CurveRecord* CurveOfColumn(int64_t mode, int64_t column);

// Selects `row` of the table alone (nothing when out of range) with its signals
// blocked and without moving the current cell, so an open cell editor stays.
void SelectRowKeepingCurrent(OnDemandListbox* list, int64_t row);

// Text the user typed into a parameter field is committed when the focus leaves the
// field, as Return would, so a press elsewhere never throws it away.
void CommitParameterFieldsWhenLeft(BrachyWndw& w);

}  // namespace tesqa::physicseditor
