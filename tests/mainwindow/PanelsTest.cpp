// The panels of the main window: the check-point and prescription group boxes,
// the Sources and Physics pages and the coefficient groups, control by control
// against the layout as the users know it.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlTable.h"
#include "mainwindow/DarkMode.h"
#include "model/Module1.h"
#include "support/MainWindowTestSupport.h"

namespace {

using tesqa::gui::Kind;

using tesqa::testing::OnContent;
using tesqa::testing::Settle;

using tesqa::testing::ShownWindow;

// Resizes the window so its content area has the given size, passing the two sizes the tests work
// with: 1024x750 for the design layout and 2048x2048 for the largest layout.
void SetContentSize(BrachyWndw& w, QSize content) {
  tesqa::testing::ResizeContent(w, content, QSize(1024, 750), QSize(2048, 2048));
}

// kNoIndex picks the plain lookup by name. Any other value picks one element of a control array,
// such as PhysicsmCiBtn with index 0 or 1.
QWidget* Find(const BrachyWndw& w, const char* name, int index = kNoIndex) {
  return index == kNoIndex ? w.ControlByName(name) : w.ControlByNameIndex(name, index);
}

// Returns what a control shows as text, chosen by its type. Buttons of any kind give their
// caption, labels and line edits their text, group boxes their title. Controls of other kinds,
// such as canvases, rectangles and date pickers, give an empty string. So a design row with text
// "" still matches them.
QString Shown(const QWidget* c) {
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(c)) return l->text();
  if (auto* f = qobject_cast<const QLineEdit*>(c)) return f->text();
  if (auto* g = qobject_cast<const QGroupBox*>(c)) return g->title();
  if (auto* a = qobject_cast<const QPlainTextEdit*>(c)) return a->toPlainText();
  // A table shows no single text, so its horizontal headings are joined with tabs. For PhysicsList
  // this gives "r(mm)\tg(r) (linear)\tr(mm)\tg(r) (point)", which is the form of kPhysicsHeadings.
  if (auto* l = qobject_cast<const QTableView*>(c)) {
    QStringList headings;
    for (int i = 0; i < l->model()->columnCount(); ++i) {
      headings << l->model()->headerData(i, Qt::Horizontal).toString();
    }
    return headings.join('\t');
  }
  return {};
}

// --- The panels' design --------------------------------------------------------------

enum class F { System, Small, Default };
// A design font: System is the application font and Small is two points below it. A nonzero size
// is an explicit pixel size that overrides both.
struct Font {
  F name;
  int size = 0;
  bool bold = false;
};
// kNone skips the size check. Bold and italic are still checked for such rows, both expected off.
constexpr Font kSys{F::System}, kSmall{F::Small}, kSmallBold{F::Small, 0, true}, kNone{F::Default};

// One row of the design per control. The layout test checks every field of it against the built
// window.
struct Expected {
  const char* name;
  // kNo for a single control, otherwise the element number within a control array.
  int index;
  Kind kind;
  // Name of the containing control. TabPanel1 stands for the tab page given by page.
  const char* parent;  // "" the window
  // 0 for the two group boxes above the tabs, 1 for the Sources page, 2 for the Physics page. The
  // tab widget's page index is this value minus one.
  int page;
  // Position and size on the content area at the 1024x750 design size.
  QRect rect;
  const char* text;  // nullptr: a text the window writes when it opens or refreshes
  // Placeholder text, compared only for line edits.
  const char* hint;
  const char* tooltip;
  Font font;
  // Tab number within the parent, so numbering restarts in each container. For example,
  // TesDoseRatioLabel is 0 inside QARatioRoundRect.
  int tab;
};

// Short alias so the rows of the table stay aligned.
constexpr int kNo = kNoIndex;
// Tab-separated in the form Shown returns for a table, so the row's text compares directly.
const char* const kSourcesHeadings =
    "S#\tCen.x\tCen.y\tCen.z\tr(mm)\tDose (Gy)\tLeft(x,y,z)\tRight(x,y,z)\tAngle\tF(r,a)\tSrceID"
    "\tCal.Date\tCal.Strength\tTx Strength";
const char* const kPhysicsHeadings = "r(mm)\tg(r) (linear)\tr(mm)\tg(r) (point)";
// Compared exactly with the tooltip, trailing space included.
const char* const kComsTip =
    "Applies a generic 10% attenuation correction to estimate the dosimetric effect of the "
    "silicone seed carriers used by COMS plaques (compared to calculations that assume infinite "
    "homogeneous water.) ";

// clang-format off
const Expected kPanels[] = {
    // Check-point panel.
    {"GroupBox3", kNo, Kind::GroupBox, "", 0, {592, 20, 412, 170}, "QA dose calculation point", "", "", kSys, 7},
    {"Rectangle3", kNo, Kind::Rectangle, "GroupBox3", 0, {767, 87, 50, 8}, "", "", "", kNone, 15},
    {"Rectangle2", kNo, Kind::Rectangle, "GroupBox3", 0, {687, 87, 50, 8}, "", "", "", kNone, 14},
    {"Canvas1", kNo, Kind::Canvas, "GroupBox3", 0, {850, 36, 146, 146}, "", "", "", kNone, 11},
    {"Rectangle1", kNo, Kind::Rectangle, "GroupBox3", 0, {607, 87, 50, 8}, "", "", "", kNone, 13},
    {"CalcPointZArrows", kNo, Kind::UpDownArrows, "GroupBox3", 0, {821, 59, 13, 23}, "", "", "", kNone, 5},
    {"StaticText38", kNo, Kind::Label, "GroupBox3", 0, {777, 39, 30, 15}, "Z", "", "", kSmallBold, 6},
    {"CalcPointZ", kNo, Kind::TextField, "GroupBox3", 0, {767, 59, 50, 22}, nullptr, "", "", kSys, 2},
    {"CalcPointYArrows", kNo, Kind::UpDownArrows, "GroupBox3", 0, {741, 59, 13, 23}, "", "", "", kNone, 4},
    {"CalcPointY", kNo, Kind::TextField, "GroupBox3", 0, {687, 59, 50, 22}, nullptr, "", "", kSys, 1},
    {"StaticText37", kNo, Kind::Label, "GroupBox3", 0, {697, 39, 30, 15}, "Y", "", "", kSmallBold, 7},
    {"CalcPointXArrows", kNo, Kind::UpDownArrows, "GroupBox3", 0, {661, 59, 13, 23}, "", "", "", kNone, 3},
    {"CalcPointX", kNo, Kind::TextField, "GroupBox3", 0, {607, 59, 50, 22}, nullptr, "", "", kSys, 0},
    {"StaticText36", kNo, Kind::Label, "GroupBox3", 0, {617, 39, 30, 15}, "X", "", "", kSmallBold, 8},
    {"OpenGLSurface1", kNo, Kind::OpenGLSurface, "GroupBox3", 0, {850, 36, 146, 146}, "", "", "", kNone, 10},
    {"Show3DBtn", kNo, Kind::PushButton, "GroupBox3", 0, {638, 107, 150, 20}, "3D Window...", "", "Opens the 3D window.", kSmall, 12},
    {"CalcPointDescription", kNo, Kind::Label, "GroupBox3", 0, {607, 145, 227, 36}, "r = distance in mm from the source center to this QA calculation point", "", "", kSmall, 9},
    // Prescription panel.
    {"RxGroupBox", kNo, Kind::GroupBox, "", 0, {20, 20, 560, 170}, "Prescription (Rx)", "", "", kSys, 2},
    {"RxLabel1", kNo, Kind::Label, "RxGroupBox", 0, {40, 49, 140, 20}, "Plaque insertion date:", "", "", kSys, 8},
    {"RxLabel2", kNo, Kind::Label, "RxGroupBox", 0, {40, 154, 80, 18}, "QA dose (Gy):", "", "", kSmall, 9},
    {"inDateTimePicker", kNo, Kind::DateTimePicker, "RxGroupBox", 0, {184, 49, 170, 22}, nullptr, "", "", kNone, 10},
    {"outDateTimePicker", kNo, Kind::DateTimePicker, "RxGroupBox", 0, {184, 83, 170, 22}, nullptr, "", "", kNone, 11},
    {"RxLabel3", kNo, Kind::Label, "RxGroupBox", 0, {40, 82, 140, 20}, "Plaque removal date:", "", "", kSys, 14},
    {"RxLabel5", kNo, Kind::Label, "RxGroupBox", 0, {40, 118, 80, 18}, "Tes dose (Gy):", "", "", kSmall, 16},
    {"QADoseField", kNo, Kind::TextField, "RxGroupBox", 0, {125, 152, 75, 20}, nullptr, "0000.0000", "", kSmall, 18},
    {"TesDoseField", kNo, Kind::TextField, "RxGroupBox", 0, {125, 116, 75, 20}, nullptr, "0000.0000", "", kSmall, 17},
    {"TesDoseAtLabel", kNo, Kind::Label, "RxGroupBox", 0, {210, 117, 160, 18}, nullptr, "", "", kSmall, 19},
    {"RxLabel6", kNo, Kind::Label, "RxGroupBox", 0, {375, 51, 115, 18}, "Elapsed time (hrs):", "", "", kSmall, 22},
    {"elapsedTimeField", kNo, Kind::TextField, "RxGroupBox", 0, {497, 50, 70, 20}, nullptr, "-168.0000", "", kSmall, 23},
    {"QADoseAtLabel", kNo, Kind::Label, "RxGroupBox", 0, {210, 153, 160, 18}, nullptr, "", "", kSmall, 24},
    {"PassTolerance", kNo, Kind::TextField, "RxGroupBox", 0, {497, 84, 70, 20}, nullptr, "15.0", "Tolerance to pass QA check as a percentage (e.g. +/- 15%)", kSmall, 25},
    {"RxLabel7", kNo, Kind::Label, "RxGroupBox", 0, {375, 85, 115, 18}, "QA tolerance (+/-%):", "", "", kSmall, 26},
    {"QARatioRoundRect", kNo, Kind::RoundRectangle, "RxGroupBox", 0, {375, 116, 190, 60}, "", "", "", kNone, 27},
    {"TesDoseRatioLabel", kNo, Kind::Label, "QARatioRoundRect", 0, {382, 120, 178, 18}, "Tes dose / QA dose", "", "", kSys, 0},
    {"QARatioField", kNo, Kind::TextField, "QARatioRoundRect", 0, {427, 144, 90, 24}, nullptr, "000.000", "", {F::System, 14}, 1},
    // Sources page.
    {"CalcPointList", kNo, Kind::Listbox, "TabPanel1", 1, {40, 293, 944, 391}, kSourcesHeadings, "", "", {F::Small, 11}, 0},
    {"PlaqueModel", kNo, Kind::Label, "TabPanel1", 1, {133, 240, 200, 18}, nullptr, "", "", kSmall, 1},
    {"RxLabel4", kNo, Kind::Label, "TabPanel1", 1, {40, 240, 85, 18}, "Plaque model:", "", "", kSmall, 2},
    {"PhysicsmCiBtn", 1, Kind::RadioButton, "TabPanel1", 1, {910, 240, 65, 20}, "Sk (U)", "", "", {F::System, 12}, 3},
    {"PhysicsmCiBtn", 0, Kind::RadioButton, "TabPanel1", 1, {845, 240, 55, 20}, "mCi", "", "", {F::System, 12}, 4},
    {"IsCOMSPlaqueCheckBox", kNo, Kind::CheckBox, "TabPanel1", 1, {340, 240, 136, 20}, "Is a COMS plaque", "", kComsTip, kSmall, 7},
    {"FormulaField", kNo, Kind::TextArea, "TabPanel1", 1, {40, 267, 944, 20}, nullptr, "", "", kSmall, 8},
    // Physics page.
    {"PhysicsHalfLifeField", kNo, Kind::TextField, "TabPanel1", 2, {155, 383, 60, 20}, nullptr, "59.4", "", kSmall, 4},
    {"PhysicsLabel4", kNo, Kind::Label, "TabPanel1", 2, {40, 383, 100, 20}, "Half life (days):", "", "", kSmall, 10},
    {"PhysicsList", kNo, Kind::Listbox, "TabPanel1", 2, {350, 263, 640, 300}, kPhysicsHeadings, "", "List of TG43 g(r) data pairs. Click in a cell to edit. Must be in ascending order.", kSmall, 8},
    {"PhysicsLengthField", kNo, Kind::TextField, "TabPanel1", 2, {155, 329, 60, 20}, nullptr, "3.0", "", kSmall, 3},
    {"StaticText17", kNo, Kind::Label, "TabPanel1", 2, {40, 329, 100, 20}, "Source length:", "", "", kSmall, 12},
    {"StaticText34", kNo, Kind::Label, "TabPanel1", 2, {227, 291, 107, 20}, "(U = cGy cm^2/h)", "", "", kSmall, 11},
    {"TG43SkFactorField", kNo, Kind::TextField, "TabPanel1", 2, {155, 290, 60, 20}, nullptr, "1.27", "", kSmall, 2},
    {"SkConversionLabel", kNo, Kind::Label, "TabPanel1", 2, {40, 291, 100, 20}, "mCi to U factor:", "", "", kSmall, 13},
    {"PhysicsLabel9", kNo, Kind::Label, "TabPanel1", 2, {227, 264, 86, 20}, "cGy/U @ 1cm", "", "", kSmall, 14},
    {"TG43DoseRateField", kNo, Kind::TextField, "TabPanel1", 2, {155, 264, 60, 20}, nullptr, "0.981", "", kSmall, 1},
    {"StaticText20", kNo, Kind::Label, "TabPanel1", 2, {40, 264, 110, 20}, "Dose rate constant:", "", "", kSmall, 15},
    {"PhysicsID", kNo, Kind::TextField, "TabPanel1", 2, {155, 410, 60, 20}, nullptr, "IAAI", "A unique 4 character code (e.g. \"IAAI\") that matches the Tessaline physics code.", kSmall, 5},
    {"StaticText29", kNo, Kind::Label, "TabPanel1", 2, {40, 410, 100, 20}, "Tes unique ID:", "", "", kSmall, 16},
    {"PhysicsFrtBtn", kNo, Kind::RadioButton, "TabPanel1", 2, {900, 237, 84, 20}, "F(r,angle)", "", "", kSmall, 17},
    {"PhysicsGrBtn", kNo, Kind::RadioButton, "TabPanel1", 2, {833, 237, 55, 20}, "g(r)", "", "", kSmall, 18},
    {"PhysicsName", kNo, Kind::TextField, "TabPanel1", 2, {152, 237, 177, 20}, nullptr, "I-125 (IAI-125A)", "", kSmall, 0},
    {"Label01", kNo, Kind::Label, "TabPanel1", 2, {40, 237, 100, 20}, "Source name:", "", "", kSmall, 19},
    {"Canvas2", kNo, Kind::Canvas, "TabPanel1", 2, {34, 437, 300, 250}, "", "", "", kNone, 20},
    {"Label14", kNo, Kind::Label, "TabPanel1", 2, {40, 356, 50, 20}, "G(1,90):", "", "", kSmall, 21},
    {"GeometryGroupBox", kNo, Kind::GroupBox, "TabPanel1", 2, {227, 317, 107, 113}, "Source geometry", "", "", kSmall, 22},
    {"PointGeometry", 0, Kind::RadioButton, "GeometryGroupBox", 2, {237, 340, 70, 20}, "Point", "", "Use point source model for inverse square and g(r) calculations.", kSmall, 0},
    {"PointGeometry", 1, Kind::RadioButton, "GeometryGroupBox", 2, {237, 367, 70, 20}, "Linear", "", "Use linear source model for inverse square and g(r) calculations.", kSmall, 1},
    {"PhysicsG190Field", kNo, Kind::Label, "TabPanel1", 2, {155, 356, 60, 20}, nullptr, "", "", kSmall, 23},
    // Coefficient groups.
    {"LinearCoeffGroup", kNo, Kind::GroupBox, "TabPanel1", 2, {350, 570, 305, 117}, "Linear g(r)", "", "", kSmall, 6},
    {"TG43UseCoeffLinear", kNo, Kind::CheckBox, "LinearCoeffGroup", 2, {361, 585, 127, 20}, "Use coefficients", "", "", kSmall, 6},
    {"a4LineField", kNo, Kind::TextField, "LinearCoeffGroup", 2, {534, 633, 80, 18}, nullptr, "0.0000", "", kSmall, 4},
    {"a3LineField", kNo, Kind::TextField, "LinearCoeffGroup", 2, {534, 609, 80, 18}, nullptr, "0.0000", "", kSmall, 3},
    {"a2LineField", kNo, Kind::TextField, "LinearCoeffGroup", 2, {400, 657, 80, 18}, nullptr, "0.0000", "", kSmall, 2},
    {"a1LineField", kNo, Kind::TextField, "LinearCoeffGroup", 2, {400, 633, 80, 18}, nullptr, "0.0000", "", kSmall, 1},
    {"Label06", kNo, Kind::Label, "LinearCoeffGroup", 2, {499, 633, 30, 18}, "a4:", "", "", kSys, 7},
    {"Label05", kNo, Kind::Label, "LinearCoeffGroup", 2, {499, 609, 30, 18}, "a3:", "", "", kSys, 8},
    {"Label04", kNo, Kind::Label, "LinearCoeffGroup", 2, {365, 657, 30, 18}, "a2:", "", "", kSys, 9},
    {"Label03", kNo, Kind::Label, "LinearCoeffGroup", 2, {365, 633, 30, 18}, "a1:", "", "", kSys, 10},
    {"Label02", kNo, Kind::Label, "LinearCoeffGroup", 2, {365, 609, 30, 18}, "a0:", "", "", kSys, 11},
    {"a5LineField", kNo, Kind::TextField, "LinearCoeffGroup", 2, {534, 657, 80, 18}, nullptr, "0.0000", "", kSmall, 5},
    {"Label07", kNo, Kind::Label, "LinearCoeffGroup", 2, {499, 657, 30, 18}, "a5:", "", "", kSys, 12},
    {"a0LineField", kNo, Kind::TextField, "LinearCoeffGroup", 2, {400, 609, 80, 18}, nullptr, "0.0000", "", kSmall, 13},
    {"PointCoeffGroup", kNo, Kind::GroupBox, "TabPanel1", 2, {679, 570, 305, 117}, "Point g(r)", "", "", kSmall, 7},
    {"Label13", kNo, Kind::Label, "PointCoeffGroup", 2, {831, 657, 30, 18}, "a5:", "", "", kSys, 10},
    {"a5PointField", kNo, Kind::TextField, "PointCoeffGroup", 2, {866, 657, 80, 18}, nullptr, "0.0000", "", kSmall, 5},
    {"Label12", kNo, Kind::Label, "PointCoeffGroup", 2, {694, 609, 30, 18}, "a0:", "", "", kSys, 9},
    {"Label11", kNo, Kind::Label, "PointCoeffGroup", 2, {694, 633, 30, 18}, "a1:", "", "", kSys, 8},
    {"Label10", kNo, Kind::Label, "PointCoeffGroup", 2, {694, 657, 30, 18}, "a2:", "", "", kSys, 7},
    {"Label09", kNo, Kind::Label, "PointCoeffGroup", 2, {831, 609, 30, 18}, "a3:", "", "", kSys, 11},
    {"Label08", kNo, Kind::Label, "PointCoeffGroup", 2, {831, 633, 30, 18}, "a4:", "", "", kSys, 12},
    {"a0PointField", kNo, Kind::TextField, "PointCoeffGroup", 2, {729, 609, 80, 18}, nullptr, "0.0000", "", kSmall, 0},
    {"a1PointField", kNo, Kind::TextField, "PointCoeffGroup", 2, {729, 633, 80, 18}, nullptr, "0.0000", "", kSmall, 1},
    {"a2PointField", kNo, Kind::TextField, "PointCoeffGroup", 2, {729, 657, 80, 18}, nullptr, "0.0000", "", kSmall, 2},
    {"a3PointField", kNo, Kind::TextField, "PointCoeffGroup", 2, {866, 609, 80, 18}, nullptr, "0.0000", "", kSmall, 3},
    {"a4PointField", kNo, Kind::TextField, "PointCoeffGroup", 2, {866, 633, 80, 18}, nullptr, "0.0000", "", kSmall, 4},
    {"TG43UseCoeffPoint", kNo, Kind::CheckBox, "PointCoeffGroup", 2, {687, 585, 132, 20}, "Use coefficients", "", "", kSmall, 6},
};
// clang-format on

// What the Physics page shows before the Physics editor first fills it, taken
// right after the window is built, before any test can switch pages.
struct PhysicsPageAtStart {
  // Set by the environment; the Physics test asserts it so it never reads an unfilled snapshot.
  bool taken = false;
  // When true, the Physics page may already have been filled, and the snapshot test skips.
  bool refreshedAtOpen = false;  // the restored mode showed the Physics page at once
  // Keyed by control name, with the element index appended for arrays (PointGeometry element 1
  // becomes "PointGeometry1"). The value holds the text and the placeholder.
  std::map<std::string, std::pair<QString, QString>> fields;  // text and hint
  // Checked state of every button on the Physics page: radio buttons and check boxes alike.
  std::map<std::string, bool> checked;
  // Text of the G(1,90) label, which is a label and so is not among the line-edit fields.
  QString g190;
};
// Filled once before any test runs. The Physics test reads it later, after other tests may have
// switched pages.
PhysicsPageAtStart gAtStart;

// Global gtest environment. Its SetUp runs once before the first test, so the snapshot sees the
// Physics page as the window built it.
class SnapshotAtStart : public ::testing::Environment {
 public:
  // Instance gives the window shared by all tests; the fixtures reach the same window through
  // ShownWindow.
  void SetUp() override {
    BrachyWndw& w = BrachyWndw::Instance();
    gAtStart.taken = true;
    // A nonzero calc mode, or a tab other than Sources, means the page may have been refreshed
    // while opening. The untouched state cannot be checked then.
    gAtStart.refreshedAtOpen = Module1::gCalcMode != 0 || w.TabPanel1()->currentIndex() != 0;
    for (const Expected& s : kPanels) {
      // Only the Physics page's rows are recorded.
      if (s.page != 2) continue;
      QWidget* c = Find(w, s.name, s.index);
      // A missing control is left out here; the layout test reports it by name.
      if (!c) continue;
      const std::string key = s.index == kNo ? s.name : s.name + std::to_string(s.index);
      // Line edits give the six physics fields and twelve coefficients, eighteen entries in all.
      if (auto* f = qobject_cast<QLineEdit*>(c))
        gAtStart.fields[key] = {f->text(), f->placeholderText()};
      // QAbstractButton covers radio buttons and check boxes, but not group boxes. That makes six
      // entries: two mode buttons, two geometry buttons and two check boxes.
      if (auto* b = qobject_cast<QAbstractButton*>(c)) gAtStart.checked[key] = b->isChecked();
    }
    gAtStart.g190 = w.PhysicsG190Field()->text();
  }
};
// The static initialiser registers the environment before the test run starts. gtest takes
// ownership of the object, and the returned pointer is kept only to force the registration.
const auto* const kSnapshot = ::testing::AddGlobalTestEnvironment(new SnapshotAtStart);

// Fixture for the tests that use the shown main window, the same window for every test.
class Panels : public ::testing::Test {
 protected:
  // Every test starts with the content at its design size and the Sources page in front, whatever
  // the previous test left.
  void SetUp() override {
    w = &ShownWindow();
    SetContentSize(*w, QSize(1024, 750));
    Page(0);
  }
  // Puts the Sources page back in front even after a failing test.
  void TearDown() override { Page(0); }

  // Takes the tab widget's index: 0 for Sources, 1 for Physics. This is one less than the page
  // number in the design rows.
  void Page(int index) {
    // setCurrentIndex would otherwise emit currentChanged. With the blocker that signal is dropped
    // rather than delayed, so switching pages here never fills the Physics page.
    QSignalBlocker quiet(w->TabPanel1());  // no refresh: only what the layout shows
    w->TabPanel1()->setCurrentIndex(index);
    Settle();
  }

  // The shared window; the fixture does not own it.
  BrachyWndw* w = nullptr;
};

// Trace label for a design row, such as "PhysicsmCiBtn(1)" for an array element or the bare name
// otherwise.
std::string Label(const Expected& s) {
  return s.index == kNo ? s.name : std::string(s.name) + "(" + std::to_string(s.index) + ")";
}

// Checks each design row in turn: type, parent, page, rectangle, text, hint, tooltip, tab number
// and font.
TEST_F(Panels, EveryControlStandsWhereTheDesignPutsIt) {
  // Reference for the System and Small sizes, taken once before any control is checked.
  const QFont app = QApplication::font();
  for (const Expected& s : kPanels) {
    SCOPED_TRACE(Label(s));
    QWidget* c = Find(*w, s.name, s.index);
    // A missing control ends the test, because every check below reads it.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectName(), s.name);
    EXPECT_TRUE(tesqa::gui::IsOfKind(c, s.kind)) << tesqa::gui::KindName(s.kind);
    // Every indexed row in the design is a radio button of an array, so it must be an
    // IndexedRadioButton that carries the same element number.
    if (s.index != kNo) {
      auto* element = dynamic_cast<IndexedRadioButton*>(c);
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(element->Index, s.index);
    }

    // Parent and page.
    const std::string parent = s.parent;
    // An empty parent means the control sits directly on the content area.
    if (parent.empty()) {
      EXPECT_EQ(c->parentWidget(), w->ContentArea());
    } else if (parent == "TabPanel1") {
      // Page 1 maps to tab widget page 0 and page 2 to page 1.
      EXPECT_EQ(c->parentWidget(), w->TabPanel1()->widget(s.page - 1));
    } else {
      // Any other parent is a named container, such as QARatioRoundRect for QARatioField.
      EXPECT_EQ(c->parentWidget(), w->ControlByName(s.parent));
    }
    EXPECT_EQ(c->property("Page").toInt(), s.page);

    // Only the Sources page and the two group boxes above it show at start.
    Page(s.page == 2 ? 1 : 0);
    EXPECT_EQ(OnContent(*w, c), s.rect);
    Page(0);

    // nullptr rows are skipped, because their text comes from the window at run time.
    if (s.text) {
      EXPECT_EQ(Shown(c), QString::fromUtf8(s.text));
    }
    // Only line edits have a placeholder, so the hint column of other rows goes unchecked; it is
    // empty for them anyway.
    if (auto* f = qobject_cast<QLineEdit*>(c)) {
      EXPECT_EQ(f->placeholderText(), s.hint);
    }
    // Always compared, so an empty design tooltip requires the control to have none.
    EXPECT_EQ(c->toolTip(), QString::fromUtf8(s.tooltip));
    EXPECT_EQ(c->property("TabIndex").toInt(), s.tab);

    // Fonts: "System" is the application font, "SmallSystem" two points smaller.
    if (s.font.name != F::Default) {
      // Explicit pixel sizes: 14 px for QARatioField, 11 px for CalcPointList and 12 px for the
      // unit buttons.
      if (s.font.size) {
        // Explicit sizes are the design's: pixels, so captions fit their fixed boxes.
        EXPECT_EQ(c->font().pixelSize(), s.font.size);
      } else {
        // With a 10 pt application font, a Small row expects 8.0 pt and a System row 10.0 pt.
        EXPECT_DOUBLE_EQ(c->font().pointSizeF(),
                         s.font.name == F::Small ? app.pointSizeF() - 2 : app.pointSizeF());
      }
    }
    EXPECT_EQ(c->font().bold(), s.font.bold);
    EXPECT_FALSE(c->font().italic());
  }
}

// Compares the design table with the window's control table in both directions.
TEST(PanelsTable, HoldsEveryControlOfThePanels) {
  // 17 + 18 + 7 + 23 + 28 layout records; the window's others are the frame's six.
  EXPECT_EQ(std::size(kPanels), 93u);
  // Frame controls belong to neither panel, so they are dropped from the built set before
  // comparing.
  const std::set<std::string> frame = {"PageSetupBtn", "PrintBtn",  "DefaultBtn",
                                       "HelpBtn",      "TabPanel1", "NewBtn"};
  // Name and index pairs, so both PhysicsmCiBtn elements and both PointGeometry elements count
  // separately.
  std::set<std::pair<std::string, int>> designed, built;
  for (const Expected& s : kPanels) designed.insert({s.name, s.index});
  for (const auto& row : tesqa::gui::ControlTable()) {
    if (!frame.count(row.name)) built.insert({row.name, row.index});
  }
  // Set equality fails both ways: on a built control the design lacks, and on a design row the
  // window does not build.
  EXPECT_EQ(built, designed);
}

// Checks properties that have no column in the design table.
TEST_F(Panels, SettingsBeyondTheColumns) {
  // The bars in the axis colours and the verdict rectangle.
  EXPECT_EQ(w->Rectangle1()->FillColor, QColor(0x00, 0xFF, 0x00));
  EXPECT_EQ(w->Rectangle2()->FillColor, QColor(0x00, 0xFF, 0xFF));
  EXPECT_EQ(w->Rectangle3()->FillColor, QColor(0xFF, 0x00, 0xFF));
  for (Rectangle* bar : {w->Rectangle1(), w->Rectangle2(), w->Rectangle3()}) {
    EXPECT_EQ(bar->BorderThickness, 0.0);
    // Disabled, so the bars take no clicks.
    EXPECT_FALSE(bar->isEnabled());
  }
  // Its design fill shows only until the verdict refresh that opening runs.
  RoundRectangle* verdict = w->QARatioRoundRect();
  EXPECT_EQ(verdict->BorderColor, QColor(0, 0, 0));
  EXPECT_EQ(verdict->BorderThickness, 2.0);
  EXPECT_EQ(verdict->CornerWidth, 16.0);
  EXPECT_EQ(verdict->CornerHeight, 16.0);

  // The picture that stands in for the 3D view is hidden and inactive; the view shows.
  EXPECT_FALSE(w->Canvas1()->isVisible());
  EXPECT_FALSE(w->Canvas1()->isEnabled());
  EXPECT_TRUE(w->OpenGLSurface1()->isVisible());
  {
    // Asked for 24 bits of colour, a 24-bit depth buffer and double buffering.
    const QSurfaceFormat format = w->OpenGLSurface1()->Format();
    // The channel sizes are summed, so any split that totals 24 bits passes, 8+8+8 for example.
    EXPECT_EQ(format.redBufferSize() + format.greenBufferSize() + format.blueBufferSize(), 24);
    EXPECT_EQ(format.depthBufferSize(), 24);
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
  }
  // The plot on the Physics page neither reacts nor takes focus.
  EXPECT_FALSE(w->Canvas2()->isEnabled());
  EXPECT_EQ(w->Canvas2()->focusPolicy(), Qt::NoFocus);

  // The check point's fields are editable and empty, without a hint.
  for (QLineEdit* f : {w->CalcPointX(), w->CalcPointY(), w->CalcPointZ()}) {
    EXPECT_FALSE(f->isReadOnly());
    EXPECT_TRUE(f->placeholderText().isEmpty());
  }
  EXPECT_TRUE(w->CalcPointDescription()->wordWrap());
  EXPECT_TRUE(w->CalcPointDescription()->alignment() & Qt::AlignHCenter);
  for (QLabel* letter : {w->StaticText36(), w->StaticText37(), w->StaticText38()}) {
    EXPECT_TRUE(letter->alignment() & Qt::AlignHCenter);
  }

  // Read-only and editable fields of the prescription panel.
  EXPECT_TRUE(w->QADoseField()->isReadOnly());
  EXPECT_TRUE(w->TesDoseField()->isReadOnly());
  EXPECT_TRUE(w->elapsedTimeField()->isReadOnly());
  EXPECT_TRUE(w->QARatioField()->isReadOnly());
  EXPECT_FALSE(w->PassTolerance()->isReadOnly());
  EXPECT_TRUE(w->QARatioField()->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(w->TesDoseRatioLabel()->alignment() & Qt::AlignHCenter);

  // The formula line: one read-only line without scroll bars; Tab leaves it.
  QPlainTextEdit* formula = w->FormulaField();
  EXPECT_TRUE(formula->isReadOnly());
  EXPECT_EQ(formula->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(formula->tabChangesFocus());

  // Only the horizontal bits are compared, so vertical alignment may be anything, but horizontal
  // must be exactly left.
  EXPECT_EQ(w->PhysicsLengthField()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  EXPECT_TRUE(w->PhysicsG190Field()->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(w->PhysicsG190Field()->autoFillBackground()) << "paints its own background";
  EXPECT_TRUE(w->GeometryGroupBox()->autoFillBackground());
  EXPECT_TRUE(w->LinearCoeffGroup()->autoFillBackground());
  EXPECT_TRUE(w->PointCoeffGroup()->autoFillBackground());
}

// Checks each table's headings, empty model, header, selection, column width string and how those
// widths fill the viewport.
TEST_F(Panels, TablesHaveTheirHeadingsAndNoRows) {
  // One table with its expected headings, width string and whether its first column can be
  // resized.
  struct Case {
    QTableView* list;
    QStringList headings;
    // Percentages separated by commas; in CalcPointList the last entry is "*".
    QString widths;
    // True expects an Interactive first section, false a Fixed one.
    bool resizable;
  } cases[] = {
      {w->CalcPointList(),
       {"S#", "Cen.x", "Cen.y", "Cen.z", "r(mm)", "Dose (Gy)", "Left(x,y,z)", "Right(x,y,z)",
        "Angle", "F(r,a)", "SrceID", "Cal.Date", "Cal.Strength", "Tx Strength"},
       "3%,5%,5%,5%,5%,8%,14%,14%,5%,5%,6%,8%,9%,*",
       true},
      {w->PhysicsList(),
       {"r(mm)", "g(r) (linear)", "r(mm)", "g(r) (point)"},
       "25%,25%,25%,25%",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->objectName().toStdString());
    // The Physics list is only laid out when its page is in front.
    Page(c.list == w->PhysicsList() ? 1 : 0);
    const QAbstractItemModel* cells = c.list->model();
    // Stops before the heading loop indexes past the model's columns.
    ASSERT_EQ(cells->columnCount(), c.headings.size());
    for (int i = 0; i < c.headings.size(); ++i) {
      EXPECT_EQ(cells->headerData(i, Qt::Horizontal).toString(), c.headings[i]);
    }
    EXPECT_EQ(cells->rowCount(), 0);
    EXPECT_TRUE(c.list->horizontalHeader()->isVisible());
    EXPECT_FALSE(c.list->isSortingEnabled());
    EXPECT_EQ(c.list->selectionMode(), QAbstractItemView::SingleSelection);
    // Each concrete type is called directly, because ColumnWidths is not part of QTableView.
    EXPECT_EQ(c.list == w->PhysicsList() ? w->PhysicsList()->ColumnWidths()
                                         : w->CalcPointList()->ColumnWidths(),
              c.widths);
    EXPECT_EQ(c.list->horizontalHeader()->sectionResizeMode(0),
              c.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);

    // The widths share the list's width among the columns and fill it exactly,
    // the narrowest column too, so no horizontal scroll bar shows.
    const int total = c.list->viewport()->width();
    int sum = 0;
    for (int i = 0; i < cells->columnCount(); ++i) sum += c.list->columnWidth(i);
    EXPECT_LE(sum, total);
    // Each column drops under a pixel to rounding. At a viewport width of 941, four 25% columns
    // get 235 each, leaving 1 pixel, which is below 4.
    EXPECT_LT(total - sum, cells->columnCount()) << "no more than the rounding is left";
    // The first entry without its percent sign: "3%" gives 3. At a width of 940 the first
    // CalcPointList column is then int(28.2), which is 28.
    const QString first = c.widths.section(',', 0, 0).chopped(1);
    EXPECT_EQ(c.list->columnWidth(0), int(total * first.toDouble() / 100.0));
    EXPECT_FALSE(c.list->horizontalScrollBar()->isVisible());
  }
}

// Checks the Physics page as the snapshot recorded it before any test ran.
TEST_F(Panels, PhysicsPageBeforeItsFirstRefresh) {
  ASSERT_TRUE(gAtStart.taken);
  // A skip, not a failure, because the page was already refreshed at opening.
  if (gAtStart.refreshedAtOpen) GTEST_SKIP() << "the window opened on the Physics page";
  // Hints of the six named fields. Every other recorded field is a coefficient.
  const std::map<std::string, QString> hints = {
      {"PhysicsHalfLifeField", "59.4"},
      {"PhysicsLengthField", "3.0"},
      {"TG43SkFactorField", "1.27"},
      {"TG43DoseRateField", "0.981"},
      {"PhysicsID", "IAAI"},
      {"PhysicsName", "I-125 (IAI-125A)"},
  };
  int coefficients = 0;
  // Each field must be empty, so that its hint is what shows.
  for (const auto& [name, field] : gAtStart.fields) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(field.first.isEmpty()) << "empty, so that its hint shows";
    if (hints.count(name)) {
      EXPECT_EQ(field.second, hints.at(name));
    } else {
      // Coefficients are counted so the total can be checked after the loop.
      EXPECT_EQ(field.second, "0.0000");
      ++coefficients;
    }
  }
  // Six physics fields plus six coefficients in each of the two groups.
  EXPECT_EQ(gAtStart.fields.size(), 6u + 12u);
  EXPECT_EQ(coefficients, 12);
  EXPECT_TRUE(gAtStart.g190.isEmpty());
  // Both table-mode buttons, both geometry buttons and both check boxes.
  EXPECT_EQ(gAtStart.checked.size(), 6u);
  // Nothing starts checked on the Physics page.
  for (const auto& [name, on] : gAtStart.checked) EXPECT_FALSE(on) << name;
}

// Each radio pair gets its own exclusive group, so checking one button affects only its partner.
TEST_F(Panels, RadioButtonPairsAreExclusiveByThemselves) {
  // The Physics page's radio buttons are shown only on tab index 1.
  Page(1);
  QRadioButton* gr = w->PhysicsGrBtn();
  QRadioButton* frt = w->PhysicsFrtBtn();
  QRadioButton* point = w->PointGeometry(0);
  QRadioButton* line = w->PointGeometry(1);
  // Toggles here must not start the window's handlers for mode or geometry changes.
  const QSignalBlocker q1(gr), q2(frt), q3(point), q4(line);
  gr->setChecked(true);
  point->setChecked(true);
  // Checking F(r,angle) unchecks g(r) but leaves Point on.
  frt->setChecked(true);
  EXPECT_FALSE(gr->isChecked()) << "the table-mode pair is exclusive";
  EXPECT_TRUE(point->isChecked()) << "and does not touch the geometry pair";
  // Checking Linear unchecks Point and leaves the table-mode pair alone.
  line->setChecked(true);
  EXPECT_FALSE(point->isChecked());
  EXPECT_TRUE(frt->isChecked());
  // Back to none on: the layout's state.
  for (QRadioButton* b : {gr, frt, point, line}) {
    ASSERT_NE(b->group(), nullptr);
    b->group()->setExclusive(false);
    b->setChecked(false);
    b->group()->setExclusive(true);
  }
  // The mode pair and the geometry pair are distinct groups, and each pair shares one.
  EXPECT_NE(gr->group(), point->group());
  EXPECT_EQ(gr->group(), frt->group());
  EXPECT_EQ(w->PhysicsmCiBtn(0)->group(), w->PhysicsmCiBtn(1)->group());
}

// Both pickers show a calendar popup and hours without seconds, and accept dates from the first to
// the last day Qt's date range allows.
TEST_F(Panels, DatePickersTakeEveryYearFromOneTo9999) {
  for (QDateTimeEdit* picker : {w->inDateTimePicker(), w->outDateTimePicker()}) {
    SCOPED_TRACE(picker->objectName().toStdString());
    EXPECT_TRUE(picker->calendarPopup());
    // Checks the display format, not the stored time. Seconds written by the program are kept, as
    // the minute-exact values below show.
    EXPECT_FALSE(picker->displayFormat().contains('s')) << "seconds are not shown";
    EXPECT_TRUE(picker->displayFormat().contains('H'));
    // Setting dates must not run the window's date handlers and recompute the doses.
    const QSignalBlocker quiet(picker);
    // Restored afterwards so later tests see the date the window opened with.
    const QDateTime before = picker->dateTime();
    for (const QDateTime& value :
         {QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDateTime(QDate(9999, 12, 31), QTime(23, 59)),
          QDateTime(QDate(1752, 9, 3), QTime(12, 30))}) {
      picker->setDateTime(value);
      // Equality holds only if the minimum and maximum dates span all three values.
      EXPECT_EQ(picker->dateTime(), value) << "a program write is never clamped";
    }
    picker->setDateTime(before);
  }
}

// The Tab key from `start` visits `expected` in this order.
void ExpectTabChain(BrachyWndw& w, QWidget* start, const std::vector<QWidget*>& expected) {
  // QApplication reports a focus widget only for the active window, so the window is made active
  // first.
  QApplication::setActiveWindow(&w);
  start->setFocus(Qt::TabFocusReason);
  Settle();
  // A start control that refuses focus would make every later step meaningless.
  ASSERT_EQ(QApplication::focusWidget(), start) << start->objectName().toStdString();
  for (QWidget* next : expected) {
    // The event carries both the key and its text, as a real key press would.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    // Sent to whichever widget has focus now. Tab handling then moves focus at once, so the next
    // read sees the result.
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, next) << "expected " << next->objectName().toStdString() << ", got "
                             << focused->objectName().toStdString();
    // Once off the expected chain every later step would fail too, so only the first mismatch is
    // reported.
    if (focused != next) return;
  }
}

// Tab numbers 0 to 2 are the fields, 3 to 5 the arrows, 10 the 3D surface and 12 the button. The
// chain then leaves the panel for NewBtn.
TEST_F(Panels, TabKeyFollowsTheTabNumbersOfTheCheckPointPanel) {
  // From the Z field to the X arrows, not to the Z arrows beside it.
  ExpectTabChain(*w, w->CalcPointX(),
                 {w->CalcPointY(), w->CalcPointZ(), w->CalcPointXArrows(), w->CalcPointYArrows(),
                  w->CalcPointZArrows(), w->OpenGLSurface1(), w->Show3DBtn(), w->NewBtn()});
}

// TesDoseField (17), QADoseField (18), elapsedTimeField (23) and PassTolerance (25) come first.
// QARatioField, inside the round rectangle, follows, and then focus leaves for PageSetupBtn.
TEST_F(Panels, TabKeyFollowsTheTabNumbersOfThePrescriptionPanel) {
  ExpectTabChain(*w, w->TesDoseField(),
                 {w->QADoseField(), w->elapsedTimeField(), w->PassTolerance(), w->QARatioField(),
                  w->PageSetupBtn()});
}

// Checks the Tab order on the Sources page.
TEST_F(Panels, TabKeyFollowsTheTabNumbersOfTheSourcesPage) {
  // Element 1 has tab number 3 and element 0 has 4.
  QRadioButton* first = w->PhysicsmCiBtn(1);  // element 1 stands first in the Tab order
  // StrongFocus on both elements ensures Tab can land on the pair.
  for (QRadioButton* b : {w->PhysicsmCiBtn(0), first}) b->setFocusPolicy(Qt::StrongFocus);
  // From the table (0) to the unit pair (3), the check box (7) and then the prescription panel.
  // FormulaField (8) is passed over.
  ExpectTabChain(*w, w->CalcPointList(), {first, w->IsCOMSPlaqueCheckBox(), w->inDateTimePicker()});
  // The read-only formula line takes the focus by a click only.
  EXPECT_EQ(w->FormulaField()->focusPolicy(), Qt::ClickFocus);
}

// Checks the Tab order on the Physics page.
TEST_F(Panels, TabKeyFollowsTheTabNumbersOfThePhysicsPage) {
  // Physics controls take focus only while their page is in front.
  Page(1);
  // No pair has been visited yet: its first button in the Tab order takes the focus.
  for (QRadioButton* b :
       {w->PhysicsFrtBtn(), w->PhysicsGrBtn(), w->PointGeometry(0), w->PointGeometry(1)}) {
    // Ensures Tab can land on each pair.
    b->setFocusPolicy(Qt::StrongFocus);
  }
  // Order by tab number: fields 0 to 5, LinearCoeffGroup (6), PointCoeffGroup (7), PhysicsList
  // (8), the mode pair (17, 18), GeometryGroupBox (22). Inside the line group a1 to a5 are 1 to 5,
  // the check box 6 and a0 13.
  ExpectTabChain(
      *w, w->PhysicsName(),
      {w->TG43DoseRateField(), w->TG43SkFactorField(), w->PhysicsLengthField(),
       w->PhysicsHalfLifeField(), w->PhysicsID(),
       // The line group: a1 to a5, its check box, then a0.
       w->a1LineField(), w->a2LineField(), w->a3LineField(), w->a4LineField(), w->a5LineField(),
       w->TG43UseCoeffLinear(), w->a0LineField(),
       // The point group: a0 to a5, then its check box.
       w->a0PointField(), w->a1PointField(), w->a2PointField(), w->a3PointField(),
       w->a4PointField(), w->a5PointField(), w->TG43UseCoeffPoint(),
       // Each radio pair is one stop, the arrow keys move within it.
       w->PhysicsList(), w->PhysicsFrtBtn(), w->PointGeometry(0), w->inDateTimePicker()});
}

// Pressing Tab again and again goes round every page control and the panels
// above it: no group of controls closes the Tab order into a loop of its own.
TEST_F(Panels, TabKeyGoesRoundTheWholeWindow) {
  // Page 0 is Sources and page 1 is Physics.
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    Page(page);
    QApplication::setActiveWindow(w);
    // Starting in the frame, so the round has to pass through both panels and the page.
    w->PageSetupBtn()->setFocus(Qt::TabFocusReason);
    Settle();
    std::set<QWidget*> visited;
    // 200 presses are more than the window's 99 controls, so a full round fits even if focus
    // passes through every control.
    for (int i = 0; i < 200; ++i) {
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
      QApplication::sendEvent(QApplication::focusWidget(), &tab);
      // Records each stop. A small loop elsewhere would leave some expected controls never
      // reached.
      visited.insert(QApplication::focusWidget());
    }
    // Sample stops from the frame, the check-point panel and the prescription panel, checked on
    // both pages.
    std::vector<QWidget*> expected = {w->PageSetupBtn(),  w->NewBtn(),      w->HelpBtn(),
                                      w->CalcPointX(),    w->Show3DBtn(),   w->inDateTimePicker(),
                                      w->PassTolerance(), w->QARatioField()};
    // Controls of the page in front are added, Physics ones only on page 1.
    if (page == 0) {
      expected.insert(expected.end(), {w->CalcPointList(), w->IsCOMSPlaqueCheckBox()});
    } else {
      expected.insert(expected.end(),
                      {w->PhysicsName(), w->PhysicsID(), w->a0LineField(), w->a5PointField(),
                       w->TG43UseCoeffPoint(), w->PhysicsList(), w->PhysicsFrtBtn()});
    }
    for (QWidget* c : expected) {
      EXPECT_TRUE(visited.count(c)) << c->objectName().toStdString() << " is never reached";
    }
  }
}

TEST_F(Panels, TabKeyLeavesTheTables) {
  // The two tables set their row count through different calls, SetRows for the Physics list and
  // setRowCount for the Sources list.
  const auto rows = [this](QTableView* list, int n) {
    if (list == w->PhysicsList()) {
      w->PhysicsList()->SetRows(n);
    } else {
      w->CalcPointList()->setRowCount(n);
    }
  };
  for (QTableView* list :
       {static_cast<QTableView*>(w->CalcPointList()), static_cast<QTableView*>(w->PhysicsList())}) {
    SCOPED_TRACE(list->objectName().toStdString());
    Page(list == w->PhysicsList() ? 1 : 0);
    {
      // Adding rows and a current cell must not start the window's selection handlers.
      const QSignalBlocker quiet(list);
      rows(list, 3);
      // A current cell makes the table hold a position that Tab could otherwise move within.
      list->setCurrentIndex(list->model()->index(0, 0));
    }
    QApplication::setActiveWindow(w);
    list->setFocus(Qt::TabFocusReason);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), list);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    // Sent to the table itself, the widget that holds focus here.
    QApplication::sendEvent(list, &tab);
    QWidget* focused = QApplication::focusWidget();
    // isAncestorOf also rules out an editor or other child of the table.
    EXPECT_TRUE(focused && focused != list && !list->isAncestorOf(focused))
        << "the focus moves on to the next control";
    // Rows are removed quietly so the tables return to the empty state that the headings test
    // expects.
    const QSignalBlocker quiet(list);
    rows(list, 0);
  }
}

// A click on a cell tells the cell and where in it the click fell.
TEST(PanelsListbox, CellClickTellsThePlaceInTheCell) {
  // The host owns the list through its parent and deletes it on leaving the test.
  QWidget host;
  auto* list = new Listbox(&host);
  list->setColumnCount(4);
  list->setRowCount(3);
  // Four equal columns of 100 pixels each at a width of 400.
  list->SetColumnWidths("25%,25%,25%,25%");
  host.resize(400, 200);
  list->resize(400, 200);
  host.show();
  Settle();
  std::vector<std::array<int, 4>> clicks;
  // Records each reported click.
  list->onCellClick = [&](int row, int column, int x, int y) {
    clicks.push_back({row, column, x, y});
    return false;
  };
  // The cell at row 2, column 1, in viewport coordinates, where the mouse click is sent.
  const QRect cell = list->visualRect(list->model()->index(2, 1));
  // A click 7 pixels right of and 4 below the cell's corner must be reported as 7,4. The
  // coordinates are relative to the cell, not the viewport.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(7, 4));
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], (std::array<int, 4>{2, 1, 7, 4}));
}

// At the largest content size each control keeps its place, grows or moves as its anchors say.
TEST_F(Panels, AnchorsAtTheLargestSize) {
  SetContentSize(*w, QSize(2048, 2048));
  ASSERT_EQ(w->centralWidget()->size(), QSize(2048, 2048));
  // How far the content grew: 2048-1024 gives 1024 across and 2048-750 gives 1298 down.
  const int dx = 1024, dy = 1298;
  struct Case {
    const char* name;
    int index;
    int page;
    QRect rect;
  } cases[] = {
      // The two group boxes at the top and all in them stay.
      {"GroupBox3", kNo, 0, {592, 20, 412, 170}},
      {"Show3DBtn", kNo, 0, {638, 107, 150, 20}},
      {"OpenGLSurface1", kNo, 0, {850, 36, 146, 146}},
      {"RxGroupBox", kNo, 0, {20, 20, 560, 170}},
      {"QARatioRoundRect", kNo, 0, {375, 116, 190, 60}},
      {"QARatioField", kNo, 0, {427, 144, 90, 24}},
      {"inDateTimePicker", kNo, 0, {184, 49, 170, 22}},
      // Sources: the table grows, the formula line widens, the unit buttons move right.
      {"CalcPointList", kNo, 1, {40, 293, 944 + dx, 391 + dy}},
      {"FormulaField", kNo, 1, {40, 267, 944 + dx, 20}},
      {"PhysicsmCiBtn", 1, 1, {910 + dx, 240, 65, 20}},
      {"PhysicsmCiBtn", 0, 1, {845 + dx, 240, 55, 20}},
      {"PlaqueModel", kNo, 1, {133, 240, 200, 18}},
      {"RxLabel4", kNo, 1, {40, 240, 85, 18}},
      {"IsCOMSPlaqueCheckBox", kNo, 1, {340, 240, 136, 20}},
      // Physics: the table grows, the plot heightens, the mode buttons move right.
      {"PhysicsList", kNo, 2, {350, 263, 640 + dx, 300 + dy}},
      {"Canvas2", kNo, 2, {34, 437, 300, 250 + dy}},
      {"PhysicsFrtBtn", kNo, 2, {900 + dx, 237, 84, 20}},
      {"PhysicsGrBtn", kNo, 2, {833 + dx, 237, 55, 20}},
      {"PhysicsName", kNo, 2, {152, 237, 177, 20}},
      {"GeometryGroupBox", kNo, 2, {227, 317, 107, 113}},
      {"PointGeometry", 1, 2, {237, 367, 70, 20}},
      // The line group moves down, the point group right and down, with all they hold.
      {"LinearCoeffGroup", kNo, 2, {350, 570 + dy, 305, 117}},
      {"TG43UseCoeffLinear", kNo, 2, {361, 585 + dy, 127, 20}},
      {"a0LineField", kNo, 2, {400, 609 + dy, 80, 18}},
      {"Label07", kNo, 2, {499, 657 + dy, 30, 18}},
      {"PointCoeffGroup", kNo, 2, {679 + dx, 570 + dy, 305, 117}},
      {"TG43UseCoeffPoint", kNo, 2, {687 + dx, 585 + dy, 132, 20}},
      {"a5PointField", kNo, 2, {866 + dx, 657 + dy, 80, 18}},
      {"Label12", kNo, 2, {694 + dx, 609 + dy, 30, 18}},
  };
  for (const Case& c : cases) {
    // Each control is measured with its page in front, like the layout test.
    Page(c.page == 2 ? 1 : 0);
    QWidget* control = Find(*w, c.name, c.index);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(OnContent(*w, control), c.rect) << c.name << " " << c.index;
  }
  // Both groups keep 15 pixels to the tab panel's bottom edge, the point group 20 to its right.
  const QRect panel = OnContent(*w, w->TabPanel1());
  Page(1);
  // QRect's bottom and right are each one pixel inside on both sides, so the difference is the
  // true gap.
  EXPECT_EQ(panel.bottom() - OnContent(*w, w->LinearCoeffGroup()).bottom(), 15);
  EXPECT_EQ(panel.right() - OnContent(*w, w->PointCoeffGroup()).right(), 20);
  // Back to the design size. Every Panels test's SetUp also does this, for the case where an
  // assertion above ends this test early.
  SetContentSize(*w, QSize(1024, 750));
}

// --- Screenshots (one set per platform: under Xvfb and offscreen)
// -------------------------------------------------------------------------

QImage Save(BrachyWndw& w, const QString& file) {
  // Brings the window to the front and lets pending layout and painting finish before the grab.
  w.raise();
  Settle();
  // grab renders the widget itself, so overlapping windows do not enter the picture.
  const QImage image = w.grab().toImage();
  const QString path = QDir::current().absoluteFilePath(file);
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  // The path is printed so the picture can be found after the run.
  std::cout << "screenshot: " << path.toStdString() << '\n';
  return image;
}

using tesqa::testing::DarkPalette;

// Saves both pages in a light and a dark scheme and checks the verdict colour in each.
TEST_F(Panels, ScreenshotsOfBothPagesInBothSchemes) {
  // Restored at the end so later tests run under the palette they started with.
  const QPalette original = QApplication::palette();
  // The light scheme starts from the style's standard palette with fixed window colours, so it
  // does not depend on the desktop.
  QPalette light = QApplication::style()->standardPalette();
  light.setColor(QPalette::Window, QColor(239, 239, 239));
  light.setColor(QPalette::WindowText, Qt::black);
  const struct {
    const char* scheme;
    QPalette palette;
    bool dark;
  } schemes[] = {{"light", light, false}, {"dark", DarkPalette(light), true}};
  for (const auto& scheme : schemes) {
    // Setting the palette application-wide is what IsDarkMode is expected to read back.
    QApplication::setPalette(scheme.palette);
    EXPECT_EQ(tesqa::gui::IsDarkMode(), scheme.dark);
    // What a change of appearance runs, for the verdict's colours of the scheme; the
    // Physics page keeps its layout state.
    w->UpdateTab(0);
    Page(0);
    // Names such as "panels-sources-light-offscreen.png", so each platform's set is kept apart.
    const QImage sources = Save(
        *w,
        QString("panels-sources-%1-%2.png").arg(scheme.scheme, QGuiApplication::platformName()));
    // The empty case fails the check: the verdict's fill of the scheme, beside the ratio.
    const QPoint fill = w->QARatioRoundRect()->mapTo(w, QPoint(20, 40));
    // The fill expected for a failed check in each scheme.
    EXPECT_EQ(sources.pixelColor(fill), scheme.dark ? QColor(64, 0, 0) : QColor(255, 240, 240));
    // Page switching is blocked from refreshing, so the Physics picture shows the page in its
    // layout state.
    Page(1);
    Save(*w,
         QString("panels-physics-%1-%2.png").arg(scheme.scheme, QGuiApplication::platformName()));
  }
  // Puts back the palette the application had before the test.
  QApplication::setPalette(original);
}

}  // namespace
