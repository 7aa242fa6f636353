#include "mainwindow/ControlTable.h"

// The controls of the coefficient groups of the Physics page.
namespace tesqa::gui {

std::span<const ControlRow> PhysicsCoefficientRows() {
  static const std::vector<ControlRow> rows = {};
  return rows;
}

}  // namespace tesqa::gui
