#include "mainwindow/Controls.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "mainwindow/ControlEvents.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/Guard.h"

void Graphics::FillRect(const QColor& color) const {
  if (painter) painter->fillRect(rect, color);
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
  // A press takes the focus, as on the platform's own arrows, so the field being
  // edited is left (and commits) before the step.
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
    : QRadioButton(parent), Index(index) {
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
  explicit ListDelegate(Listbox* list) : QStyledItemDelegate(list), list_(list) {}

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
      list_->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, list_);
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
        QApplication::sendEvent(list_, &tab);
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
  Listbox* list_;
};

// Paints headings through the list's heading handlers.
class ListHeader : public QHeaderView {
 public:
  explicit ListHeader(Listbox* list) : QHeaderView(Qt::Horizontal, list), list_(list) {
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
  Listbox* list_;
};

}  // namespace

Listbox::Listbox(QWidget* parent) : QTableWidget(parent) {
  setHorizontalHeader(new ListHeader(this));
  setItemDelegate(new ListDelegate(this));
  verticalHeader()->setVisible(false);
  horizontalHeader()->setMinimumSectionSize(1);  // narrow columns keep their share
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setShowGrid(true);
  setWordWrap(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setTabKeyNavigation(false);  // Tab moves the focus on to the next control
  FitRowsToFont();
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    if (!applyingShares_) userWidths_ = true;
  });
  // A click on a cell reports the cell, and where in it, after the list's own MouseDown.
  connect(this, &QTableWidget::cellPressed, this, [this](int row, int column) {
    if (!onCellClick) return;
    // A handler of the press may have rebuilt the rows; the cell under the
    // press still counts while its row exists.
    if (row < 0 && pressRow_ >= 0 && pressRow_ < rowCount() && pressColumn_ < columnCount()) {
      row = pressRow_;
      column = pressColumn_;
    }
    if (row < 0 || column < 0) return;
    const QPoint at = pressAt_ - visualRect(model()->index(row, column)).topLeft();
    onCellClick(row, column, at.x(), at.y());
  });
  // The end of a cell edit.
  connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
    if (!onCellAction || !editor || !editor->property("row").isValid()) return;
    onCellAction(editor->property("row").toInt(), editor->property("column").toInt());
  });
}

void Listbox::FitRowsToFont() {
  // A line of the list's font and a little air, as the platform's own lists
  // have; the style's default is made for larger fonts.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
}

void Listbox::UseSingleRowSelection() {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  horizontalHeader()->setSortIndicatorShown(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

void Listbox::SetColumnWidths(const QString& widths) {
  columnWidths_ = widths;
  ApplyColumnWidths();
}

void Listbox::ApplyColumnWidths() {
  if (columnWidths_.isEmpty()) return;
  sharesAppliedAt_ = width();
  viewportAtShares_ = viewport()->width();
  const QScopedValueRollback<bool> applying(applyingShares_, true);
  const QStringList parts = columnWidths_.split(',');
  const int total = viewport()->width();
  int used = 0;
  int star = -1;
  for (int c = 0; c < columnCount() && c < parts.size(); ++c) {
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
    setColumnWidth(c, width);
    used += width;
  }
  if (star >= 0) setColumnWidth(star, std::max(0, total - used));
}

void Listbox::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  // The viewport's resizes come here too (a scroll bar shown after the user
  // widened a column): once the user has set a column's width, only a new
  // width of the list itself applies the shares again.
  if (width() != sharesAppliedAt_) {
    userWidths_ = false;
  } else if (userWidths_ || viewport()->width() == viewportAtShares_) {
    return;
  }
  ApplyColumnWidths();
}

void Listbox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    viewport()->update();
    horizontalHeader()->viewport()->update();
  }
  if (event->type() == QEvent::FontChange) FitRowsToFont();
  QTableWidget::changeEvent(event);
}

void Listbox::mousePressEvent(QMouseEvent* event) {
  pressAt_ = event->position().toPoint();
  const QModelIndex at = indexAt(pressAt_);
  pressRow_ = at.row();
  pressColumn_ = at.column();
  QTableWidget::mousePressEvent(event);
}

void Listbox::dragEnterEvent(QDragEnterEvent* event) {
  if (onDropObject) {  // every drag: the drop decides and reports
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void Listbox::dragMoveEvent(QDragMoveEvent* event) {
  if (onDropObject) {  // every drag: the drop decides and reports
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void Listbox::dropEvent(QDropEvent* event) {
  if (!onDropObject) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  onDropObject(DragItemOf(event->mimeData()), static_cast<int>(event->dropAction()));
}

// --- OpenGLSurface -------------------------------------------------------------------------

namespace {

class SurfaceView : public QOpenGLWidget {
 public:
  explicit SurfaceView(OpenGLSurface* holder) : QOpenGLWidget(holder), holder_(holder) {
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(format);
    setTextureFormat(0x8051);  // GL_RGB8: 24-bit colour, as the captures expect
  }

 protected:
  void initializeGL() override {
    if (holder_->onOpen) tesqa::gui::Guarded([&] { holder_->onOpen(); });
  }
  void resizeGL(int, int) override {
    if (holder_->onResized) tesqa::gui::Guarded([&] { holder_->onResized(); });
  }
  void paintGL() override {
    if (holder_->onRender) tesqa::gui::Guarded([&] { return holder_->onRender(); });
  }

 private:
  OpenGLSurface* holder_;
};

}  // namespace

bool OpenGLSurface::OpenGLAvailable() {
  static const bool available = [] {
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal") return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    return surface.isValid() && context.makeCurrent(&surface);
  }();
  return available;
}

OpenGLSurface::OpenGLSurface(QWidget* parent) : QWidget(parent) {
  if (OpenGLAvailable()) {
    view_ = new SurfaceView(this);
    view_->setGeometry(rect());
  }
  setFocusPolicy(Qt::StrongFocus);
}

bool OpenGLSurface::MakeCurrent() {
  if (!view_ || !view_->isValid()) return false;
  view_->makeCurrent();
  return QOpenGLContext::currentContext() == view_->context();
}

void OpenGLSurface::Refresh() {
  if (view_) view_->update();
  update();
}

void OpenGLSurface::Render() {
  if (view_) {
    view_->update();
    view_->repaint();
  } else {
    update();
  }
}

QImage OpenGLSurface::Picture() {
  if (view_) return view_->grabFramebuffer();
  return grab().toImage();
}

void OpenGLSurface::resizeEvent(QResizeEvent*) {
  if (view_) view_->setGeometry(rect());
}

void OpenGLSurface::paintEvent(QPaintEvent*) {
  if (view_) return;
  // No OpenGL here: a plain placeholder in the scheme's colours.
  QPainter p(this);
  const bool dark = tesqa::gui::IsDarkMode();
  p.fillRect(rect(), dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
  p.setPen(dark ? QColor(128, 128, 128) : QColor(160, 160, 160));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void OpenGLSurface::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) {
    Render();  // the scene has a light and a dark scheme
  }
  QWidget::changeEvent(event);
}
