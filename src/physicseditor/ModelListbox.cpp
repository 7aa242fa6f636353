/*
 * A table view that keeps its cells in a PhysicsTableModel it creates with itself as parent, and
 * passes each row, column, text, heading, alignment and edit call on to that model; selection
 * changes come out through itemSelectionChanged.
 */
#include "physicseditor/ModelListbox.h"

#include <utility>

#include <QItemSelectionModel>

ModelListbox::ModelListbox(QWidget* parent)
    : ListboxOf<QTableView>(parent), cells_(new PhysicsTableModel(this)) {
  setModel(cells_);
  // Connected after setModel, because setting a model gives the view a new selection model, and
  // one fetched earlier would not signal.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ModelListbox::itemSelectionChanged);
}

int ModelListbox::rowCount() const {
  return cells_->rowCount();
}

int ModelListbox::columnCount() const {
  return cells_->columnCount();
}

void ModelListbox::setColumnCount(int columns) {
  cells_->SetColumnCount(columns);
}

void ModelListbox::SetRows(int rows, CellText text) {
  cells_->SetRows(rows, std::move(text));
}

QString ModelListbox::Text(int row, int column) const {
  return cells_->Text(row, column);
}

void ModelListbox::SetText(int row, int column, const QString& text) {
  cells_->SetText(row, column, text);
}

void ModelListbox::SetHeading(int column, const QString& text) {
  cells_->SetHeading(column, text);
}

void ModelListbox::setHorizontalHeaderLabels(const QStringList& headings) {
  // Stops at the shorter of the two: three headings on two columns set columns 0 and 1 only, and
  // columns past the last heading keep theirs.
  for (int c = 0; c < headings.size() && c < columnCount(); ++c) SetHeading(c, headings[c]);
}

void ModelListbox::SetColumnAlignment(int column, Qt::Alignment alignment) {
  cells_->SetAlignment(column, alignment);
}

void ModelListbox::SetCellEditable(int row, int column) {
  cells_->SetEditable(row, column);
}

void ModelListbox::setCurrentCell(int row, int column) {
  setCurrentIndex(cells_->index(row, column));
}
