#include "mainwindow/ControlTable.h"

// The controls of the group box "QA dose calculation point".
namespace tesqa::gui {

std::span<const ControlRow> CheckPointRows() {
  static const std::vector<ControlRow> rows = {};
  return rows;
}

}  // namespace tesqa::gui
