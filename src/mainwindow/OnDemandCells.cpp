/*
 * Answers a view's queries for cell text from two places: a text written into the cell (written_),
 * else the CellText callback text_, which is asked only for the cells the view requests. Edits
 * reach SetText through setData. Rows and columns change separately: SetRows resets the whole
 * model and forgets every written text and editable mark, while SetColumnCount inserts or removes
 * columns and drops per-cell state beyond the new count. Each cell's state is keyed by Key, with
 * the row in the high 32 bits and the column in the low 32 bits.
 */
#include "mainwindow/OnDemandCells.h"

#include <algorithm>
#include <utility>

int OnDemandCells::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int OnDemandCells::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(alignment_.size());
}

QVariant OnDemandCells::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) {
    // A valid index always has column < columnCount(), which is alignment_.size(), so this read
    // stays in range. Returning an empty QVariant for 0 leaves the view's own default alignment.
    const int align = alignment_[static_cast<size_t>(index.column())];
    return align != 0 ? QVariant(align) : QVariant();
  }
  return {};
}

bool OnDemandCells::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  SetText(index.row(), index.column(), value.toString());
  return true;
}

Qt::ItemFlags OnDemandCells::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only cells marked by SetEditable can open an editor. The marks are cleared by SetRows and by
  // removing their column.
  if (editable_.contains(Key(index.row(), index.column()))) f |= Qt::ItemIsEditable;
  return f;
}

QVariant OnDemandCells::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < static_cast<int>(headings_.size()) && headings_[size_t(section)]) {
    return *headings_[static_cast<size_t>(section)];
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

QString OnDemandCells::Text(int row, int column) const {
  // Any cell outside the current rows and columns reads as empty text, without asking text_.
  if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return {};
  const auto written = written_.constFind(Key(row, column));
  if (written != written_.cend()) return *written;
  return text_ ? text_(row, column) : QString();
}

void OnDemandCells::SetText(int row, int column, const QString& text) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return;
  // A text that the cell would show anyway needs no keeping.
  if (text_ && text_(row, column) == text) {
    written_.remove(Key(row, column));
  } else {
    written_.insert(Key(row, column), text);
  }
  const QModelIndex at = index(row, column);
  // Announced even when the text is unchanged or was dropped from written_, so the view always
  // repaints the cell.
  Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

void OnDemandCells::SetRows(int rows, CellText text) {
  // A full reset rather than row inserts: all row indexes and per-cell state become meaningless
  // once text_ is replaced.
  beginResetModel();
  rows_ = std::max(0, rows);
  text_ = std::move(text);
  // Cleared between the begin and end calls, so the view never sees a written text or editable
  // mark from the old rows.
  Forget();
  endResetModel();
}

void OnDemandCells::SetColumnCount(int columns) {
  columns = std::max(0, columns);
  const int had = columnCount();
  if (columns > had) {
    beginInsertColumns({}, had, columns - 1);
    alignment_.resize(static_cast<size_t>(columns), 0);
    headings_.resize(static_cast<size_t>(columns));
    endInsertColumns();
  } else if (columns < had) {
    beginRemoveColumns({}, columns, had - 1);
    alignment_.resize(static_cast<size_t>(columns));
    headings_.resize(static_cast<size_t>(columns));
    // The low 32 bits of a key are the column. For example, Key(3, 5) has low bits 5; with columns
    // = 4, 5 >= 4, so that cell's text and mark are dropped.
    const auto gone = [columns](quint64 key) { return int(key & 0xffffffffu) >= columns; };
    written_.removeIf([&](const auto& entry) { return gone(entry.key()); });
    editable_.removeIf([&](quint64 key) { return gone(key); });
    endRemoveColumns();
  }
}

void OnDemandCells::SetHeading(int column, const QString& text) {
  if (column < 0 || column >= columnCount()) return;
  headings_[static_cast<size_t>(column)] = text;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void OnDemandCells::SetAlignment(int column, Qt::Alignment alignment) {
  if (column < 0 || column >= columnCount()) return;
  alignment_[static_cast<size_t>(column)] = static_cast<int>(alignment);
  // Repaints the whole column. With no rows nothing is emitted, because index(-1, column) would be
  // invalid.
  if (rows_ > 0) Q_EMIT dataChanged(index(0, column), index(rows_ - 1, column));
}

void OnDemandCells::SetEditable(int row, int column) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return;
  editable_.insert(Key(row, column));
}

void OnDemandCells::Forget() {
  written_.clear();
  editable_.clear();
}
