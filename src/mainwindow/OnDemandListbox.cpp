/*
 * Shows the rows of an OnDemandCells model, which it creates as its own child, and forwards each
 * row, text, heading, alignment and editability call to that model unchanged. The model's
 * selection changes are passed on as itemSelectionChanged.
 */
#include "mainwindow/OnDemandListbox.h"

#include <utility>

#include <QItemSelectionModel>

OnDemandListbox::OnDemandListbox(QWidget* parent)
    : ListboxOf<QTableView>(parent), cells_(new OnDemandCells(this)) {
  setModel(cells_);
  // selectionModel() is only available after setModel, so this connection must follow it.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &OnDemandListbox::itemSelectionChanged);
}

int OnDemandListbox::rowCount() const {
  return cells_->rowCount();
}

int OnDemandListbox::columnCount() const {
  return cells_->columnCount();
}

void OnDemandListbox::setColumnCount(int columns) {
  cells_->SetColumnCount(columns);
}

void OnDemandListbox::SetRows(int rows, CellText text) {
  cells_->SetRows(rows, std::move(text));
}

QString OnDemandListbox::Text(int row, int column) const {
  return cells_->Text(row, column);
}

void OnDemandListbox::SetText(int row, int column, const QString& text) {
  cells_->SetText(row, column, text);
}

void OnDemandListbox::SetHeading(int column, const QString& text) {
  cells_->SetHeading(column, text);
}

void OnDemandListbox::setHorizontalHeaderLabels(const QStringList& headings) {
  // Labels beyond the current column count are ignored; this never adds columns.
  for (int c = 0; c < headings.size() && c < columnCount(); ++c) SetHeading(c, headings[c]);
}

void OnDemandListbox::SetColumnAlignment(int column, Qt::Alignment alignment) {
  cells_->SetAlignment(column, alignment);
}

void OnDemandListbox::SetCellEditable(int row, int column) {
  cells_->SetEditable(row, column);
}

void OnDemandListbox::setCurrentCell(int row, int column) {
  // A row or column out of range gives an invalid index from the model.
  setCurrentIndex(cells_->index(row, column));
}
