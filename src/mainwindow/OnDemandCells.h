#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>

// The cells of an OnDemandListbox: their count, the texts written into them, and
// where to ask for the others. A cell's text is asked for when it is shown, so a
// table of any number of rows costs what its visible part costs.
class OnDemandCells : public QAbstractTableModel {
 public:
  // The text of cell (row, column) where none was written.
  using CellText = std::function<QString(int row, int column)>;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QString Text(int row, int column) const;
  void SetText(int row, int column, const QString& text);
  // Replaces every row by `rows` rows whose texts `text` gives ("" without it);
  // the cells are plain again.
  void SetRows(int rows, CellText text);
  void SetColumnCount(int columns);
  void SetHeading(int column, const QString& text);
  void SetAlignment(int column, Qt::Alignment alignment);
  // Cell (row, column) may be opened for editing until the rows are replaced.
  void SetEditable(int row, int column);

 private:
  static quint64 Key(int row, int column) {
    return (quint64(quint32(row)) << 32) | quint32(column);
  }
  void Forget();

  int rows_ = 0;
  std::vector<int> alignment_;  // per column; 0 the list's default
  std::vector<std::optional<QString>> headings_;
  CellText text_;
  QHash<quint64, QString> written_;
  QSet<quint64> editable_;
};
