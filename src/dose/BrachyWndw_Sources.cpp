#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "dose/QACheck.h"
#include "dose/TG43Engine.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/FileText.h"
#include "mainwindow/ModuleGui.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"

// The Sources tab, the prescription panel and the check point. Every number comes
// from the core (dose/QACheck.h, dose/TG43Engine.h); these methods only carry
// values between the model and the controls.

namespace {

using tesqa::FormatPattern;

constexpr int kColumns = 14;
constexpr int kColRadius = 4;
constexpr int kColDose = 5;
constexpr int kColAngle = 8;
constexpr int kColAniso = 9;
constexpr int kColSourceID = 10;  // then the calibration date and the two strengths
constexpr int kColTxStrength = 13;

constexpr double kCheckPointStep = 0.1;  // mm per arrow click

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::string PointText(const Point3D& p) {
  return "at (" + FormatPattern(p.x, "##.000") + "," + FormatPattern(p.y, "##.000") + "," +
         FormatPattern(p.z, "##.000") + ")";
}

std::string EndText(const Point3D& p) {
  return FormatPattern(p.x, "##.000") + ", " + FormatPattern(p.y, "##.000") + ", " +
         FormatPattern(p.z, "##.000");
}

QDateTime ToQDateTime(const tesqa::DateTime& d) {
  return QDateTime::fromSecsSinceEpoch(d.Seconds()).addMSecs(d.Nanoseconds() / 1000000);
}

// The calibration date as a short date of the user's locale, without the time.
QString ShortDate(const tesqa::DateTime& d) {
  const tesqa::DateTime::Fields f = d.Local();
  return QLocale().toString(QDate(f.year, f.month, f.day), QLocale::ShortFormat);
}

void SetCell(Listbox* list, int row, int column, const QString& text) {
  QTableWidgetItem* item = list->item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    list->setItem(row, column, item);
  } else if (item->text() != text) {
    item->setText(text);
  }
}

// The cells that name the source of a slot that is not empty (its identifier, its
// calibration, its strength now), from column kColSourceID on.
std::array<QString, 4> SourceTexts(const Physics& physics, const Seed& s) {
  return {tesqa::gui::FileTextShort(s.srceID), ShortDate(s.calibDate),
          Q(tesqa::StrengthText(physics, s.calibStrength)),
          Q(tesqa::StrengthText(physics, s.dkdStrength))};
}

// The first selected row, -1 for none.
int SelectedIndex(const Listbox* list) {
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// Selects `row` alone (none when out of range) without raising the list's Change.
void SelectOnly(Listbox* list, int64_t row) {
  const QSignalBlocker block(list);
  list->clearSelection();
  if (row >= 0 && row < list->rowCount()) {
    list->selectRow(static_cast<int>(row));
  } else {
    list->setCurrentIndex(QModelIndex());
  }
}

bool IsRecomputedColumn(int column) {
  return column == kColRadius || column == kColDose || column == kColAngle || column == kColAniso ||
         column == kColTxStrength;
}

// A value of the program against the planning product's: within 1 %, never for 0.
bool Matches(double value, double planned) {
  return planned != 0.0 && std::fabs((value - planned) / planned) < 0.01;
}

// Whether the cell's value agrees with the planning product's: the distance, the
// dose and the decayed strength are compared as held, whatever unit is shown.
bool CellMatches(const Seed& s, int column) {
  switch (column) {
    case kColRadius:
      return Matches(s.r, s.r0);
    case kColDose:
      return Matches(s.srceDose, s.dose0);
    case kColTxStrength:
      return Matches(s.dkdStrength, s.dkdStrength0);
    default:
      return false;
  }
}

// The platform's selection colour, the same whether the window is active or not,
// so the printed page shows the row as the screen does.
QColor SelectionColor(const Listbox* list) {
  return list->palette().color(QPalette::Active, QPalette::Highlight);
}

// Text on the selection: the platform's selected-text colour where it reads, else
// black or white. Some desktops pair a light highlight with white text.
QColor SelectedTextColor(const Listbox* list) {
  return TextOnSelection(
      SelectionColor(list), list->palette().color(QPalette::Active, QPalette::HighlightedText));
}

QColor VerdictColor(tesqa::Verdict verdict, bool dark) {
  switch (verdict) {
    case tesqa::Verdict::Green:
      return Module1::QColorOf(dark ? Module1::gDarkGreenC : Module1::gPaleGreenC);
    case tesqa::Verdict::Yellow:
      return Module1::QColorOf(dark ? Module1::gDarkYellowC : Module1::gPaleYellowC);
    case tesqa::Verdict::Pink:
      break;
  }
  return Module1::QColorOf(dark ? Module1::gDarkPinkC : Module1::gPalePinkC);
}

}  // namespace

// --- Check point -------------------------------------------------------------------------

void BrachyWndw::UpdateCalcPoint() {
  UpdateCalcPointX();
  UpdateCalcPointY();
  UpdateCalcPointZ();
}

namespace {

// A coordinate shows whole, in fewer decimals when its field is too narrow, and
// from its beginning, sign first.
void ShowCoordinate(QLineEdit* field, double value) {
  field->setText(tesqa::gui::FittingNumberText(field, value, "-###.00"));
  field->setCursorPosition(0);
}

}  // namespace

void BrachyWndw::UpdateCalcPointX() {
  ShowCoordinate(CalcPointX(), Module1::gCalcPoint.x);
}
void BrachyWndw::UpdateCalcPointY() {
  ShowCoordinate(CalcPointY(), Module1::gCalcPoint.y);
}
void BrachyWndw::UpdateCalcPointZ() {
  ShowCoordinate(CalcPointZ(), Module1::gCalcPoint.z);
}

void BrachyWndw::UpdateCalcPointDescription() {}

namespace {

// Every edit of the check point: the coordinate, its own field, then the Sources
// table rebuilt, the 3D views and the verdict.
template <class Refresh>
void CommitCheckPoint(BrachyWndw& w, double& coordinate, double value, Refresh refreshField) {
  if (!tesqa::WithinBound(value, tesqa::bounds::kCoordinateMm)) {  // an arrow past the bound
    tesqa::CurrentFeedback().Beep();
    return;
  }
  coordinate = value;
  (w.*refreshField)();
  w.plaqueDirty = true;
  w.UpdateSourcesTab();
  w.Update3DViews();
  w.UpdateQADoseField();
}

// Return or Enter commits the coordinate typed; Escape shows the stored one again.
// Return in an untouched field keeps the stored coordinate: the field shows it
// rounded to two decimals, and that rounding must not move the check point.
template <class Refresh>
bool CheckPointKey(BrachyWndw& w, QLineEdit* field, const QString& key, double& coordinate,
                   Refresh refreshField) {
  if (tesqa::gui::IsCancelKey(key)) {
    (w.*refreshField)();
    return true;
  }
  if (!tesqa::gui::IsCommitKey(key)) return Module1::AllNumeric(key, field);
  if (!field->isModified()) return true;
  if (const std::optional<double> value =
          tesqa::gui::TakeTypedNumber(field, tesqa::bounds::kCoordinateMm)) {
    CommitCheckPoint(w, coordinate, *value, refreshField);
  } else {
    (w.*refreshField)();
  }
  return true;
}

}  // namespace

bool BrachyWndw::CalcPointX_KeyDown(QLineEdit* field, const QString& key) {
  return CheckPointKey(*this, field, key, Module1::gCalcPoint.x, &BrachyWndw::UpdateCalcPointX);
}
bool BrachyWndw::CalcPointY_KeyDown(QLineEdit* field, const QString& key) {
  return CheckPointKey(*this, field, key, Module1::gCalcPoint.y, &BrachyWndw::UpdateCalcPointY);
}
bool BrachyWndw::CalcPointZ_KeyDown(QLineEdit* field, const QString& key) {
  return CheckPointKey(*this, field, key, Module1::gCalcPoint.z, &BrachyWndw::UpdateCalcPointZ);
}

void BrachyWndw::CalcPointXArrows_Up(UpDownArrows*) {
  CommitCheckPoint(*this, Module1::gCalcPoint.x, Module1::gCalcPoint.x + kCheckPointStep,
                   &BrachyWndw::UpdateCalcPointX);
}
void BrachyWndw::CalcPointXArrows_Down(UpDownArrows*) {
  CommitCheckPoint(*this, Module1::gCalcPoint.x, Module1::gCalcPoint.x - kCheckPointStep,
                   &BrachyWndw::UpdateCalcPointX);
}
void BrachyWndw::CalcPointYArrows_Up(UpDownArrows*) {
  CommitCheckPoint(*this, Module1::gCalcPoint.y, Module1::gCalcPoint.y + kCheckPointStep,
                   &BrachyWndw::UpdateCalcPointY);
}
void BrachyWndw::CalcPointYArrows_Down(UpDownArrows*) {
  CommitCheckPoint(*this, Module1::gCalcPoint.y, Module1::gCalcPoint.y - kCheckPointStep,
                   &BrachyWndw::UpdateCalcPointY);
}
void BrachyWndw::CalcPointZArrows_Up(UpDownArrows*) {
  CommitCheckPoint(*this, Module1::gCalcPoint.z, Module1::gCalcPoint.z + kCheckPointStep,
                   &BrachyWndw::UpdateCalcPointZ);
}
void BrachyWndw::CalcPointZArrows_Down(UpDownArrows*) {
  CommitCheckPoint(*this, Module1::gCalcPoint.z, Module1::gCalcPoint.z - kCheckPointStep,
                   &BrachyWndw::UpdateCalcPointZ);
}

bool BrachyWndw::GroupBox3_MouseDown(QGroupBox*, int, int) {
  ClearFocus();
  return false;
}

// --- Prescription panel ---------------------------------------------------------------------

bool BrachyWndw::RxGroupBox_MouseDown(QGroupBox*, int, int) {
  ClearFocus();
  return false;
}

void BrachyWndw::inDateTimePicker_Open(QDateTimeEdit* picker) {
  picker->setDateTime(ToQDateTime(Module1::gPlaque.inDate));
}
void BrachyWndw::outDateTimePicker_Open(QDateTimeEdit* picker) {
  picker->setDateTime(ToQDateTime(Module1::gPlaque.outDate));
}

void BrachyWndw::inDateTimePicker_DateChanged(QDateTimeEdit*, const tesqa::DateTime& value) {
  Module1::gPlaque.inDate = value;
  HandleDateChanged();
}
void BrachyWndw::outDateTimePicker_DateChanged(QDateTimeEdit*, const tesqa::DateTime& value) {
  Module1::gPlaque.outDate = value;
  HandleDateChanged();
}

void BrachyWndw::HandleDateChanged() {
  UpdateElapsedTime();
  plaqueDirty = true;
  UpdateSourcesTab();
  UpdateQADoseField();
}

void BrachyWndw::UpdateElapsedTime() {
  Module1::gPlaque.elapsedTime = tesqa::ElapsedHours(Module1::gPlaque);
  elapsedTimeField()->setText(
      tesqa::gui::FittingNumberText(elapsedTimeField(), Module1::gPlaque.elapsedTime, "-####.0000"));
}

void BrachyWndw::TesDoseField_Open(QLineEdit*) {
  UpdateTesDoseField();
}
void BrachyWndw::elapsedTimeField_Open(QLineEdit*) {
  UpdateElapsedTime();
}

void BrachyWndw::UpdateTesDoseField() {
  TesDoseField()->setText(
      tesqa::gui::FittingNumberText(TesDoseField(), Module1::gCalcPointTesDose, "####.0000"));
  TesDoseAtLabel()->setText(Q(PointText(Module1::gTesCalcPoint)));
}

void BrachyWndw::UpdateQADoseField() {
  const bool dark = tesqa::gui::IsDarkMode();
  const tesqa::QAResult qa =
      tesqa::EvaluateQA(Module1::gPlaque, Module1::gCalcPointTesDose, Module1::gPassTolerance);
  // A far value is shown shorter, never cut by the field's edge.
  QADoseField()->setText(tesqa::gui::FittingNumberText(QADoseField(), qa.sum, "####.0000"));
  QADoseAtLabel()->setText(Q(PointText(Module1::gCalcPoint)));
  const QColor color = VerdictColor(qa.verdict, dark);
  QLineEdit* ratio = QARatioField();
  QPalette palette = ratio->palette();
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Window, color);
  ratio->setPalette(palette);
  QARatioRoundRect()->SetFillColor(color);
  ratio->setText(tesqa::gui::FittingNumberText(ratio, qa.ratio, "####.0000"));
}

void BrachyWndw::UpdatePassTolerance() {
  PassTolerance()->setText(Q(FormatPattern(Module1::gPassTolerance, "-##.000")));
}

bool BrachyWndw::PassTolerance_KeyDown(QLineEdit* field, const QString& key) {
  if (tesqa::gui::IsCancelKey(key)) {
    UpdatePassTolerance();
    return true;
  }
  if (!tesqa::gui::IsCommitKey(key)) return Module1::PosNumeric(key, field);
  const std::optional<double> tolerance =
      tesqa::gui::TakeTypedNumber(field, tesqa::bounds::kFactor);
  if (!tolerance) {
    UpdatePassTolerance();
    return true;
  }
  if (*tolerance >= 1.0 && *tolerance <= 20.0) {
    Module1::gPassTolerance = *tolerance;
  } else {
    Module1::gPassTolerance = 10.0;
    tesqa::ShowMessage("QA tolerance is expressed as a percentage between 1 and 20%");
  }
  UpdateTab(Module1::gCalcMode);
  return true;
}

// --- Sources tab ----------------------------------------------------------------------------

void BrachyWndw::UpdateSourcesTab() {
  PhysicsmCiBtn(0)->setEnabled(true);
  PhysicsmCiBtn(1)->setEnabled(true);
  // Any unit other than mCi is shown as U, as the strengths are.
  const bool mCi = Module1::gPhysics.unitsMode == 1;
  PhysicsmCiBtn(0)->setChecked(mCi);
  PhysicsmCiBtn(1)->setChecked(!mCi);
  UpdatePlaqueModel();
  InitCalcPointList();
  UpdateCalcPointList();
  UpdateFormula();
}

namespace {

void ShowPlaqueModel(QLabel* label) {
  label->setText(
      tesqa::gui::FileTextToFit({}, Module1::gPlaque.model, label->font(), label->width()));
}

}  // namespace

void BrachyWndw::UpdatePlaqueModel() {
  ShowPlaqueModel(PlaqueModel());
  IsCOMSPlaqueCheckBox()->setChecked(Module1::gPlaque.isCOMS);
}

void BrachyWndw::PlaqueModel_Open(QLabel* label) {
  ShowPlaqueModel(label);
}

void BrachyWndw::InitCalcPointList() {
  if (!plaqueDirty) return;
  plaqueDirty = false;
  Listbox* list = CalcPointList();
  // The build neither selects nor reports a selection; the update restores it.
  const QSignalBlocker block(list);
  list->setRowCount(0);

  Physics& physics = Module1::gPhysics;
  Plaque& plaque = Module1::gPlaque;
  tesqa::RefreshG190(physics);
  const int64_t n = plaque.HeldSlots();
  list->setRowCount(static_cast<int>(n));
  for (int64_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i);
    tesqa::BuildSlot(physics, plaque, Module1::gCalcPoint, i);
    const Seed& s = plaque.slots[static_cast<size_t>(i)];
    const bool empty = s.IsEmpty();
    QString texts[kColumns];
    texts[0] = Q(tesqa::FormatInteger(s.slot));
    texts[1] = Q(FormatPattern(s.center.x, "##.000"));
    texts[2] = Q(FormatPattern(s.center.y, "##.000"));
    texts[3] = Q(FormatPattern(s.center.z, "##.000"));
    texts[4] = Q(FormatPattern(s.r, "##.000"));
    texts[5] = Q(FormatPattern(s.srceDose, "####.000"));
    texts[6] = Q(EndText(s.left));
    texts[7] = Q(EndText(s.right));
    texts[8] = Q(FormatPattern(s.angle, "###.00"));
    texts[9] = Q(FormatPattern(1.0, "#.000"));
    if (empty) {
      texts[10] = "empty";
      texts[11] = texts[12] = texts[13] = "---";
    } else {
      std::ranges::copy(SourceTexts(physics, s), texts + kColSourceID);
    }
    for (int c = 0; c < kColumns; ++c) SetCell(list, row, c, texts[c]);
  }
}

void BrachyWndw::UpdateCalcPointList() {
  Listbox* list = CalcPointList();
  Physics& physics = Module1::gPhysics;
  Plaque& plaque = Module1::gPlaque;
  const int64_t n = std::min<int64_t>(plaque.HeldSlots(), list->rowCount());
  tesqa::UpdateAllSlots(physics, plaque, Module1::gCalcPoint);
  {
    const QSignalBlocker block(list);
    for (int64_t i = 0; i < n; ++i) {
      const int row = static_cast<int>(i);
      const Seed& s = plaque.slots[static_cast<size_t>(i)];
      // Emptiness as the update left it: its strength is decayed first.
      if (s.IsEmpty()) {
        SetCell(list, row, kColTxStrength, "---");
        SetCell(list, row, kColDose, "---");
      } else {
        // A row built while its seed had decayed to nothing names its source again.
        const std::array<QString, 4> source = SourceTexts(physics, s);
        for (int c = 0; c < 4; ++c) SetCell(list, row, kColSourceID + c, source[c]);
        SetCell(list, row, kColDose, Q(FormatPattern(s.srceDose, "####.000")));
      }
      SetCell(list, row, kColRadius, Q(FormatPattern(s.r, "##.000")));
      SetCell(list, row, kColAngle, Q(FormatPattern(s.angle, "###.00")));
      SetCell(list, row, kColAniso, Q(FormatPattern(GetAnisotropyFactor(s.r, s.angle), "#.000")));
    }
  }
  SelectOnly(list, Module1::gSelectedRow);
  list->viewport()->update();
}

void BrachyWndw::UpdateFormula() {
  QPlainTextEdit* field = FormulaField();
  const std::string text = tesqa::FormulaLineText(
      Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint, Module1::gSelectedRow,
      CalcPointList()->rowCount(), &Module1::gFormulaString);
  field->setPlainText(Q(text));
  field->repaint();
}

// --- Sources table events -------------------------------------------------------------------

void BrachyWndw::CalcPointList_Open(Listbox* list) {
  list->UseSingleRowSelection();
  // The check-point and tolerance fields exist by now: a value the user typed is
  // committed when the focus leaves its field, as Return would, so a press elsewhere
  // (an arrow, a date, a unit) never throws it away or computes with another value.
  using tesqa::gui::CommitChangedTextOnLeave;
  CommitChangedTextOnLeave(CalcPointX(), std::bind_front(&BrachyWndw::CalcPointX_KeyDown, this));
  CommitChangedTextOnLeave(CalcPointY(), std::bind_front(&BrachyWndw::CalcPointY_KeyDown, this));
  CommitChangedTextOnLeave(CalcPointZ(), std::bind_front(&BrachyWndw::CalcPointZ_KeyDown, this));
  CommitChangedTextOnLeave(PassTolerance(),
                           std::bind_front(&BrachyWndw::PassTolerance_KeyDown, this));
}

bool BrachyWndw::CalcPointList_MouseDown(Listbox*, int, int) {
  calcListDirty = true;
  return false;
}

void BrachyWndw::CalcPointList_GotFocus(Listbox*) {
  calcListDirty = true;
}

bool BrachyWndw::CalcPointList_KeyDown(Listbox* list, const QString& key) {
  const char32_t k = tesqa::gui::KeyCode(key);
  const int n = list->rowCount();
  if ((k == tesqa::gui::kUpArrowKey || k == tesqa::gui::kDownArrowKey) && n > 0) {
    const int s = SelectedIndex(list);
    int target = 0;
    if (k == tesqa::gui::kUpArrowKey) {
      target = s - 1 < 0 ? n - 1 : s - 1;
    } else {
      target = s + 1 < n ? s + 1 : 0;
    }
    // One move is one change, whatever the marking of rows takes.
    SelectOnly(list, target);
    list->scrollToItem(list->item(target, 0));
    calcListDirty = true;
    CalcPointList_Change(list);
  }
  return true;  // the table's own key handling never runs
}

void BrachyWndw::CalcPointList_Change(Listbox* list) {
  if (!calcListDirty) return;
  Module1::gSelectedRow = SelectedIndex(list);
  if (Module1::gSelectedRow >= 0 && Module1::gSelectedRow < Module1::gPlaque.HeldSlots()) {
    CalcTG43Dose(Module1::gSelectedRow);
  } else {
    Module1::gSelectedRow = -1;
    SelectOnly(list, -1);
  }
  UpdateTab(Module1::gCalcMode);
}

void BrachyWndw::CalcPointList_DropObject(Listbox*, const DragItem& item, int action) {
  // The table's drop is the window's: the first item, or the message for none.
  Event_DropObject(item, action);
}

bool BrachyWndw::CalcPointList_CellBackgroundPaint(Listbox* list, Graphics& g, int row,
                                                   int column) {
  const bool dark = tesqa::gui::IsDarkMode();
  QColor color = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
  if (column >= 0 && column < list->columnCount() && row >= 0 && row < list->rowCount()) {
    if (list->selectionModel()->isRowSelected(row, QModelIndex())) {
      color = SelectionColor(list);
    } else if (IsRecomputedColumn(column)) {
      color = Module1::QColorOf(dark ? Module1::gDarkYellowC : Module1::gPaleYellowC);
    } else if (row & 1) {
      color = Module1::QColorOf(dark ? Module1::gVeryDarkGrayC : Module1::gPaleGrayC);
    }
  }
  g.FillRect(color);
  return true;
}

bool BrachyWndw::CalcPointList_CellTextPaint(Listbox* list, Graphics& g, int row, int column, int,
                                             int) {
  g.bold = false;
  const Plaque& plaque = Module1::gPlaque;
  if (column < 0 || column >= list->columnCount() || row < 0 || row >= list->rowCount() ||
      row >= plaque.HeldSlots()) {
    return false;
  }
  const Seed& s = plaque.slots[static_cast<size_t>(row)];
  const bool matches = !s.IsEmpty() && CellMatches(s, column);
  if (list->selectionModel()->isRowSelected(row, QModelIndex())) {
    // No colour reads on every platform's highlight: a match is told apart by weight.
    g.foreColor = SelectedTextColor(list);
    g.bold = matches;
    return false;
  }
  const bool dark = tesqa::gui::IsDarkMode();
  if (s.IsEmpty()) {
    g.foreColor = Module1::QColorOf(dark ? Module1::gMediumGrayC : Module1::gLightGrayC);
  } else if (matches) {
    g.foreColor = dark ? QColor(0, 255, 0) : Module1::QColorOf(Module1::gGreenC);
  } else {
    g.foreColor = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  }
  return false;
}

bool BrachyWndw::CalcPointList_HeaderBackgroundPaint(Listbox*, Graphics& g, int) {
  const bool dark = tesqa::gui::IsDarkMode();
  g.FillRect(Module1::QColorOf(dark ? Module1::gDarkGrayC : Module1::gNormalHeaderC));
  return true;
}

bool BrachyWndw::CalcPointList_HeaderContentPaint(Listbox*, Graphics& g, int) {
  g.bold = true;
  return false;
}

// --- Strength units and COMS box --------------------------------------------------------------

bool BrachyWndw::PhysicsmCiBtn_MouseDown(QRadioButton*, int, int) {
  doseUnitsDirty = true;
  calcListDirty = false;
  return false;
}

void BrachyWndw::PhysicsmCiBtn_Action(QRadioButton* button) {
  if (!doseUnitsDirty) return;
  doseUnitsDirty = false;
  const auto* element = dynamic_cast<const IndexedRadioButton*>(button);
  const int index = element ? element->Index : button->property("Index").toInt();
  Module1::gPhysics.unitsMode = index == 0 ? 1 : 2;
  UpdateCalcPointList();
  UpdateTab(Module1::gCalcMode);
}

bool BrachyWndw::IsCOMSPlaqueCheckBox_MouseDown(QCheckBox*, int, int) {
  isCOMSDirty = true;
  calcListDirty = false;
  return false;
}

void BrachyWndw::IsCOMSPlaqueCheckBox_Action(QCheckBox*) {
  if (!isCOMSDirty) return;
  isCOMSDirty = false;
  Module1::gPlaque.isCOMS = !Module1::gPlaque.isCOMS;
  UpdateCalcPointList();
  UpdateTab(Module1::gCalcMode);
}

// --- Dose methods: the core with the program state ----------------------------------------------

double BrachyWndw::CalcTG43Dose(int64_t slot) {
  return tesqa::CalcTG43Dose(Module1::gPhysics, Module1::gPlaque, Module1::gCalcPoint, slot,
                             Module1::gSelectedRow, &Module1::gFormulaString);
}

double BrachyWndw::CalcInvSqrFactor(const Seed& seed, const Point3D& point) {
  return tesqa::CalcInvSqrFactor(Module1::gPhysics, seed, point);
}

double BrachyWndw::CalcGFactor(double x, double y) {
  return tesqa::CalcGFactor(Module1::gPhysics, x, y);
}

double BrachyWndw::CalcRadialDose(const CurveRecord& curve, double r) {
  return tesqa::CalcRadialDose(curve, r);
}

double BrachyWndw::InterpolateCurve(const CurveRecord& curve, double x) {
  return tesqa::InterpolateCurve(curve, x);
}

double BrachyWndw::GetAnisotropyFactor(double r, double angle) {
  return tesqa::GetAnisotropyFactor(Module1::gPhysics, r, angle);
}

double BrachyWndw::CalibToInDateTime(double strength, const tesqa::DateTime& calibDate) {
  return tesqa::CalibToInDateTime(Module1::gPhysics, Module1::gPlaque, strength, calibDate);
}
