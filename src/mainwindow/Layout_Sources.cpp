#include "mainwindow/ControlTable.h"

// The controls of the Sources page.
namespace tesqa::gui {

std::span<const ControlRow> SourcesRows() {
  static const std::vector<ControlRow> rows = {};
  return rows;
}

}  // namespace tesqa::gui
