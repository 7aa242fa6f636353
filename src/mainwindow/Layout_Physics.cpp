#include "mainwindow/ControlTable.h"

// The controls of the Physics page, but its coefficient groups.
namespace tesqa::gui {

std::span<const ControlRow> PhysicsRows() {
  static const std::vector<ControlRow> rows = {};
  return rows;
}

}  // namespace tesqa::gui
