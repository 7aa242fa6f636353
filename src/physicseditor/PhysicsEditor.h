#pragma once

#include <cstdint>
#include <string>

#include <QString>

class BrachyWndw;
class CurveRecord;
class Listbox;
class QLineEdit;

// Helpers shared by the Physics tab's methods (parameters, table, coefficients).

namespace tesqa::physicseditor {

inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The number the user typed into `field`, written into `target` only when the
// text was changed since the program last wrote it: a rounded display value
// never replaces the stored one. True when written.
bool CommitTypedNumber(const QLineEdit* field, double& target);

// The curve whose pair of table columns starts at `column` in list mode `mode`,
// as the table shows it; null when the mode or the column holds none.
CurveRecord* CurveOfColumn(int64_t mode, int64_t column);

// Selects `row` of the table alone (nothing when out of range) with its signals
// blocked and without moving the current cell, so an open cell editor stays.
void SelectRowKeepingCurrent(Listbox* list, int64_t row);

// Text the user typed into a parameter field is committed when the focus leaves the
// field, as Return would, so a press elsewhere never throws it away.
void CommitParameterFieldsWhenLeft(BrachyWndw& w);

}  // namespace tesqa::physicseditor
