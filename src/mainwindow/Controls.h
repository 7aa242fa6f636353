#pragma once

#include <climits>
#include <filesystem>
#include <functional>
#include <vector>

#include <QColor>
#include <QList>
#include <QRadioButton>
#include <QRect>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>

#include "mainwindow/FittedCaption.h"

class QLineEdit;
class QMimeData;
class QPainter;
class QToolButton;

// The control kinds that Qt lacks, and the small value types their events carry.

// Marks a control that is no element of a control array.
inline constexpr int kNoIndex = INT_MIN;

// A file or folder handed to the program; an empty path stands for none.
using FolderItem = std::filesystem::path;

// What a drag brought: the local files and folders it carries, in order.
struct DragItem {
  std::vector<FolderItem> items;
  bool HasFolderItem() const { return !items.empty(); }
  const FolderItem& Folder() const { return items.front(); }
};

// The local files and folders a drag carries.
DragItem DragItemOf(const QMimeData* mime);

// The drawing context of a list's cell or heading. A paint handler may paint
// through `painter` and set `foreColor` and `bold`; the list then draws the text
// with what the handler left.
struct Graphics {
  QPainter* painter = nullptr;
  QRect rect;
  QColor foreColor;
  bool bold = false;

  void FillRect(const QColor& color) const;
};

// Two stacked arrow buttons; one step per click, Up and Down keys when focused.
class UpDownArrows : public QWidget {
  Q_OBJECT
 public:
  explicit UpDownArrows(QWidget* parent = nullptr);

 Q_SIGNALS:
  void Up();
  void Down();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

// A filled, optionally bordered rectangle.
class Rectangle : public QWidget {
  Q_OBJECT
 public:
  explicit Rectangle(QWidget* parent = nullptr);

  QColor FillColor{255, 255, 255};
  QColor BorderColor{0, 0, 0};
  double BorderThickness = 0.0;

  void SetFillColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A rectangle with rounded corners; it may hold other controls.
class RoundRectangle : public Rectangle {
  Q_OBJECT
 public:
  explicit RoundRectangle(QWidget* parent = nullptr);

  double CornerWidth = 0.0;
  double CornerHeight = 0.0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A surface that its Paint handler draws.
class Canvas : public QWidget {
  Q_OBJECT
 public:
  explicit Canvas(QWidget* parent = nullptr);

  std::function<void(QPainter&, const QList<QRect>&)> onPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

// An element of a control array of radio buttons: its Index tells the elements apart.
class IndexedRadioButton : public FittedRadioButton {
  Q_OBJECT
 public:
  IndexedRadioButton(int index, QWidget* parent = nullptr);
  const int Index;
};

// The text colour for a selected row on `highlight`: `wanted` (the platform's
// selected text) where it reads there at 4.5:1 or better, else whichever of
// `wanted`, black and white reads best. Small smoothed text never reaches the full
// colour it is drawn in, so the margin above 3:1 keeps its strokes at 3:1.
QColor TextOnSelection(const QColor& highlight, const QColor& wanted);

// The events of a multi-column list that its owner binds.
struct ListHandlers {
  std::function<bool(Graphics&, int row, int column)> onCellBackgroundPaint;
  std::function<bool(Graphics&, int row, int column, int x, int y)> onCellTextPaint;
  std::function<bool(Graphics&, int column)> onHeaderBackgroundPaint;
  std::function<bool(Graphics&, int column)> onHeaderContentPaint;
  std::function<bool(int column)> onHeaderPressed;
  std::function<bool(int row, int column, int x, int y)> onCellClick;
  std::function<bool(int row, int column, const QString& key)> onCellKeyDown;
  std::function<void(int row, int column)> onCellAction;
  std::function<void(int row, int column)> onCellLostFocus;
  std::function<void(const DragItem&, int action)> onDropObject;
};

// A multi-column list whose cells and headings its handlers may paint, on a view
// of either kind: one that holds an item per cell, or one that asks a model.
template <class View>
class ListboxOf : public View, public ListHandlers {
 public:
  explicit ListboxOf(QWidget* parent = nullptr);

  // Sets the relative column widths from a text such as "25%,25%,*".
  void SetColumnWidths(const QString& widths);
  const QString& ColumnWidths() const { return columnWidths_; }

  // The font the heading of `column` was last drawn in: smaller than the list's
  // where the heading would not fit its column otherwise.
  QFont DrawnHeadingFont(int column) const;

  // One row selected at a time, cells edited only by the program, never sorted.
  void UseSingleRowSelection();

  // The editor of cell (row, column): the open one, or the one whose closing is
  // being reported; null when there is none. Its modified state tells whether the
  // user typed in it.
  QLineEdit* CellEditor(int row, int column) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ApplyColumnWidths();
  void FitRowsToFont();
  static constexpr int kRowPadding = 6;
  QString columnWidths_;
  // The widths of the list and of its viewport when the shares were last applied.
  int sharesAppliedAt_ = -1;
  int viewportAtShares_ = -1;
  bool applyingShares_ = false;
  bool userWidths_ = false;  // the user has set a column's width since
  QPoint pressAt_;           // in the viewport
  int pressRow_ = -1;
  int pressColumn_ = -1;
};

extern template class ListboxOf<QTableWidget>;
extern template class ListboxOf<QTableView>;

// A list that holds an item per cell: for lists of a few hundred rows.
class Listbox : public ListboxOf<QTableWidget> {
  Q_OBJECT
 public:
  explicit Listbox(QWidget* parent = nullptr);
};
