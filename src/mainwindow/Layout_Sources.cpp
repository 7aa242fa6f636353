#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include "mainwindow/ControlTable.h"

// The "Sources" page: the plaque model, the COMS box, the strength-unit buttons,
// the formula line and the sources table, one row per seed slot.
namespace tesqa::gui {

namespace {

// The formula line: one read-only line without scroll bars that keeps its
// selection visible. It takes the focus by a click only: as a Tab stop inside the
// tab panel it closed the page's Tab order into a loop.
void ConfigureFormulaLine(QWidget* control) {
  auto* area = static_cast<QPlainTextEdit*>(control);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // One line, never scrolled up or down: at a font whose line is taller than the
  // field, a key, the wheel or a drag scrolled the area a line down, out of view
  // for every text after it.
  QScrollBar* lines = area->verticalScrollBar();
  QObject::connect(lines, &QScrollBar::rangeChanged, area, [lines](int, int most) {
    if (most != 0) lines->setRange(0, 0);
  });
  lines->setRange(0, 0);
  // The keys move along the line, so that its cut end can be read.
  area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  area->setTabChangesFocus(true);
  area->setFocusPolicy(Qt::ClickFocus);
  area->setAttribute(Qt::WA_MacShowFocusRect, false);
  area->document()->setDocumentMargin(1);
  area->setContentsMargins(0, 0, 0, 0);
  QTextOption option = area->document()->defaultTextOption();
  option.setAlignment(Qt::AlignLeft);
  option.setWrapMode(QTextOption::NoWrap);
  area->document()->setDefaultTextOption(option);
}

}  // namespace

std::span<const ControlRow> SourcesRows() {
  static const std::vector<ControlRow> rows = {
      {.number = 43,
       .name = "CalcPointList",
       .kind = Kind::Listbox,
       .parent = "TabPanel1",
       .page = 1,
       .left = 40,
       .top = 293,
       .width = 944,
       .height = 391,
       .locks = kL | kT | kR | kB,
       .text = "S#\tCen.x\tCen.y\tCen.z\tr(mm)\tDose (Gy)\tLeft(x,y,z)\tRight(x,y,z)\tAngle\tF(r,a)"
               "\tSrceID\tCal.Date\tCal.Strength\tTx Strength",
       .font = {FontName::SmallSystem, 11},
       .tabIndex = 0,
       .transparent = true,
       .columnCount = 14,
       // The seed ends and the date take what the distance, angle and F(r,a) can
       // spare, so that no cell of a usual plan is cut at the design size.
       .columnWidths = "3%,5%,5%,5%,5%,8%,14%,14%,5%,5%,6%,8%,9%,*",
       .resizableColumns = true,
       .events = {TESQA_ON(CalcPointList, MouseDown), TESQA_ON(CalcPointList, KeyDown),
                  TESQA_ON(CalcPointList, Change), TESQA_ON(CalcPointList, Open),
                  TESQA_ON(CalcPointList, DropObject), TESQA_ON(CalcPointList, CellBackgroundPaint),
                  TESQA_ON(CalcPointList, CellTextPaint),
                  TESQA_ON(CalcPointList, HeaderContentPaint),
                  TESQA_ON(CalcPointList, HeaderBackgroundPaint),
                  TESQA_ON(CalcPointList, GotFocus)}},
      {.number = 59,
       .name = "PlaqueModel",
       .kind = Kind::Label,
       .parent = "TabPanel1",
       .page = 1,
       .left = 133,
       .top = 240,
       .width = 200,
       .height = 18,
       .locks = kL | kT,
       .font = {FontName::SmallSystem},
       .tabIndex = 1,
       .events = {TESQA_ON(PlaqueModel, Open)}},
      {.number = 60,
       .name = "RxLabel4",
       .kind = Kind::Label,
       .parent = "TabPanel1",
       .page = 1,
       .left = 40,
       .top = 240,
       .width = 85,
       .height = 18,
       .text = "Plaque model:",
       .font = {FontName::SmallSystem},
       .tabIndex = 2},
      // Element 0 is millicurie, element 1 air-kerma strength; 1 is created first.
      {.number = 61,
       .name = "PhysicsmCiBtn",
       .kind = Kind::RadioButton,
       .index = 1,
       .parent = "TabPanel1",
       .page = 1,
       .left = 910,
       .top = 240,
       .width = 65,
       .height = 20,
       .locks = kT | kR,
       .text = "Sk (U)",
       .font = {FontName::System, 12},
       .tabIndex = 3,
       .events = {TESQA_ON(PhysicsmCiBtn, MouseDown), TESQA_ON(PhysicsmCiBtn, Action)},
       .configure = &JoinRadioPair},
      {.number = 61,
       .name = "PhysicsmCiBtn",
       .kind = Kind::RadioButton,
       .index = 0,
       .parent = "TabPanel1",
       .page = 1,
       .left = 845,
       .top = 240,
       .width = 55,
       .height = 20,
       .locks = kT | kR,
       .text = "mCi",
       .font = {FontName::System, 12},
       .tabIndex = 4,
       .events = {TESQA_ON(PhysicsmCiBtn, MouseDown), TESQA_ON(PhysicsmCiBtn, Action)},
       .configure = &JoinRadioPair},
      {.number = 94,
       .name = "IsCOMSPlaqueCheckBox",
       .kind = Kind::CheckBox,
       .parent = "TabPanel1",
       .page = 1,
       .left = 340,
       .top = 240,
       .width = 136,
       .height = 20,
       .text = "Is a COMS plaque",
       .tooltip = "Applies a generic 10% attenuation correction to estimate the dosimetric effect "
                  "of the silicone seed carriers used by COMS plaques (compared to calculations "
                  "that assume infinite homogeneous water.) ",
       .font = {FontName::SmallSystem},
       .tabIndex = 7,
       .events = {TESQA_ON(IsCOMSPlaqueCheckBox, MouseDown),
                  TESQA_ON(IsCOMSPlaqueCheckBox, Action)}},
      {.number = 95,
       .name = "FormulaField",
       .kind = Kind::TextArea,
       .parent = "TabPanel1",
       .page = 1,
       .left = 40,
       .top = 267,
       .width = 944,
       .height = 20,
       .locks = kL | kT | kR,
       .font = {FontName::SmallSystem},
       .tabIndex = 8,
       .transparent = false,
       .readOnly = true,
       .focusRing = false,
       .alignment = kAlignLeft,
       .configure = &ConfigureFormulaLine},
  };
  return rows;
}

}  // namespace tesqa::gui
