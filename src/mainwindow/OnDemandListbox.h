#pragma once

#include <QString>
#include <QStringList>
#include <QTableView>

#include "mainwindow/Controls.h"
#include "mainwindow/OnDemandCells.h"

// A list whose cells hold no items, for any number of rows: a cell's text is
// asked for when the cell is shown; a text that the program or a cell editor
// writes is kept for that cell until its rows are replaced.
class OnDemandListbox : public ListboxOf<QTableView> {
  Q_OBJECT
 public:
  // The text of cell (row, column) where none was written.
  using CellText = OnDemandCells::CellText;

  explicit OnDemandListbox(QWidget* parent = nullptr);

  int rowCount() const;
  int columnCount() const;
  void setColumnCount(int columns);
  // Replaces every row by `rows` rows whose texts `text` gives ("" without it);
  // the cells are plain again.
  void SetRows(int rows, CellText text = {});

  QString Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);
  void SetHeading(int column, const QString& text);
  void setHorizontalHeaderLabels(const QStringList& headings);
  void SetColumnAlignment(int column, Qt::Alignment alignment);
  // Cell (row, column) may be opened for editing until the rows are replaced.
  void SetCellEditable(int row, int column);

  void setCurrentCell(int row, int column);
  int currentRow() const { return currentIndex().row(); }
  int currentColumn() const { return currentIndex().column(); }

  // Typed characters never search the rows: only the owner's keys move the selection.
  void keyboardSearch(const QString&) override {}

 Q_SIGNALS:
  void itemSelectionChanged();

 private:
  OnDemandCells* cells_;
};
