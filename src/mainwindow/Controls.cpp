#include "mainwindow/Controls.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QSet>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "mainwindow/ControlEvents.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/Guard.h"
#include "model/Feedback.h"

void Graphics::FillRect(const QColor& color) const {
  if (painter) painter->fillRect(rect, color);
}

namespace {

double RelativeLuminance(const QColor& c) {
  const auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The contrast ratio of two screen colours as the web's accessibility guidelines
// define it: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

QColor TextOnSelection(const QColor& highlight, const QColor& wanted) {
  if (ContrastRatio(wanted, highlight) >= 3.0) return wanted;
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  return ContrastRatio(black, highlight) >= ContrastRatio(white, highlight) ? black : white;
}

// --- UpDownArrows -------------------------------------------------------------------

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
  }
  setFocusPolicy(Qt::StrongFocus);
  // A press takes the focus, so the field being edited is left (and commits)
  // before the step.
  for (QToolButton* b : {up_, down_}) {
    connect(b, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
  }
  connect(up_, &QToolButton::clicked, this, &UpDownArrows::Up);
  connect(down_, &QToolButton::clicked, this, &UpDownArrows::Down);
}

void UpDownArrows::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

void UpDownArrows::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier) {
    Q_EMIT Up();
  } else if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
    Q_EMIT Down();
  } else {
    QWidget::keyPressEvent(event);
  }
}

// --- Rectangle, RoundRectangle -------------------------------------------------------

Rectangle::Rectangle(QWidget* parent) : QWidget(parent) {}

void Rectangle::SetFillColor(const QColor& color) {
  FillColor = color;
  update();
}

void Rectangle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), FillColor);
  if (BorderThickness > 0) {
    QPen pen(BorderColor, BorderThickness);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    const double inset = BorderThickness / 2.0;
    p.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  }
}

RoundRectangle::RoundRectangle(QWidget* parent) : Rectangle(parent) {}

void RoundRectangle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double inset = BorderThickness / 2.0;
  const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  QPainterPath path;
  path.addRoundedRect(r, CornerWidth / 2.0, CornerHeight / 2.0);
  p.fillPath(path, FillColor);
  if (BorderThickness > 0) {
    p.setPen(QPen(BorderColor, BorderThickness));
    p.drawPath(path);
  }
}

// --- Canvas -----------------------------------------------------------------------------

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent* event) {
  if (!onPaint) return;
  QPainter p(this);
  QList<QRect> areas;
  for (const QRect& r : event->region()) areas << r;
  onPaint(p, areas);
}

void Canvas::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    update();
  }
  QWidget::changeEvent(event);
}

// --- IndexedRadioButton ---------------------------------------------------------------

IndexedRadioButton::IndexedRadioButton(int index, QWidget* parent)
    : FittedRadioButton({}, parent), Index(index) {
  setProperty("Index", index);
}

// --- Listbox ------------------------------------------------------------------------------

DragItem DragItemOf(const QMimeData* mime) {
  DragItem item;
  if (!mime) return item;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) item.items.emplace_back(url.toLocalFile().toStdString());
  }
  return item;
}

namespace {

// Paints cells through the list's paint handlers and reports the keys, the end
// and the focus loss of a cell editor.
class ListDelegate : public QStyledItemDelegate {
 public:
  ListDelegate(QAbstractItemView* view, ListHandlers* handlers)
      : QStyledItemDelegate(view), list_(handlers), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (!list_->onCellBackgroundPaint && !list_->onCellTextPaint) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    Graphics g{painter, opt.rect,
               opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), false};
    painter->save();
    painter->setClipRect(opt.rect);
    bool painted = false;
    if (list_->onCellBackgroundPaint)
      painted = list_->onCellBackgroundPaint(g, index.row(), index.column());
    if (!painted) {
      const QString text = opt.text;
      opt.text.clear();
      view_->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view_);
      opt.text = text;
    }
    const QRect textRect = opt.rect.adjusted(3, 0, -3, 0);
    const int baseline =
        textRect.top() + (textRect.height() + painter->fontMetrics().ascent()) / 2 - 1;
    bool drawn = false;
    if (list_->onCellTextPaint) {
      drawn = list_->onCellTextPaint(g, index.row(), index.column(), 3, baseline - opt.rect.top());
    }
    if (!drawn) {
      QFont font = opt.font;
      font.setBold(g.bold);
      painter->setFont(font);
      painter->setPen(g.foreColor);
      const QVariant align = index.data(Qt::TextAlignmentRole);
      const int flags = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
      // A value wider than its cell is cut at its end: cut on both sides, "10.177"
      // would show as "0.177".
      painter->drawText(
          textRect, flags,
          painter->fontMetrics().elidedText(opt.text, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
      editor->setProperty("row", index.row());
      editor->setProperty("column", index.column());
      editor->installEventFilter(const_cast<ListDelegate*>(this));
    }
    return editor;
  }

  // The cell written from its own editor leaves the editor alone: rewriting the
  // same text would clear what the editor knows of the user's typing.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (line != nullptr && line->text() == index.data(Qt::EditRole).toString()) return;
    QStyledItemDelegate::setEditorData(editor, index);
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && editor->property("row").isValid()) {
      const int row = editor->property("row").toInt();
      const int column = editor->property("column").toInt();
      auto* key = static_cast<QKeyEvent*>(event);
      if (event->type() == QEvent::KeyPress &&
          (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
          !(key->modifiers() & Qt::ControlModifier)) {
        // Tab leaves the table, as elsewhere in the window: the edit ends and
        // the focus moves on instead of to the next cell.
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
        QApplication::sendEvent(view_, &tab);
        return true;
      }
      if (event->type() == QEvent::KeyPress && list_->onCellKeyDown) {
        const auto key = tesqa::gui::KeyText(*static_cast<QKeyEvent*>(event));
        if (key) {
          // The handler reads the cell: it holds what has been typed so far.
          Q_EMIT commitData(editor);
          if (list_->onCellKeyDown(row, column, *key)) return true;
        }
      } else if (event->type() == QEvent::FocusOut && list_->onCellLostFocus) {
        list_->onCellLostFocus(row, column);
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  ListHandlers* list_;  // the list's handlers
  QAbstractItemView* view_;
};

// Paints headings through the list's heading handlers.
class ListHeader : public QHeaderView {
 public:
  ListHeader(QAbstractItemView* view, ListHandlers* handlers)
      : QHeaderView(Qt::Horizontal, view), list_(handlers) {
    setSectionsClickable(true);
    connect(this, &QHeaderView::sectionPressed, this, [this](int column) {
      if (list_->onHeaderPressed) list_->onHeaderPressed(column);
    });
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!list_->onHeaderBackgroundPaint && !list_->onHeaderContentPaint) {
      QHeaderView::paintSection(painter, rect, logicalIndex);
      return;
    }
    Graphics g{painter, rect, palette().color(QPalette::ButtonText), false};
    painter->save();
    bool painted = false;
    if (list_->onHeaderBackgroundPaint) painted = list_->onHeaderBackgroundPaint(g, logicalIndex);
    if (!painted) {
      QStyleOptionHeader opt;
      initStyleOption(&opt);
      opt.rect = rect;
      opt.section = logicalIndex;
      style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    }
    bool drawn = false;
    if (list_->onHeaderContentPaint) drawn = list_->onHeaderContentPaint(g, logicalIndex);
    if (!drawn) {
      QFont font = painter->font();
      font.setBold(g.bold);
      painter->setFont(font);
      painter->setPen(g.foreColor);
      const QString text =
          model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
      // A heading wider than its column is cut at its end, never on both sides.
      const QRect area = rect.adjusted(2, 0, -2, 0);
      painter->drawText(area, Qt::AlignCenter,
                        painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
    }
    painter->restore();
  }

 private:
  ListHandlers* list_;  // the list's handlers
};

}  // namespace

template <class View>
ListboxOf<View>::ListboxOf(QWidget* parent) : View(parent) {
  View::setHorizontalHeader(new ListHeader(this, this));
  View::setItemDelegate(new ListDelegate(this, this));
  View::verticalHeader()->setVisible(false);
  View::horizontalHeader()->setMinimumSectionSize(1);  // narrow columns keep their share
  View::setSelectionBehavior(QAbstractItemView::SelectRows);
  View::setSelectionMode(QAbstractItemView::SingleSelection);
  View::setEditTriggers(QAbstractItemView::NoEditTriggers);
  View::setSortingEnabled(false);
  View::setShowGrid(true);
  View::setWordWrap(false);
  View::setAcceptDrops(true);
  View::viewport()->setAcceptDrops(true);
  View::setDragDropMode(QAbstractItemView::DropOnly);
  View::setTabKeyNavigation(false);  // Tab moves the focus on to the next control
  FitRowsToFont();
  QObject::connect(View::horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (!applyingShares_) userWidths_ = true;
  });
  // A click on a cell reports the cell, and where in it, after the list's own MouseDown.
  QObject::connect(this, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
    if (!onCellClick) return;
    int row = index.row();
    int column = index.column();
    // A handler of the press may have rebuilt the rows; the cell under the
    // press still counts while its row exists.
    const QAbstractItemModel* cells = View::model();
    if (row < 0 && pressRow_ >= 0 && pressRow_ < cells->rowCount() &&
        pressColumn_ < cells->columnCount()) {
      row = pressRow_;
      column = pressColumn_;
    }
    if (row < 0 || column < 0) return;
    const QPoint at = pressAt_ - View::visualRect(cells->index(row, column)).topLeft();
    onCellClick(row, column, at.x(), at.y());
  });
  // The end of a cell edit.
  QObject::connect(
      View::itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (!onCellAction || !editor || !editor->property("row").isValid()) return;
        onCellAction(editor->property("row").toInt(), editor->property("column").toInt());
      });
}

template <class View>
void ListboxOf<View>::FitRowsToFont() {
  // A row is a line of the list's font and a little air; the style's default is
  // made for larger fonts.
  View::verticalHeader()->setMinimumSectionSize(1);
  View::verticalHeader()->setDefaultSectionSize(View::fontMetrics().height() + kRowPadding);
}

template <class View>
void ListboxOf<View>::UseSingleRowSelection() {
  View::setSelectionMode(QAbstractItemView::SingleSelection);
  View::setSelectionBehavior(QAbstractItemView::SelectRows);
  View::setEditTriggers(QAbstractItemView::NoEditTriggers);
  View::setSortingEnabled(false);
  View::horizontalHeader()->setSortIndicatorShown(false);
  View::horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

template <class View>
QLineEdit* ListboxOf<View>::CellEditor(int row, int column) const {
  // A closed editor is deleted later: until then it is still the viewport's child,
  // after any older one of the same cell.
  const QList<QLineEdit*> editors = View::viewport()->template findChildren<QLineEdit*>();
  for (auto it = editors.rbegin(); it != editors.rend(); ++it) {
    const QVariant r = (*it)->property("row");
    if (r.isValid() && r.toInt() == row && (*it)->property("column").toInt() == column) return *it;
  }
  return nullptr;
}

template <class View>
void ListboxOf<View>::SetColumnWidths(const QString& widths) {
  columnWidths_ = widths;
  ApplyColumnWidths();
}

template <class View>
void ListboxOf<View>::ApplyColumnWidths() {
  if (columnWidths_.isEmpty()) return;
  sharesAppliedAt_ = View::width();
  viewportAtShares_ = View::viewport()->width();
  const QScopedValueRollback<bool> applying(applyingShares_, true);
  const QStringList parts = columnWidths_.split(',');
  const int total = View::viewport()->width();
  const int columns = View::model()->columnCount();
  int used = 0;
  int star = -1;
  for (int c = 0; c < columns && c < parts.size(); ++c) {
    QString part = parts[c].trimmed();
    if (part == "*") {
      star = c;
      continue;
    }
    int width = 0;
    if (part.endsWith('%')) {
      part.chop(1);
      width = static_cast<int>(total * part.toDouble() / 100.0);
    } else {
      width = part.toInt();
    }
    View::setColumnWidth(c, width);
    used += width;
  }
  if (star >= 0) View::setColumnWidth(star, std::max(0, total - used));
}

template <class View>
void ListboxOf<View>::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  // The viewport's resizes come here too (a scroll bar shown after the user
  // widened a column): once the user has set a column's width, only a new
  // width of the list itself applies the shares again.
  if (View::width() != sharesAppliedAt_) {
    userWidths_ = false;
  } else if (userWidths_ || View::viewport()->width() == viewportAtShares_) {
    return;
  }
  ApplyColumnWidths();
}

template <class View>
void ListboxOf<View>::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    View::viewport()->update();
    View::horizontalHeader()->viewport()->update();
  }
  if (event->type() == QEvent::FontChange) FitRowsToFont();
  View::changeEvent(event);
}

template <class View>
void ListboxOf<View>::mousePressEvent(QMouseEvent* event) {
  pressAt_ = event->position().toPoint();
  const QModelIndex at = View::indexAt(pressAt_);
  pressRow_ = at.row();
  pressColumn_ = at.column();
  View::mousePressEvent(event);
}

template <class View>
void ListboxOf<View>::dragEnterEvent(QDragEnterEvent* event) {
  if (onDropObject) {  // every drag: the drop decides and reports
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

template <class View>
void ListboxOf<View>::dragMoveEvent(QDragMoveEvent* event) {
  if (onDropObject) {  // every drag: the drop decides and reports
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

template <class View>
void ListboxOf<View>::dropEvent(QDropEvent* event) {
  if (!onDropObject) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  onDropObject(DragItemOf(event->mimeData()), static_cast<int>(event->dropAction()));
}

template class ListboxOf<QTableWidget>;
template class ListboxOf<QTableView>;

Listbox::Listbox(QWidget* parent) : ListboxOf<QTableWidget>(parent) {}

// --- ModelListbox -----------------------------------------------------------------------

// The cells of a ModelListbox: their count, the texts written into them, and
// where to ask for the others.
class ListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : rows_;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(alignment_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
      const int align = alignment_[static_cast<size_t>(index.column())];
      return align != 0 ? QVariant(align) : QVariant();
    }
    return {};
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::EditRole) return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_.contains(Key(index.row(), index.column()))) f |= Qt::ItemIsEditable;
    return f;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(headings_.size()) && headings_[size_t(section)]) {
      return *headings_[static_cast<size_t>(section)];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
  }

  QString Text(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return {};
    const auto written = written_.constFind(Key(row, column));
    if (written != written_.cend()) return *written;
    return text_ ? text_(row, column) : QString();
  }

  void SetText(int row, int column, const QString& text) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return;
    // A text that the cell would show anyway needs no keeping.
    if (text_ && text_(row, column) == text) {
      written_.remove(Key(row, column));
    } else {
      written_.insert(Key(row, column), text);
    }
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
  }

  void SetRows(int rows, ModelListbox::CellText text) {
    if (rows_ > 0) {
      beginRemoveRows({}, 0, rows_ - 1);
      rows_ = 0;
      endRemoveRows();
    }
    text_ = std::move(text);
    Forget();
    if (rows > 0) {
      beginInsertRows({}, 0, rows - 1);
      rows_ = rows;
      endInsertRows();
    }
  }

  void SetColumnCount(int columns) {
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
      const auto gone = [columns](quint64 key) { return int(key & 0xffffffffu) >= columns; };
      written_.removeIf([&](const auto& entry) { return gone(entry.key()); });
      editable_.removeIf([&](quint64 key) { return gone(key); });
      endRemoveColumns();
    }
  }

  void SetHeading(int column, const QString& text) {
    if (column < 0 || column >= columnCount()) return;
    headings_[static_cast<size_t>(column)] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
  }

  void SetAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= columnCount()) return;
    alignment_[static_cast<size_t>(column)] = static_cast<int>(alignment);
    if (rows_ > 0) Q_EMIT dataChanged(index(0, column), index(rows_ - 1, column));
  }

  void SetEditable(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return;
    editable_.insert(Key(row, column));
  }

 private:
  static quint64 Key(int row, int column) {
    return (quint64(quint32(row)) << 32) | quint32(column);
  }
  void Forget() {
    written_.clear();
    editable_.clear();
  }

  int rows_ = 0;
  std::vector<int> alignment_;  // per column; 0 the list's default
  std::vector<std::optional<QString>> headings_;
  ModelListbox::CellText text_;
  QHash<quint64, QString> written_;
  QSet<quint64> editable_;
};

ModelListbox::ModelListbox(QWidget* parent)
    : ListboxOf<QTableView>(parent), cells_(new ListModel(this)) {
  setModel(cells_);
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

// --- OpenGLSurface -------------------------------------------------------------------------

namespace {

constexpr GLenum kRgb8 = 0x8051;  // 24-bit colour, as the captures expect
constexpr GLenum kBgra = 0x80E1;

bool PlatformWithoutOpenGL() {
  const QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

// The frame in the bound framebuffer, upright; null when it cannot be read.
QImage ReadFrame(QOpenGLFunctions& gl, QSize size) {
  // Four bytes a pixel in the order of the image's words, so rows need no padding.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  QImage frame(size, QImage::Format_RGB32);
  const GLenum order = kBgra;
#else
  QImage frame(size, QImage::Format_RGBX8888);
  const GLenum order = GL_RGBA;
#endif
  if (frame.isNull()) return {};
  // Errors that the drawing left behind are not this read's.
  for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) continue;
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(0, 0, size.width(), size.height(), order, GL_UNSIGNED_BYTE, frame.bits());
  if (gl.glGetError() != GL_NO_ERROR) return {};
  frame.mirror();  // OpenGL counts rows from the bottom
  return frame;
}

}  // namespace

OpenGLSurface::OpenGLSurface(QWidget* parent) : QWidget(parent) {
  format_.setVersion(2, 1);
  format_.setProfile(QSurfaceFormat::CompatibilityProfile);
  format_.setRedBufferSize(8);
  format_.setGreenBufferSize(8);
  format_.setBlueBufferSize(8);
  format_.setDepthBufferSize(24);
  format_.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

OpenGLSurface::~OpenGLSurface() {
  // The framebuffer goes with its context current.
  if (context_ && context_->makeCurrent(offscreen_.get())) {
    target_.reset();
    context_->doneCurrent();
  }
}

bool OpenGLSurface::OpenGLAvailable() {
  static const bool available = [] {
    if (PlatformWithoutOpenGL()) return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    return surface.isValid() && context.makeCurrent(&surface);
  }();
  return available;
}

void OpenGLSurface::ReportNoOpenGL(const std::string& why) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  tesqa::CurrentFeedback().SystemLog("OpenGL error: " + why +
                                     "; the 3D views show a blank placeholder");
}

void OpenGLSurface::Fail(const std::string& why) {
  target_.reset();
  if (context_) context_->doneCurrent();
  offscreen_.reset();
  context_.reset();
  failed_ = true;
  ReportNoOpenGL(why);
}

bool OpenGLSurface::MakeContext() {
  if (context_) return context_->makeCurrent(offscreen_.get());
  // Where one surface could make no context, the next would fail alike.
  static bool noContexts = false;
  if (failed_ || noContexts) {
    failed_ = true;
    return false;
  }
  if (PlatformWithoutOpenGL()) {
    Fail("the platform \"" + QGuiApplication::platformName().toStdString() + "\" has no OpenGL");
    return false;
  }
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(format_);
  if (!context_->create()) {
    noContexts = true;
    Fail("no OpenGL context could be made");
    return false;
  }
  offscreen_ = std::make_unique<QOffscreenSurface>(screen());
  offscreen_->setFormat(context_->format());
  offscreen_->create();
  if (!offscreen_->isValid() || !context_->makeCurrent(offscreen_.get())) {
    Fail("no OpenGL context could be made current");
    return false;
  }
  if (!QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context_.get()) ||
      !QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
    Fail("the OpenGL context has no OpenGL 1.1 or no framebuffer objects");
    return false;
  }
  return true;
}

bool OpenGLSurface::MakeCurrent() {
  if (!context_ || !target_ || !context_->makeCurrent(offscreen_.get())) return false;
  return target_->bind() && QOpenGLContext::currentContext() == context_.get();
}

bool OpenGLSurface::DrawFrame() {
  const QSize pixels = DevicePixels();
  if (pixels.isEmpty() || !MakeContext()) return false;
  const bool opening = !target_;
  const bool resized = !target_ || target_->size() != pixels;
  if (resized) {
    target_.reset();
    QOpenGLFramebufferObjectFormat format;
    format.setInternalTextureFormat(kRgb8);
    format.setAttachment(format_.depthBufferSize() > 0 ? QOpenGLFramebufferObject::Depth
                                                       : QOpenGLFramebufferObject::NoAttachment);
    target_ = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    if (!target_->isValid()) {
      Fail("no OpenGL framebuffer of " + std::to_string(pixels.width()) + " x " +
           std::to_string(pixels.height()) + " pixels could be made");
      return false;
    }
  }
  target_->bind();
  if (opening && onOpen) tesqa::gui::Guarded([&] { onOpen(); });
  if (resized && onResized) tesqa::gui::Guarded([&] { onResized(); });
  const bool keep = onRender && tesqa::gui::Guarded([&] { return onRender(); });
  if (!keep && MakeCurrent()) {  // a handler may have made another context current
    frame_ = ReadFrame(*context_->functions(), pixels);
    frame_.setDevicePixelRatio(devicePixelRatioF());
  }
  stale_ = false;
  return true;
}

void OpenGLSurface::Render() {
  if (!isVisible()) {
    stale_ = true;
    return;
  }
  if (DrawFrame()) drawnSincePaint_ = true;
  update();
}

void OpenGLSurface::Refresh() {
  if (!drawnSincePaint_) stale_ = true;
  update();
}

QSize OpenGLSurface::DevicePixels() const {
  const qreal ratio = devicePixelRatioF();
  return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

QImage OpenGLSurface::Picture() {
  // A print may come before the first paint, or before a change's paint.
  if (shown_ && !failed_ && (stale_ || frame_.isNull() || frame_.size() != DevicePixels())) {
    DrawFrame();
  }
  if (!frame_.isNull()) return frame_;
  if (failed_) return grab().toImage();
  return {};
}

void OpenGLSurface::paintEvent(QPaintEvent*) {
  if (stale_ || (!frame_.isNull() && frame_.size() != DevicePixels())) DrawFrame();
  drawnSincePaint_ = false;
  QPainter p(this);
  if (!failed_ && !frame_.isNull()) {
    p.drawImage(QPointF(0, 0), frame_);
    return;
  }
  // No frame here: a plain placeholder in the scheme's colours.
  const bool dark = tesqa::gui::IsDarkMode();
  p.fillRect(rect(), dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
  p.setPen(dark ? QColor(128, 128, 128) : QColor(160, 160, 160));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void OpenGLSurface::resizeEvent(QResizeEvent*) {
  stale_ = true;  // the image follows the surface's size
}

void OpenGLSurface::showEvent(QShowEvent* event) {
  shown_ = true;
  QWidget::showEvent(event);
}

void OpenGLSurface::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    Refresh();  // the scene has a light and a dark scheme
  }
  QWidget::changeEvent(event);
}
