#include "mainwindow/ControlTable.h"

// The controls of the prescription group box.
namespace tesqa::gui {

std::span<const ControlRow> PrescriptionRows() {
  static const std::vector<ControlRow> rows = {};
  return rows;
}

}  // namespace tesqa::gui
