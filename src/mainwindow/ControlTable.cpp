/*
 * Builds the main window's controls from the panel tables. ControlTable merges every panel's rows
 * into one list sorted by creation number, and CreateControl turns one row into a widget.
 * CreateControl resolves the row's parent, makes the widget for its kind, registers and parents
 * it, applies font, colours, focus and OpenGL settings, hands it to the window's anchor layout,
 * and attaches its event bindings last. Parents are looked up by name, so a parent's row must be
 * created before its children's rows, which creation order provides. KindName, EventName and
 * IsOfKind name kinds and events for messages and check a widget's class.
 */
#include "mainwindow/ControlTable.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSurfaceFormat>

#include "mainwindow/AnchorLayout.h"
#include "mainwindow/OnDemandListbox.h"
#include "view3d/OpenGLSurface.h"

namespace tesqa::gui {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::PushButton:
      return "PushButton";
    case Kind::TabPanel:
      return "TabPanel";
    case Kind::Label:
      return "Label";
    case Kind::TextField:
      return "TextField";
    case Kind::TextArea:
      return "TextArea";
    case Kind::Listbox:
      return "Listbox";
    case Kind::GroupBox:
      return "GroupBox";
    case Kind::Canvas:
      return "Canvas";
    case Kind::CheckBox:
      return "CheckBox";
    case Kind::RadioButton:
      return "RadioButton";
    case Kind::Rectangle:
      return "Rectangle";
    case Kind::RoundRectangle:
      return "RoundRectangle";
    case Kind::UpDownArrows:
      return "UpDownArrows";
    case Kind::DateTimePicker:
      return "DateTimePicker";
    case Kind::OpenGLSurface:
      return "OpenGLSurface";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "?";
}

const char* EventName(Ev event) {
  switch (event) {
    case Ev::Action:
      return "Action";
    case Ev::Change:
      return "Change";
    case Ev::Open:
      return "Open";
    case Ev::MouseDown:
      return "MouseDown";
    case Ev::MouseDrag:
      return "MouseDrag";
    case Ev::KeyDown:
      return "KeyDown";
    case Ev::GotFocus:
      return "GotFocus";
    case Ev::LostFocus:
      return "LostFocus";
    case Ev::Up:
      return "Up";
    case Ev::Down:
      return "Down";
    case Ev::Paint:
      return "Paint";
    case Ev::Render:
      return "Render";
    case Ev::Resized:
      return "Resized";
    case Ev::DateChanged:
      return "DateChanged";
    case Ev::CellKeyDown:
      return "CellKeyDown";
    case Ev::CellClick:
      return "CellClick";
    case Ev::CellAction:
      return "CellAction";
    case Ev::CellLostFocus:
      return "CellLostFocus";
    case Ev::DropObject:
      return "DropObject";
    case Ev::CellBackgroundPaint:
      return "CellBackgroundPaint";
    case Ev::CellTextPaint:
      return "CellTextPaint";
    case Ev::HeaderContentPaint:
      return "HeaderContentPaint";
    case Ev::HeaderBackgroundPaint:
      return "HeaderBackgroundPaint";
    case Ev::HeaderPressed:
      return "HeaderPressed";
  }
  return "?";
}

// Built once, on the first call, as a function-local static. stable_sort keeps rows with equal
// numbers in concatenation order: rows numbered 5, 3a, 3b become 3a, 3b, 5.
const std::vector<ControlRow>& ControlTable() {
  static const std::vector<ControlRow> table = [] {
    std::vector<ControlRow> rows;
    for (auto part : {FrameRows(), CheckPointRows(), PrescriptionRows(), SourcesRows(),
                      PhysicsRows(), PhysicsCoefficientRows()}) {
      rows.insert(rows.end(), part.begin(), part.end());
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ControlRow& a, const ControlRow& b) { return a.number < b.number; });
    return rows;
  }();
  return table;
}

// Thrown from As<C> when a widget's class does not match the control type of the bound window
// method. The message names the event and the widget's object name.
[[noreturn]] void BindingFailed(QWidget* control, Ev event) {
  throw tesqa::Error(
      7,
      "cannot bind " + std::string(EventName(event)) + " of " + control->objectName().toStdString(),
      "illegal cast");
}

// A Rectangle check rejects RoundRectangle, which derives from Rectangle; otherwise a round
// rectangle would pass both checks. Listbox accepts either list class CreateControl may build.
bool IsOfKind(const QWidget* c, Kind kind) {
  switch (kind) {
    case Kind::PushButton:
      return qobject_cast<const QPushButton*>(c);
    case Kind::TabPanel:
      return qobject_cast<const QTabWidget*>(c);
    case Kind::Label:
      return qobject_cast<const QLabel*>(c);
    case Kind::TextField:
      return qobject_cast<const QLineEdit*>(c);
    case Kind::TextArea:
      return qobject_cast<const QPlainTextEdit*>(c);
    case Kind::Listbox:
      return qobject_cast<const Listbox*>(c) || qobject_cast<const OnDemandListbox*>(c);
    case Kind::GroupBox:
      return qobject_cast<const QGroupBox*>(c);
    case Kind::Canvas:
      return qobject_cast<const Canvas*>(c);
    case Kind::CheckBox:
      return qobject_cast<const QCheckBox*>(c);
    case Kind::RadioButton:
      return qobject_cast<const QRadioButton*>(c);
    case Kind::Rectangle:
      return qobject_cast<const Rectangle*>(c) && !qobject_cast<const RoundRectangle*>(c);
    case Kind::RoundRectangle:
      return qobject_cast<const RoundRectangle*>(c);
    case Kind::UpDownArrows:
      return qobject_cast<const UpDownArrows*>(c);
    case Kind::DateTimePicker:
      return qobject_cast<const QDateTimeEdit*>(c);
    case Kind::OpenGLSurface:
      return qobject_cast<const OpenGLSurface*>(c);
  }
  return false;
}

// Does nothing for a widget that is not a button or has no parent. The group is found by object
// name among the parent's direct children, so buttons sharing a parent share one exclusive group.
// The first call creates the group, owned by the parent.
void JoinRadioPair(QWidget* button) {
  auto* radio = qobject_cast<QAbstractButton*>(button);
  QWidget* parent = button->parentWidget();
  if (!radio || !parent) return;
  auto* pair = parent->findChild<QButtonGroup*>("RadioPair", Qt::FindDirectChildrenOnly);
  if (!pair) {
    pair = new QButtonGroup(parent);
    pair->setObjectName("RadioPair");
    pair->setExclusive(true);
  }
  pair->addButton(radio);
}

// TabFocus takes focus from the Tab key but not from a mouse click.
void TakesNoFocusOnClick(QWidget* button) {
  button->setFocusPolicy(Qt::TabFocus);
}

namespace {

// The alternation tries \r\n before \r and \n, so a CRLF counts as one separator rather than two.
// Empty text yields one empty entry.
QStringList SplitList(const char* text) {
  return QString::fromUtf8(text).split(QRegularExpression("\t|\r\n|\r|\n"));
}

// Example: 0x3366CC with transparency 0 gives red 51, green 102, blue 204 and alpha 255.
// Transparency 255 gives alpha 0.
QColor Rgb(uint32_t rgb, int transparency = 0) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255 - transparency);
}

// kAlignDefault and any unknown code fall to left alignment.
Qt::Alignment AlignmentOf(int code) {
  switch (code) {
    case kAlignLeft:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case kAlignCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case kAlignRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// The two-point reduction applies only to a point-sized application font, whose pointSizeF is
// positive. A positive row size then replaces it as a pixel size. Italic and underline are always
// cleared.
QFont FontOf(const FontStyle& style) {
  QFont font = QApplication::font();
  if (style.name == FontName::SmallSystem) {
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() - 2);
  }
  // Sizes are the layout's points: one point to one design pixel, so that a
  // caption keeps its proportion to the fixed geometry on every screen.
  if (style.size > 0) font.setPixelSize(style.size);
  font.setBold(style.bold);
  font.setItalic(false);
  font.setUnderline(false);
  return font;
}

// Returns an unparented widget, which CreateControl parents. nullptr is returned only for a kind
// outside the enum.
QWidget* MakeWidget(const ControlRow& row) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case Kind::PushButton: {
      auto* b = new QPushButton(text);
      b->setAutoDefault(false);  // the window has no default and no cancel button
      b->setDefault(false);
      return b;
    }
    case Kind::TabPanel: {
      auto* t = new QTabWidget;
      int page = 0;
      // Each caption gets an empty page named <name>_page0, <name>_page1, and so on. QtParentOf
      // later picks these pages for child rows by their one-based page number.
      for (const QString& caption : SplitList(row.text)) {
        auto* pageWidget = new QWidget;
        pageWidget->setObjectName(QString::fromUtf8(row.name) + "_page" + QString::number(page++));
        t->addTab(pageWidget, caption);
      }
      t->setCurrentIndex(row.value);
      return t;
    }
    case Kind::Label: {
      auto* l = new FittedLabel(text);
      l->setTextFormat(Qt::PlainText);  // never markup, whatever a file puts there
      l->setWordWrap(row.multiline);
      // A multiline label aligns to the top: top-centre when centred, top-left otherwise. A
      // single-line label uses the row's alignment code.
      l->setAlignment(
          row.alignment == kAlignCenter && row.multiline
              ? Qt::AlignHCenter | Qt::AlignTop
              : (row.multiline ? Qt::AlignLeft | Qt::AlignTop : AlignmentOf(row.alignment)));
      l->setTextInteractionFlags(Qt::NoTextInteraction);
      return l;
    }
    case Kind::TextField: {
      auto* f = new QLineEdit(text);
      f->setPlaceholderText(QString::fromUtf8(row.hint));
      f->setReadOnly(row.readOnly);
      f->setAlignment(AlignmentOf(row.alignment));
      f->setAttribute(Qt::WA_MacShowFocusRect, row.focusRing);
      return f;
    }
    case Kind::TextArea: {
      auto* a = new QPlainTextEdit(text);
      a->setReadOnly(row.readOnly);
      a->setPlaceholderText(QString::fromUtf8(row.hint));
      return a;
    }
    case Kind::Listbox: {
      // A generic lambda, so both list classes get identical setup. The column count must be set
      // before SetColumnWidths, which reads the model's column count. Example: text
      // "Name\tDose\tTime" with columnCount 0 gives 3 columns.
      const auto made = [&row](auto* l) {
        const QStringList headings = SplitList(row.text);
        l->setColumnCount(row.columnCount > 0 ? row.columnCount : int(headings.size()));
        l->setHorizontalHeaderLabels(headings);
        l->horizontalHeader()->setSectionResizeMode(row.resizableColumns ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
        l->SetColumnWidths(QString::fromUtf8(row.columnWidths));
        return static_cast<QWidget*>(l);
      };
      return row.cellsOnDemand ? made(new OnDemandListbox) : made(new Listbox);
    }
    case Kind::GroupBox:
      return new FittedGroupBox(text);
    case Kind::Canvas:
      return new Canvas;
    case Kind::CheckBox:
      return new FittedCheckBox(text);
    case Kind::RadioButton:
      // A row with an array index gets a button that stores that index.
      if (row.index != kNoIndex) {
        auto* r = new IndexedRadioButton(row.index);
        r->setText(text);
        return r;
      }
      return new FittedRadioButton(text);
    case Kind::Rectangle:
      return new Rectangle;
    case Kind::RoundRectangle: {
      auto* r = new RoundRectangle;
      r->CornerWidth = row.cornerWidth;
      r->CornerHeight = row.cornerHeight;
      return r;
    }
    case Kind::UpDownArrows:
      return new UpDownArrows;
    case Kind::DateTimePicker: {
      auto* d = new QDateTimeEdit;
      d->setCalendarPopup(true);
      // Years 1 to 9999, so a date the program writes is never clamped.
      d->setDateTimeRange(QDateTime(QDate(1, 1, 1), QTime(0, 0)),
                          QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
      d->setDisplayFormat("yyyy-MM-dd HH:mm");
      return d;
    }
    case Kind::OpenGLSurface:
      return new OpenGLSurface;
  }
  return nullptr;
}

// Returns the Qt parent and writes the anchor parent through anchorParent, which stays null for
// window-level rows. When the parent is a tab panel, the Qt parent is its page at row.page minus
// one (page 1 is widget 0), while the anchor parent stays the panel. Page 0, or a page past the
// last, gives a null widget and OutOfBoundsError.
QWidget* QtParentOf(BrachyWndw& window, const ControlRow& row, QWidget** anchorParent) {
  *anchorParent = nullptr;
  const QString parentName = QString::fromUtf8(row.parent);
  if (parentName.isEmpty()) return window.ContentArea();
  QWidget* parent = window.ControlByName(parentName);
  if (!parent) {
    throw tesqa::NilObjectError("parent " + parentName.toStdString() + " of " + row.name +
                                " does not exist");
  }
  *anchorParent = parent;
  if (auto* panel = qobject_cast<QTabWidget*>(parent)) {
    QWidget* page = panel->widget(row.page - 1);
    if (!page) {
      throw tesqa::OutOfBoundsError(std::string("page ") + std::to_string(row.page) + " of " +
                                    row.name);
    }
    return page;
  }
  return parent;
}

}  // namespace

QWidget* CreateControl(BrachyWndw& window, const ControlRow& row) {
  QWidget* anchorParent = nullptr;
  QWidget* parent = QtParentOf(window, row, &anchorParent);
  QWidget* w = MakeWidget(row);
  w->setObjectName(QString::fromUtf8(row.name));
  // Index holds kNoIndex for a control outside an array.
  w->setProperty("Index", row.index);
  w->setProperty("TabIndex", row.tabIndex);
  w->setProperty("Page", row.page);
  w->setParent(parent);
  // Registered before the settings below, so a later throw leaves a registered control behind.
  window.AddControl(w);

  w->setFont(FontOf(row.font));
  if (*row.tooltip) w->setToolTip(QString::fromUtf8(row.tooltip));
  const bool inactiveKind = row.kind == Kind::Canvas || row.kind == Kind::Rectangle;
  // Canvas and Rectangle, including RoundRectangle, start disabled unless the row says otherwise;
  // other kinds start enabled.
  w->setEnabled(row.enabled.value_or(!inactiveKind));
  if (!row.visible) w->setVisible(false);
  // Only two combinations act. An opaque label, group box or canvas fills its background from the
  // palette. A transparent text field gets a transparent base colour. Any other combination has no
  // effect.
  if (row.transparent.has_value()) {
    if (!*row.transparent &&
        (row.kind == Kind::Label || row.kind == Kind::GroupBox || row.kind == Kind::Canvas)) {
      w->setAutoFillBackground(true);
    } else if (*row.transparent && row.kind == Kind::TextField) {
      QPalette p = w->palette();
      p.setColor(QPalette::Base, Qt::transparent);
      w->setPalette(p);
    }
  }
  // Also matches RoundRectangle. Without a row fill colour the widget keeps its own. The border
  // defaults to black, and a thickness of 0 draws no border.
  if (auto* r = qobject_cast<Rectangle*>(w)) {
    if (row.fillColor) r->FillColor = Rgb(*row.fillColor, row.fillTransparency);
    r->BorderColor = Rgb(row.borderColor.value_or(0x000000));
    r->BorderThickness = row.borderThickness;
  }
  if (auto* s = qobject_cast<OpenGLSurface*>(w)) {
    QSurfaceFormat format = s->Format();
    if (row.depthBits) format.setDepthBufferSize(row.depthBits);
    // The bits are split evenly across red, green and blue. For example, 24 gives 8 each, and 16
    // gives 5 each, dropping the remainder.
    if (row.colorBits) {
      format.setRedBufferSize(row.colorBits / 3);
      format.setGreenBufferSize(row.colorBits / 3);
      format.setBlueBufferSize(row.colorBits / 3);
    }
    format.setSwapBehavior(row.doubleBuffer ? QSurfaceFormat::DoubleBuffer
                                            : QSurfaceFormat::SingleBuffer);
    s->SetFormat(format);
  }
  // Passive kinds never take the focus, including RoundRectangle through its Rectangle base.
  if (qobject_cast<QLabel*>(w) || qobject_cast<Canvas*>(w) || qobject_cast<Rectangle*>(w) ||
      qobject_cast<QGroupBox*>(w)) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  // Runs after the standard settings, so it can override them, and before anchoring and binding.
  if (row.configure) row.configure(w);

  // The geometry is at the design size, in content-area pixels.
  const QRect design(row.left, row.top, row.width, row.height);
  window.Anchors().Add(w, design, row.locks, anchorParent);
  // Registers each page and the page's Qt parent, the panel's internal stack rather than the panel
  // itself, with the anchor layout.
  if (auto* panel = qobject_cast<QTabWidget*>(w)) {
    for (int i = 0; i < panel->count(); ++i) {
      window.Anchors().Watch(panel->widget(i));
      window.Anchors().Watch(panel->widget(i)->parentWidget());
    }
  }

  // Bindings come last. A failed binding throws after the control is already parented and
  // registered.
  for (const Binding& binding : row.events) binding.attach(window, w);
  return w;
}

}  // namespace tesqa::gui
