#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/ModuleGui.h"
#include "model/Module1.h"
#include "physicseditor/PhysicsEditor.h"

// The two polynomial coefficient groups: twelve coefficient fields and the two
// "Use coefficients" boxes. A committed coefficient and a box toggled by the user
// recompute the doses.

namespace {

constexpr int64_t kLinePair = 0;
constexpr int64_t kPointPair = 2;

// A committed value recomputes every dose; a commit that wrote nothing refreshes
// the Physics tab only.
void CommitCoefficient(BrachyWndw& w, QLineEdit* field, double& coefficient) {
  using tesqa::physicseditor::Committed;
  switch (tesqa::physicseditor::CommitTypedNumber(field, coefficient,
                                                  tesqa::physicseditor::kCoefficientPattern)) {
    case Committed::Written:
      w.UpdateTab(Module1::gCalcMode);
      break;
    case Committed::Nothing:
      w.UpdatePhysicsTab();
      break;
    case Committed::Refused:
      break;
  }
}

// Return or Enter commits what the user typed; Escape shows the stored value
// again; other keys pass the signed number filter, which beeps on a refusal.
bool CoefficientKey(BrachyWndw& w, QLineEdit* field, const QString& key, double& coefficient) {
  if (tesqa::gui::IsCancelKey(key)) {
    tesqa::physicseditor::ShowStoredNumber(field, coefficient,
                                           tesqa::physicseditor::kCoefficientPattern);
    return true;
  }
  if (!tesqa::gui::IsCommitKey(key)) return Module1::AllNumeric(key, field);
  CommitCoefficient(w, field, coefficient);
  return true;
}

// A user's click on a "Use coefficients" box switches the curve's polynomial.
void ToggleUseCoefficients(BrachyWndw& w, bool& clickFlag, CurveRecord& curve, int64_t pair) {
  if (!clickFlag) return;
  clickFlag = false;
  curve.useCoeff = !curve.useCoeff;
  w.SetPhysicsMode(0, pair);
  w.UpdateTab(Module1::gCalcMode);
}

}  // namespace

bool BrachyWndw::LinearCoeffGroup_MouseDown(QGroupBox*, int, int) {
  ClearFocus();
  SetPhysicsMode(0, kLinePair);
  return false;
}
bool BrachyWndw::PointCoeffGroup_MouseDown(QGroupBox*, int, int) {
  ClearFocus();
  SetPhysicsMode(0, kPointPair);
  return false;
}

bool BrachyWndw::TG43UseCoeffLinear_MouseDown(QCheckBox*, int, int) {
  linearCoefficientsDirty = true;
  return false;
}
void BrachyWndw::TG43UseCoeffLinear_Action(QCheckBox*) {
  ToggleUseCoefficients(*this, linearCoefficientsDirty, Module1::gPhysics.gr_line, kLinePair);
}
bool BrachyWndw::TG43UseCoeffPoint_MouseDown(QCheckBox*, int, int) {
  pointCoefficientsDirty = true;
  return false;
}
void BrachyWndw::TG43UseCoeffPoint_Action(QCheckBox*) {
  ToggleUseCoefficients(*this, pointCoefficientsDirty, Module1::gPhysics.gr_point, kPointPair);
}

// The twelve fields, each with its coefficient and the table pair it shows.
#define TESQA_COEFFICIENT_FIELD(FIELD, CURVE, COEFF, PAIR)                   \
  bool BrachyWndw::FIELD##_KeyDown(QLineEdit* field, const QString& key) {   \
    return CoefficientKey(*this, field, key, Module1::gPhysics.CURVE.COEFF); \
  }                                                                          \
  bool BrachyWndw::FIELD##_MouseDown(QLineEdit*, int, int) {                 \
    ValidatePhysicsMode(0, PAIR);                                            \
    return false;                                                            \
  }                                                                          \
  void BrachyWndw::FIELD##_LostFocus(QLineEdit* field) {                     \
    CommitCoefficient(*this, field, Module1::gPhysics.CURVE.COEFF);          \
  }
TESQA_COEFFICIENT_FIELD(a0LineField, gr_line, a0, kLinePair)
TESQA_COEFFICIENT_FIELD(a1LineField, gr_line, a1, kLinePair)
TESQA_COEFFICIENT_FIELD(a2LineField, gr_line, a2, kLinePair)
TESQA_COEFFICIENT_FIELD(a3LineField, gr_line, a3, kLinePair)
TESQA_COEFFICIENT_FIELD(a4LineField, gr_line, a4, kLinePair)
TESQA_COEFFICIENT_FIELD(a5LineField, gr_line, a5, kLinePair)
TESQA_COEFFICIENT_FIELD(a0PointField, gr_point, a0, kPointPair)
TESQA_COEFFICIENT_FIELD(a1PointField, gr_point, a1, kPointPair)
TESQA_COEFFICIENT_FIELD(a2PointField, gr_point, a2, kPointPair)
TESQA_COEFFICIENT_FIELD(a3PointField, gr_point, a3, kPointPair)
TESQA_COEFFICIENT_FIELD(a4PointField, gr_point, a4, kPointPair)
TESQA_COEFFICIENT_FIELD(a5PointField, gr_point, a5, kPointPair)
#undef TESQA_COEFFICIENT_FIELD
