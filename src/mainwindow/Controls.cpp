#include "mainwindow/Controls.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "mainwindow/ControlEvents.h"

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
  // Black or white reads at 4.58:1 or better on any colour.
  constexpr double kMargin = 4.5;
  if (ContrastRatio(wanted, highlight) >= kMargin) return wanted;
  QColor best = wanted;
  for (const QColor other : {QColor(0, 0, 0), QColor(255, 255, 255)}) {
    if (ContrastRatio(other, highlight) > ContrastRatio(best, highlight)) best = other;
  }
  return best;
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

// Paints headings through the list's heading handlers. A heading that does not
// fit its column is drawn just small enough to fit, as captions are.
class ListHeader : public QHeaderView {
 public:
  ListHeader(QAbstractItemView* view, ListHandlers* handlers)
      : QHeaderView(Qt::Horizontal, view), list_(handlers) {
    setSectionsClickable(true);
    connect(this, &QHeaderView::sectionPressed, this, [this](int column) {
      if (list_->onHeaderPressed) list_->onHeaderPressed(column);
    });
  }

  // The font the heading of `column` was last drawn in; the header's own before then.
  QFont DrawnFont(int column) const { return drawn_.value(column, font()); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    shared_.reset();  // the headings, the columns or the font may have changed
    QHeaderView::paintEvent(event);
  }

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
      const QString text = HeadingText(logicalIndex);
      const QRect area = rect.adjusted(kMargin, 0, -kMargin, 0);
      const QFont shared = SharedFont(font);
      drawn_.insert(logicalIndex, shared);
      painter->setFont(shared);
      painter->setPen(g.foreColor);
      // A column the user made narrower than even half the size needs is cut at
      // the heading's end, never on both sides.
      painter->drawText(area, Qt::AlignCenter,
                        painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
    }
    painter->restore();
  }

 private:
  static constexpr int kMargin = 2;  // each side of a heading

  QString HeadingText(int column) const {
    return model() ? model()->headerData(column, orientation()).toString() : QString();
  }

  // The font of every heading of the list drawn in `font`: the largest size at
  // which each heading fits its column. A heading that does not fit even at half
  // the size (a column the user made that narrow) is cut, and does not make the
  // others smaller. Worked out once for each painting.
  QFont SharedFont(const QFont& font) const {
    if (shared_ && shared_->first == font) return shared_->second;
    const auto sizeOf = [](const QFont& f) {
      return f.pixelSize() > 0 ? qreal(f.pixelSize()) : f.pointSizeF();
    };
    QFont shared = font;
    for (int column = 0; column < count(); ++column) {
      if (isSectionHidden(column) || sectionSize(column) <= 2 * kMargin) continue;
      const QSize room(sectionSize(column) - 2 * kMargin, height());
      const tesqa::gui::CaptionFonts::Fit& fit = fits_.Of(
          *this,
          tesqa::gui::CaptionKey::On(*this, HeadingText(column), font, room, Qt::AlignCenter));
      if (fit.whole && sizeOf(fit.font) < sizeOf(shared)) shared = fit.font;
    }
    shared_.emplace(font, shared);
    return shared;
  }

  ListHandlers* list_;  // the list's handlers
  mutable tesqa::gui::CaptionFonts fits_;
  mutable std::optional<std::pair<QFont, QFont>> shared_;  // for one painting
  mutable QHash<int, QFont> drawn_;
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
QFont ListboxOf<View>::DrawnHeadingFont(int column) const {
  const auto* header = dynamic_cast<const ListHeader*>(View::horizontalHeader());
  return header ? header->DrawnFont(column) : View::horizontalHeader()->font();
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
