#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/Controls.h"
#include "mainwindow/Guard.h"
#include "model/Errors.h"

// The main window's control table: one row per control (per element of a control
// array) with everything the layout sets, and the bindings of its events to the
// window's handlers. Each panel of the window lists its rows in its own file
// (Layout_*.cpp); the window creates them all in creation order.
namespace tesqa::gui {

enum class Kind {
  PushButton,
  TabPanel,
  Label,
  TextField,
  TextArea,
  Listbox,
  GroupBox,
  Canvas,
  CheckBox,
  RadioButton,
  Rectangle,
  RoundRectangle,
  UpDownArrows,
  DateTimePicker,
  OpenGLSurface,
};
const char* KindName(Kind kind);

// Locked edges: the control keeps its distance to these edges of its parent.
enum Lock : unsigned { kL = 1, kT = 2, kR = 4, kB = 8 };

// "System" is the application font, "SmallSystem" two points smaller; a size
// other than 0 is in points.
enum class FontName { Default, System, SmallSystem };
struct FontStyle {
  FontName name = FontName::Default;
  int size = 0;
  bool bold = false;
};

// Alignment codes: 0 the platform's default, 1 left, 2 centred, 3 right.
inline constexpr int kAlignDefault = 0;
inline constexpr int kAlignLeft = 1;
inline constexpr int kAlignCenter = 2;
inline constexpr int kAlignRight = 3;

enum class Ev {
  Action,
  Change,
  Open,
  MouseDown,
  MouseDrag,
  KeyDown,
  GotFocus,
  LostFocus,
  Up,
  Down,
  Paint,
  Render,
  Resized,
  DateChanged,
  CellKeyDown,
  CellClick,
  CellAction,
  CellLostFocus,
  DropObject,
  CellBackgroundPaint,
  CellTextPaint,
  HeaderContentPaint,
  HeaderBackgroundPaint,
  HeaderPressed,
};
const char* EventName(Ev event);

// One bound event: the window method named after the control and the event.
struct Binding {
  Ev event;
  const char* handler;
  void (*attach)(BrachyWndw& window, QWidget* control);
};

struct ControlRow {
  int number = 0;  // creation number
  const char* name = "";
  Kind kind = Kind::Label;
  int index = kNoIndex;     // element number in a control array
  const char* parent = "";  // "" the window; else a group box, a round rectangle or TabPanel1
  int page = 0;             // 0 none, 1 "Sources", 2 "Physics"
  int left = 0;             // content-area pixels at the design size
  int top = 0;
  int width = 0;
  int height = 0;
  unsigned locks = 0;
  // Caption, label text or initial text; tab captions and list headings are
  // separated by TAB or line breaks.
  const char* text = "";
  const char* hint = "";  // placeholder text of an empty field
  const char* tooltip = "";
  FontStyle font{};
  int tabIndex = -1;
  // Settings that differ from the defaults of the kind.
  std::optional<bool> enabled{};
  bool visible = true;
  std::optional<bool> transparent{};
  bool readOnly = false;
  bool focusRing = true;
  int alignment = kAlignDefault;
  bool multiline = false;
  int value = 0;                          // tab panel's selected page
  std::optional<uint32_t> fillColor{};    // RRGGBB
  int fillTransparency = 0;               // 0 opaque .. 255 invisible
  std::optional<uint32_t> borderColor{};  // RRGGBB
  double borderThickness = 0.0;
  double cornerWidth = 0.0;
  double cornerHeight = 0.0;
  int columnCount = 0;
  const char* columnWidths = "";
  bool resizableColumns = false;
  // A list whose cells are asked for as they are shown (any number of rows).
  bool cellsOnDemand = false;
  int colorBits = 0;
  int depthBits = 0;
  bool doubleBuffer = false;
  std::vector<Binding> events{};
  // Anything further a row needs that the columns above do not hold.
  void (*configure)(QWidget* control) = nullptr;
};

// The rows of each panel, each in its own file.
std::span<const ControlRow> FrameRows();
std::span<const ControlRow> CheckPointRows();
std::span<const ControlRow> PrescriptionRows();
std::span<const ControlRow> SourcesRows();
std::span<const ControlRow> PhysicsRows();
std::span<const ControlRow> PhysicsCoefficientRows();

// All rows in creation order (elements of an array in the order listed).
const std::vector<ControlRow>& ControlTable();

// Creates the control of a row inside `window`, registers it, applies the row
// and binds its events. Throws when its parent is missing or a binding fails.
QWidget* CreateControl(BrachyWndw& window, const ControlRow& row);

// Names the control's Qt class for a kind check in tests.
bool IsOfKind(const QWidget* control, Kind kind);

// Makes a radio button one of the exclusive pair of its parent: the pair is one
// Tab stop, and a pair inside a group box stays apart from one beside it.
void JoinRadioPair(QWidget* button);

// A button that only opens another window takes the focus by the Tab key alone:
// a click on it leaves the user in the field or table they were in.
void TakesNoFocusOnClick(QWidget* button);

// --- Bindings -----------------------------------------------------------------------

template <class M>
struct HandlerTraits;
template <class C, class R, class... A>
struct HandlerTraits<R (BrachyWndw::*)(C*, A...)> {
  using Control = C;
  using Result = R;
};

template <auto Method>
using ControlOf = typename HandlerTraits<decltype(Method)>::Control;

[[noreturn]] void BindingFailed(QWidget* control, Ev event);

template <class C>
C* As(QWidget* control, Ev event) {
  auto* typed = dynamic_cast<C*>(control);
  if (!typed) BindingFailed(control, event);
  return typed;
}

template <Ev E, auto Method>
void Attach(BrachyWndw& w, QWidget* widget) {
  using C = ControlOf<Method>;
  C* c = As<C>(widget, E);
  BrachyWndw* win = &w;
  auto& events = ControlEvents::Instance();
  if constexpr (E == Ev::Action) {
    QObject::connect(c, &QAbstractButton::clicked, win, [win, c] {
      if (!ControlEvents::Instance().ButtonClicked(c)) return;
      Guarded([&] { (win->*Method)(c); });
    });
  } else if constexpr (E == Ev::Change) {
    if constexpr (std::is_base_of_v<QTabWidget, C>) {
      QObject::connect(c, &QTabWidget::currentChanged, win,
                       [win, c](int) { Guarded([&] { (win->*Method)(c); }); });
    } else {
      QObject::connect(c, &C::itemSelectionChanged, win,
                       [win, c] { Guarded([&] { (win->*Method)(c); }); });
    }
  } else if constexpr (E == Ev::Open) {
    if constexpr (std::is_base_of_v<OpenGLSurface, C>) {
      c->onOpen = [win, c] { Guarded([&] { (win->*Method)(c); }); };
    } else {
      win->AddOpenEvent([win, c] { (win->*Method)(c); });
    }
  } else if constexpr (E == Ev::MouseDown) {
    events.OnMouseDown(c, [win, c](int x, int y) { return (win->*Method)(c, x, y); });
  } else if constexpr (E == Ev::MouseDrag) {
    events.OnMouseDrag(c, [win, c](int x, int y) { (win->*Method)(c, x, y); });
  } else if constexpr (E == Ev::KeyDown) {
    events.OnKeyDown(c, [win, c](const QString& key) { return (win->*Method)(c, key); });
  } else if constexpr (E == Ev::GotFocus) {
    events.OnGotFocus(c, [win, c] { (win->*Method)(c); });
  } else if constexpr (E == Ev::LostFocus) {
    events.OnLostFocus(c, [win, c] { (win->*Method)(c); });
  } else if constexpr (E == Ev::Up) {
    QObject::connect(c, &UpDownArrows::Up, win, [win, c] { Guarded([&] { (win->*Method)(c); }); });
  } else if constexpr (E == Ev::Down) {
    QObject::connect(c, &UpDownArrows::Down, win,
                     [win, c] { Guarded([&] { (win->*Method)(c); }); });
  } else if constexpr (E == Ev::Paint) {
    c->onPaint = [win, c](QPainter& g, const QList<QRect>& areas) {
      Guarded([&] { (win->*Method)(c, g, areas); });
    };
  } else if constexpr (E == Ev::Render) {
    c->onRender = [win, c] { return Guarded([&] { return (win->*Method)(c); }); };
  } else if constexpr (E == Ev::Resized) {
    c->onResized = [win, c] { Guarded([&] { (win->*Method)(c); }); };
  } else if constexpr (E == Ev::DateChanged) {
    QObject::connect(c, &QDateTimeEdit::dateTimeChanged, win, [win, c](const QDateTime& value) {
      Guarded([&] {
        (win->*Method)(c, tesqa::DateTime::FromSeconds(value.toSecsSinceEpoch(),
                                                       (value.time().msec() % 1000) * 1000000));
      });
    });
  } else if constexpr (E == Ev::CellKeyDown) {
    c->onCellKeyDown = [win, c](int row, int column, const QString& key) {
      return Guarded([&] { return (win->*Method)(c, row, column, key); });
    };
  } else if constexpr (E == Ev::CellClick) {
    c->onCellClick = [win, c](int row, int column, int x, int y) {
      return Guarded([&] { return (win->*Method)(c, row, column, x, y); });
    };
  } else if constexpr (E == Ev::CellAction) {
    c->onCellAction = [win, c](int row, int column) {
      Guarded([&] { (win->*Method)(c, row, column); });
    };
  } else if constexpr (E == Ev::CellLostFocus) {
    c->onCellLostFocus = [win, c](int row, int column) {
      Guarded([&] { (win->*Method)(c, row, column); });
    };
  } else if constexpr (E == Ev::DropObject) {
    c->onDropObject = [win, c](const DragItem& item, int action) {
      Guarded([&] { (win->*Method)(c, item, action); });
    };
  } else if constexpr (E == Ev::CellBackgroundPaint) {
    c->onCellBackgroundPaint = [win, c](Graphics& g, int row, int column) {
      return Guarded([&] { return (win->*Method)(c, g, row, column); });
    };
  } else if constexpr (E == Ev::CellTextPaint) {
    c->onCellTextPaint = [win, c](Graphics& g, int row, int column, int x, int y) {
      return Guarded([&] { return (win->*Method)(c, g, row, column, x, y); });
    };
  } else if constexpr (E == Ev::HeaderContentPaint) {
    c->onHeaderContentPaint = [win, c](Graphics& g, int column) {
      return Guarded([&] { return (win->*Method)(c, g, column); });
    };
  } else if constexpr (E == Ev::HeaderBackgroundPaint) {
    c->onHeaderBackgroundPaint = [win, c](Graphics& g, int column) {
      return Guarded([&] { return (win->*Method)(c, g, column); });
    };
  } else if constexpr (E == Ev::HeaderPressed) {
    c->onHeaderPressed = [win, c](int column) {
      return Guarded([&] { return (win->*Method)(c, column); });
    };
  }
}

template <Ev E, auto Method>
Binding On(const char* handler) {
  return Binding{E, handler, &Attach<E, Method>};
}

}  // namespace tesqa::gui

// Binds event EV of control CTRL to the window method CTRL_EV.
#define TESQA_ON(CTRL, EV) \
  ::tesqa::gui::On<::tesqa::gui::Ev::EV, &BrachyWndw::CTRL##_##EV>(#CTRL "_" #EV)
