#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QSignalBlocker>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/FileText.h"
#include "mainwindow/ModuleGui.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "physicseditor/PhysicsEditor.h"

// The Physics tab: its refresh, the parameter fields, the source geometry, the
// G(1,90) check, the build of the physics table in its two list modes and the
// curve plot. Every dose comes from the core through UpdateTab.

using tesqa::FormatPattern;
using tesqa::gui::IsCommitKey;
using tesqa::physicseditor::Q;

namespace tesqa::physicseditor {

bool ShowText(QLineEdit* field, const QString& text) {
  field->setModified(false);
  if (field->text() == text) return false;
  field->setText(text);
  return true;
}

void ShowStoredNumber(QLineEdit* field, double value, const char* pattern) {
  ShowText(field, tesqa::gui::FittingNumberText(field, value, pattern));
}

Committed CommitTypedNumber(QLineEdit* field, double& target, const char* pattern, double bound) {
  if (!field->isModified()) return Committed::Nothing;
  const std::optional<double> value = tesqa::gui::TakeTypedNumber(field, bound);
  if (!value) {
    ShowStoredNumber(field, target, pattern);
    return Committed::Refused;
  }
  target = *value;
  return Committed::Written;
}

CurveRecord* CurveOfColumn(int64_t mode, int64_t column) {
  Physics& physics = Module1::gPhysics;
  if (column < 0) return nullptr;
  if (mode == 0) {
    if (column <= 1) return &physics.gr_line;
    if (column <= 3) return &physics.gr_point;
    return nullptr;
  }
  if (mode == 1) {
    const int64_t k = column / 2;
    if (k < physics.HeldAnisoCurves()) return &physics.anisotropy[static_cast<size_t>(k)];
  }
  return nullptr;
}

QString StoredCellText(int64_t mode, int64_t row, int64_t column) {
  const CurveRecord* curve = CurveOfColumn(mode, column);
  if (curve == nullptr || row < 0 || row >= curve->HeldPoints()) return "---";
  const Point2D& p = curve->dataPts[static_cast<size_t>(row)];
  return column % 2 == 0 ? Q(FormatPattern(p.x, "##.00")) : Q(FormatPattern(p.y, "##.000"));
}

void SelectRowKeepingCurrent(OnDemandListbox* list, int64_t row) {
  const QSignalBlocker block(list);
  QItemSelectionModel* selection = list->selectionModel();
  if (row < 0 || row >= list->rowCount() || list->columnCount() < 1) {
    selection->clearSelection();
    return;
  }
  const int r = static_cast<int>(row);
  const QItemSelection whole(list->model()->index(r, 0),
                             list->model()->index(r, list->columnCount() - 1));
  selection->select(whole, QItemSelectionModel::ClearAndSelect);
}

void CommitParameterFieldsWhenLeft(BrachyWndw& w) {
  using tesqa::gui::CommitChangedTextOnLeave;
  CommitChangedTextOnLeave(w.PhysicsHalfLifeField(),
                           std::bind_front(&BrachyWndw::PhysicsHalfLifeField_KeyDown, &w));
  CommitChangedTextOnLeave(w.PhysicsLengthField(),
                           std::bind_front(&BrachyWndw::PhysicsLengthField_KeyDown, &w));
  CommitChangedTextOnLeave(w.TG43SkFactorField(),
                           std::bind_front(&BrachyWndw::TG43SkFactorField_KeyDown, &w));
  CommitChangedTextOnLeave(w.TG43DoseRateField(),
                           std::bind_front(&BrachyWndw::TG43DoseRateField_KeyDown, &w));
  CommitChangedTextOnLeave(w.PhysicsID(), std::bind_front(&BrachyWndw::PhysicsID_KeyDown, &w));
  CommitChangedTextOnLeave(w.PhysicsName(), std::bind_front(&BrachyWndw::PhysicsName_KeyDown, &w));
}

}  // namespace tesqa::physicseditor

namespace {

// The table shows the stored points, never polynomial values; a cell's text is
// made when the cell is shown, so a table of any size costs what is in view. The
// rows are replaced at once: one build, one reset of the table.
void PutRows(OnDemandListbox* list, int64_t mode, int64_t rows) {
  for (int c = 0; c < list->columnCount(); ++c) list->SetColumnAlignment(c, Qt::AlignCenter);
  list->SetRows(static_cast<int>(rows), [mode](int row, int column) {
    return tesqa::physicseditor::StoredCellText(mode, row, column);
  });
}

void BuildRadialDoseTable(OnDemandListbox* list) {
  const Physics& physics = Module1::gPhysics;
  list->setColumnCount(4);
  // Always its own headings: columns the F(r,theta) table did not have would
  // otherwise show the list's numbers.
  const char* headings[] = {"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"};
  for (int c = 0; c < 4; ++c) list->SetHeading(c, headings[c]);
  const int64_t n =
      std::max<int64_t>({int64_t{0}, physics.gr_line.HeldPoints(), physics.gr_point.HeldPoints()});
  PutRows(list, 0, n);
  if (n >= 1) list->SetColumnWidths("25%,25%,25%,25%");
}

// "P%,P%,...,*" for `columns` columns, P = 100 / columns rounded down.
QString AnisotropyWidths(int columns) {
  QStringList parts;
  const QString share = QString::number(100 / columns) + "%";
  for (int c = 0; c + 1 < columns; ++c) parts << share;
  parts << "*";
  return parts.join(',');
}

void BuildAnisotropyTable(OnDemandListbox* list) {
  const Physics& physics = Module1::gPhysics;
  const int64_t m = physics.HeldAnisoCurves();
  const int columns = static_cast<int>(std::max<int64_t>(2 * m, 2));
  list->setColumnCount(columns);
  int64_t rows = 0;
  for (int64_t k = 0; k < m; ++k) {
    rows = std::max(rows, physics.anisotropy[static_cast<size_t>(k)].HeldPoints());
  }
  for (int64_t k = 0; k < m; ++k) {
    const int c = static_cast<int>(2 * k);
    list->SetHeading(c, "angle");
    list->SetHeading(c + 1,
                     Q("r=" + FormatPattern(physics.anisotropy[size_t(k)].a0, "##.0") + "cm"));
  }
  PutRows(list, 1, rows);
  if (rows >= 1) list->SetColumnWidths(AnisotropyWidths(columns));
}

// Writes `checked` into a button without it counting as the user's choice.
void SetChecked(QAbstractButton* button, bool checked) {
  if (button->isChecked() != checked) button->setChecked(checked);
}

void ShowCoefficients(const CurveRecord& curve, QCheckBox* use, QLineEdit* const (&fields)[6]) {
  SetChecked(use, curve.useCoeff);
  const double values[6] = {curve.a0, curve.a1, curve.a2, curve.a3, curve.a4, curve.a5};
  for (int i = 0; i < 6; ++i) {
    tesqa::physicseditor::ShowStoredNumber(fields[i], values[i],
                                           tesqa::physicseditor::kCoefficientPattern);
  }
}

// The curve the plot shows, or null (list mode, plotted pair, curves held).
const CurveRecord* PlottedCurve() {
  const Physics& physics = Module1::gPhysics;
  if (Module1::gTG43ListMode == 0) {
    return Module1::gPlotColumn0 == 2 ? &physics.gr_point : &physics.gr_line;
  }
  if (Module1::gTG43ListMode == 1) {
    const int64_t m = physics.HeldAnisoCurves();
    if (m < 1) return nullptr;
    int64_t k = Module1::gPlotColumn0 / 2;
    if (k < 0 || k >= m) k = 0;
    return &physics.anisotropy[static_cast<size_t>(k)];
  }
  return nullptr;
}

bool Finite(double x, double y) {
  return std::isfinite(x) && std::isfinite(y);
}

// The four number parameters: the field, the value it edits, how it shows it and
// how far it may lie from 0.
struct NumberParameter {
  QLineEdit* (BrachyWndw::*field)() const;
  double Physics::*value;
  const char* pattern;
  double bound;
};
constexpr NumberParameter kHalfLife{&BrachyWndw::PhysicsHalfLifeField, &Physics::halfLife, "###.00",
                                    tesqa::bounds::kHalfLifeDays};
constexpr NumberParameter kDoseRate{&BrachyWndw::TG43DoseRateField, &Physics::doseRateConstant,
                                    "#.0000", tesqa::bounds::kFactor};
constexpr NumberParameter kSkFactor{&BrachyWndw::TG43SkFactorField, &Physics::activity2Sk, "#.0000",
                                    tesqa::bounds::kFactor};
constexpr NumberParameter kLength{&BrachyWndw::PhysicsLengthField, &Physics::length, "#.000",
                                  tesqa::bounds::kCoordinateMm};

void ShowParameter(BrachyWndw& w, const NumberParameter& p) {
  tesqa::physicseditor::ShowStoredNumber((w.*p.field)(), Module1::gPhysics.*p.value, p.pattern);
}

// A parameter field's key: Return or Enter commits what the user typed and
// refreshes the window; Escape shows the stored value again; other keys pass the
// non-negative number filter.
bool ParameterKey(BrachyWndw& w, QLineEdit* field, const QString& key, const NumberParameter& p) {
  if (tesqa::gui::IsCancelKey(key)) {
    ShowParameter(w, p);
    return true;
  }
  if (!IsCommitKey(key)) return Module1::PosNumeric(key, field);
  using tesqa::physicseditor::Committed;
  const Committed done = tesqa::physicseditor::CommitTypedNumber(field, Module1::gPhysics.*p.value,
                                                                 p.pattern, p.bound);
  if (done != Committed::Refused) w.UpdateTab(Module1::gCalcMode);
  return true;
}

// The identifier or the name as stored, from its beginning. A pretty-printed
// file's line breaks and indentation would leave the one-line field blank: such
// a text is shown on one line. A text of megabytes is shown as far as the field
// can show it. What the user does not change is never committed, and an edit
// changes no stored character but those the user changed: the line breaks and
// indentation a blank stands for, and the rest the "…" stands for, stay.
void ShowStoredText(QLineEdit* field, const std::string& text) {
  if (tesqa::physicseditor::ShowText(field, tesqa::gui::FileTextAsStored(text))) {
    field->setCursorPosition(0);
  }
}

bool TextKey(BrachyWndw& w, QLineEdit* field, const QString& key, std::string& target) {
  if (tesqa::gui::IsCancelKey(key)) {
    ShowStoredText(field, target);
    return true;
  }
  if (!IsCommitKey(key)) return false;
  if (field->isModified()) target = tesqa::gui::StoredTextAfterEdit(target, field->text());
  field->setModified(false);
  w.UpdateTab(Module1::gCalcMode);
  return true;
}

}  // namespace

// --- Refresh --------------------------------------------------------------------------------

void BrachyWndw::UpdatePhysicsTab() {
  const Physics& physics = Module1::gPhysics;
  UpdateSourceGeometry();
  if (Module1::gTG43ListMode == 0) {
    SetChecked(PhysicsFrtBtn(), false);
    SetChecked(PhysicsGrBtn(), true);
  } else if (Module1::gTG43ListMode == 1) {
    SetChecked(PhysicsFrtBtn(), true);
    SetChecked(PhysicsGrBtn(), false);
  }
  QLineEdit* const line[6] = {a0LineField(), a1LineField(), a2LineField(),
                              a3LineField(), a4LineField(), a5LineField()};
  ShowCoefficients(physics.gr_line, TG43UseCoeffLinear(), line);
  QLineEdit* const point[6] = {a0PointField(), a1PointField(), a2PointField(),
                               a3PointField(), a4PointField(), a5PointField()};
  ShowCoefficients(physics.gr_point, TG43UseCoeffPoint(), point);
  ShowStoredText(PhysicsID(), physics.uniqueID);
  ShowStoredText(PhysicsName(), physics.menuName);
  for (const NumberParameter& p : {kHalfLife, kDoseRate, kSkFactor, kLength}) {
    ShowParameter(*this, p);
  }
  UpdatePhysicsG190();
  InitTG43grList();
  UpdatePlotCanvas();
}

namespace {

// The table's empty space below its rows in the scheme's base colour, as its rows.
void ShowListBase(OnDemandListbox* list) {
  QWidget* area = list->viewport();
  const QColor base = tesqa::gui::IsDarkMode() ? QColor(0, 0, 0) : QColor(255, 255, 255);
  if (area->palette().color(QPalette::Base) == base) return;
  QPalette palette = area->palette();
  palette.setColor(QPalette::Base, base);
  area->setPalette(palette);
}

}  // namespace

void BrachyWndw::UpdatePhysicsG190() {
  const bool dark = tesqa::gui::IsDarkMode();
  const QColor match = dark ? QColor(0, 255, 0) : Module1::QColorOf(Module1::gGreenC);
  const QColor mismatch = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  Physics& physics = Module1::gPhysics;
  physics.G190 = CalcGFactor(0.0, 1.0);
  QLabel* label = PhysicsG190Field();
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText,
                   std::fabs(physics.G190 - physics.G190_0) < 0.001 ? match : mismatch);
  label->setPalette(palette);
  label->setText(Q(FormatPattern(physics.G190, "-#.0000")));
}

void BrachyWndw::UpdateSourceGeometry() {
  const Physics& physics = Module1::gPhysics;
  QRadioButton* point = PointGeometry(0);
  QRadioButton* linear = PointGeometry(1);
  const bool positive = physics.length > 0.0;
  point->setEnabled(positive);
  linear->setEnabled(positive);
  // The pair is exclusive: turning one on turns the other off.
  SetChecked(positive && physics.useLineSrce ? linear : point, true);
}

void BrachyWndw::UpdatePlotCanvas() {
  Canvas2()->update();
}

// --- Parameter fields -----------------------------------------------------------------------

bool BrachyWndw::PhysicsHalfLifeField_KeyDown(QLineEdit* field, const QString& key) {
  return ParameterKey(*this, field, key, kHalfLife);
}
bool BrachyWndw::PhysicsLengthField_KeyDown(QLineEdit* field, const QString& key) {
  return ParameterKey(*this, field, key, kLength);
}
bool BrachyWndw::TG43SkFactorField_KeyDown(QLineEdit* field, const QString& key) {
  return ParameterKey(*this, field, key, kSkFactor);
}
bool BrachyWndw::TG43DoseRateField_KeyDown(QLineEdit* field, const QString& key) {
  return ParameterKey(*this, field, key, kDoseRate);
}
bool BrachyWndw::PhysicsID_KeyDown(QLineEdit* field, const QString& key) {
  return TextKey(*this, field, key, Module1::gPhysics.uniqueID);
}
bool BrachyWndw::PhysicsName_KeyDown(QLineEdit* field, const QString& key) {
  return TextKey(*this, field, key, Module1::gPhysics.menuName);
}

// --- Source geometry ------------------------------------------------------------------------

bool BrachyWndw::PointGeometry_MouseDown(QRadioButton*, int, int) {
  geometryBtnDirty = true;
  return false;
}

void BrachyWndw::PointGeometry_Action(QRadioButton* button) {
  if (!geometryBtnDirty) return;
  geometryBtnDirty = false;
  const auto* element = dynamic_cast<const IndexedRadioButton*>(button);
  const int index = element ? element->Index : button->property("Index").toInt();
  Module1::gPhysics.useLineSrce = index == 1;
  plaqueDirty = true;
  InitCalcPointList();
  UpdateCalcPointList();
  UpdateTab(Module1::gCalcMode);
  UpdateWindow();
}

// --- List modes -----------------------------------------------------------------------------

void BrachyWndw::InitTG43grList() {
  OnDemandListbox* list = PhysicsList();
  ShowListBase(list);
  if (grListDirty) {
    grListDirty = false;
    // The build reports no selection change; the stored row is selected below.
    const QSignalBlocker block(list);
    if (Module1::gTG43ListMode == 0) {
      BuildRadialDoseTable(list);
    } else if (Module1::gTG43ListMode == 1) {
      BuildAnisotropyTable(list);
    } else {
      list->SetRows(0);
    }
    // Headings that keep their texts are not repainted by the build, yet their
    // colours show the plotted pair, which the callers of a rebuild change.
    list->horizontalHeader()->viewport()->update();
  }
  tesqa::physicseditor::SelectRowKeepingCurrent(list, Module1::gSelectedPhysicsRow);
}

void BrachyWndw::SetPhysicsMode(int64_t listMode, int64_t plotColumn) {
  Module1::gTG43ListMode = listMode;
  grListDirty = true;
  InitTG43grList();
  Module1::gPlotColumn0 = plotColumn;
  Module1::gPlotColumn1 = plotColumn + 1;
  UpdateTab(Module1::gCalcMode);
}

void BrachyWndw::ValidatePhysicsMode(int64_t listMode, int64_t plotColumn) {
  bool changed = false;
  if (Module1::gTG43ListMode != 0) {
    Module1::gTG43ListMode = listMode;
    grListDirty = true;
    InitTG43grList();
    changed = true;
  }
  if (Module1::gPlotColumn0 != plotColumn || Module1::gPlotColumn1 != plotColumn + 1) {
    Module1::gPlotColumn0 = plotColumn;
    Module1::gPlotColumn1 = plotColumn + 1;
    changed = true;
  }
  if (!changed) return;
  SetPhysicsMode(0, plotColumn);
  UpdateTab(Module1::gCalcMode);
}

void BrachyWndw::ClearPhysicsListSelection() {
  OnDemandListbox* list = PhysicsList();
  {
    const QSignalBlocker block(list);
    list->clearSelection();
  }
  Module1::gSelectedPhysicsRow = -1;
  grListDirty = true;
  list->viewport()->update();
  Module1::gPlotRow = -1;
  Canvas2()->update();
}

namespace {

// A mode button's Action: only a user's click that changes the mode acts.
void SwitchListMode(BrachyWndw& w, bool& clickFlag, int64_t mode) {
  if (!clickFlag) return;
  clickFlag = false;
  if (Module1::gTG43ListMode == mode) return;  // the button was already on
  w.ClearPhysicsListSelection();
  Module1::gPlotRow = -1;
  Module1::gPlotColumn0 = -1;
  Module1::gPlotColumn1 = -1;
  Module1::gTG43ListMode = mode;
  w.grListDirty = true;
  w.UpdatePhysicsTab();
  w.UpdateWindow();
}

}  // namespace

bool BrachyWndw::PhysicsGrBtn_MouseDown(QRadioButton*, int, int) {
  grBtnDirty = true;
  return false;
}
void BrachyWndw::PhysicsGrBtn_Action(QRadioButton*) {
  SwitchListMode(*this, grBtnDirty, 0);
}
bool BrachyWndw::PhysicsFrtBtn_MouseDown(QRadioButton*, int, int) {
  frtBtnDirty = true;
  return false;
}
void BrachyWndw::PhysicsFrtBtn_Action(QRadioButton*) {
  SwitchListMode(*this, frtBtnDirty, 1);
}

// --- Curve plot -----------------------------------------------------------------------------

void BrachyWndw::Canvas2_Paint(Canvas*, QPainter& g, const QList<QRect>&) {
  const QPaintDevice* device = g.device();
  const int W = device ? device->width() : 0;
  const int H = device ? device->height() : 0;
  const double left = 40, top = 10, right = W - 20, bottom = H - 20;
  QFont font("Helvetica");
  font.setPixelSize(10);
  font.setBold(false);
  g.setFont(font);
  const QFontMetricsF metrics(font, device);
  const double ascent = metrics.ascent();

  const bool dark = tesqa::gui::IsDarkMode();
  const QColor background = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
  const QColor axes = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  const QColor curveColor(255, 0, 0);
  const QColor inner = Module1::QColorOf(dark ? Module1::gDarkGrayC : Module1::gLightGrayC);
  const QColor outer = Module1::QColorOf(Module1::gMediumGrayC);

  g.fillRect(QRect(0, 0, W, H), background);
  g.setPen(axes);
  g.drawLine(QPointF(left, bottom), QPointF(left, top));
  g.drawLine(QPointF(left, bottom), QPointF(right, bottom));

  const CurveRecord* curve = PlottedCurve();
  const int64_t n = curve ? curve->HeldPoints() : 0;
  std::vector<QPointF> values;
  values.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) values.emplace_back(curve->GetX(i), curve->GetY(i));

  // Ranges over the finite points only: one bad value must not hide the curve.
  bool any = false;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const QPointF& p : values) {
    if (!Finite(p.x(), p.y())) continue;
    if (!any) {
      minX = maxX = p.x();
      minY = maxY = p.y();
      any = true;
    }
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
  }
  // A flat curve would span no range and lie on the x axis whatever its value: its
  // range is widened around the value, so that it lies in the middle, labelled.
  std::optional<double> flat;
  if (any && maxY == minY) {
    flat = minY;
    const double margin = std::max(std::abs(minY) / 10, 0.001);  // the labels' last digit
    minY -= margin;
    maxY += margin;
  }
  if (any) {
    const double xs = maxX - minX != 0.0 ? (right - left) / (maxX - minX) : 0.0;
    const double ys = maxY - minY != 0.0 ? (bottom - top) / (maxY - minY) : 0.0;
    auto at = [&](const QPointF& p) {
      return QPointF(left + (p.x() - minX) * xs, bottom - (p.y() - minY) * ys);
    };
    auto drawable = [&](const QPointF& p) {
      const QPointF q = at(p);
      return Finite(p.x(), p.y()) && Finite(q.x(), q.y());
    };

    g.setPen(axes);
    const QString x0 = Q(FormatPattern(minX, "-##.00"));
    const QString x1 = Q(FormatPattern(maxX, "-##.00"));
    const QString y0 = Q(FormatPattern(minY, "-##.000"));
    const QString y1 = Q(FormatPattern(maxY, "-##.000"));
    const double xBaseline = bottom + 6 + ascent;
    g.drawText(QPointF(left - metrics.horizontalAdvance(x0) / 2, xBaseline), x0);
    g.drawText(QPointF(right - metrics.horizontalAdvance(x1) / 2, xBaseline), x1);
    g.drawText(QPointF(left - metrics.horizontalAdvance(y0) - 4, bottom + ascent / 2), y0);
    g.drawText(QPointF(left - metrics.horizontalAdvance(y1) - 4, top + ascent / 2), y1);
    if (flat) {
      const QString value = Q(FormatPattern(*flat, "-##.000"));
      const double middle = (top + bottom) / 2;
      g.drawText(QPointF(left - metrics.horizontalAdvance(value) - 4, middle + ascent / 2), value);
    }

    g.setPen(curveColor);
    for (size_t i = 0; i + 1 < values.size(); ++i) {
      if (drawable(values[i]) && drawable(values[i + 1])) {
        g.drawLine(at(values[i]), at(values[i + 1]));
      }
    }
    const int64_t row = Module1::gPlotRow;
    if (!curve->useCoeff && row >= 0 && row < n && drawable(values[size_t(row)])) {
      const QPointF c = at(values[static_cast<size_t>(row)]);
      g.setPen(Qt::NoPen);
      g.setBrush(Module1::QColorOf(Module1::gRedC));
      g.drawEllipse(QRectF(c.x() - 3, c.y() - 3, 6, 6));
      g.setBrush(Qt::NoBrush);
    }
  }

  // A one-pixel pen covers width + 1 pixels: the outlines end inside the canvas.
  g.setPen(inner);
  g.drawRect(QRect(1, 1, W - 3, H - 3));
  g.setPen(outer);
  g.drawRect(QRect(0, 0, W - 1, H - 1));
}

bool BrachyWndw::Canvas2_MouseDown(Canvas*, int, int) {
  ClearFocus();
  return false;
}
