#pragma once

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QList>
#include <QRadioButton>
#include <QRect>
#include <QSurfaceFormat>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>

#include "mainwindow/FittedCaption.h"

class QLineEdit;
class QMimeData;
class QPainter;
class QToolButton;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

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
// selected text) where it reads at 3:1 or better there, else black or white,
// whichever reads better.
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

class ListModel;

// A list whose cells hold no items: a cell's text is asked for when the cell is
// shown, so a list of any number of rows costs what its visible part costs. A
// text that the program or a cell editor writes is kept for that cell until its
// rows are replaced.
class ModelListbox : public ListboxOf<QTableView> {
  Q_OBJECT
 public:
  // The text of cell (row, column) where none was written.
  using CellText = std::function<QString(int row, int column)>;

  explicit ModelListbox(QWidget* parent = nullptr);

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

 Q_SIGNALS:
  void itemSelectionChanged();

 private:
  ListModel* cells_;
};

// An OpenGL view. It draws offscreen, in an OpenGL context of its own, into an
// image of its size in device pixels, and paints that image like any control:
// its window stays a raster window, so the rest of the window repaints without
// OpenGL. The context is made at the first frame; where none can be made the
// surface shows a plain placeholder and the run says so once in the log.
class OpenGLSurface : public QWidget {
  Q_OBJECT
 public:
  explicit OpenGLSurface(QWidget* parent = nullptr);
  ~OpenGLSurface() override;

  std::function<void()> onOpen;    // once, when the context is made, with it current
  std::function<bool()> onRender;  // false: show the frame just drawn
  std::function<void()> onResized;

  // What the context and its image are made with; set before the first frame.
  QSurfaceFormat Format() const { return format_; }
  void SetFormat(const QSurfaceFormat& format) { format_ = format; }

  // Whether the surface draws with OpenGL; its context is made at its first frame.
  bool HasContext() const { return context_ != nullptr; }
  // Makes the view's context current, drawing into its image; false while it
  // has no working one.
  bool MakeCurrent();
  // Draws a frame into the image now and asks for it to be painted. A hidden
  // surface draws when it is next painted.
  void Render();
  // Asks for the surface to be painted: with a new frame, unless one was drawn
  // since it was last painted.
  void Refresh();
  // The surface's size in device pixels: the size of its frames.
  QSize DevicePixels() const;
  // What the view shows of the scene as it stands: its frame (device pixels,
  // with their ratio), drawn first where none is drawn yet or a change is not yet
  // drawn; the placeholder's picture where there is no OpenGL; a null picture
  // where no frame could be drawn.
  QImage Picture();
  // Whether OpenGL contexts can be made on this platform at all.
  static bool OpenGLAvailable();
  // Says once in the run that the 3D views go without OpenGL, and why.
  static void ReportNoOpenGL(const std::string& why);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool MakeContext();
  // Draws a frame into the image; false when none could be drawn.
  bool DrawFrame();
  void Fail(const std::string& why);

  QSurfaceFormat format_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> offscreen_;
  std::unique_ptr<QOpenGLFramebufferObject> target_;
  QImage frame_;
  bool failed_ = false;           // no context could be made: the placeholder for good
  bool stale_ = true;             // the next paint draws a frame first
  bool drawnSincePaint_ = false;  // a frame waits to be painted
  bool shown_ = false;            // shown once: there is a scene to capture
};
