#include "mainwindow/BrachyWndw.h"

// Methods of the main window for the check point, the prescription panel, the Sources tab and the
// dose methods. Empty until their subsystem fills them in.

bool BrachyWndw::GroupBox3_MouseDown(QGroupBox*, int, int) {
  return false;
}
void BrachyWndw::CalcPointZArrows_Up(UpDownArrows*) {}
void BrachyWndw::CalcPointZArrows_Down(UpDownArrows*) {}
bool BrachyWndw::CalcPointZ_KeyDown(QLineEdit*, const QString&) {
  return false;
}
void BrachyWndw::CalcPointYArrows_Down(UpDownArrows*) {}
void BrachyWndw::CalcPointYArrows_Up(UpDownArrows*) {}
bool BrachyWndw::CalcPointY_KeyDown(QLineEdit*, const QString&) {
  return false;
}
void BrachyWndw::CalcPointXArrows_Up(UpDownArrows*) {}
void BrachyWndw::CalcPointXArrows_Down(UpDownArrows*) {}
bool BrachyWndw::CalcPointX_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::RxGroupBox_MouseDown(QGroupBox*, int, int) {
  return false;
}
void BrachyWndw::inDateTimePicker_Open(QDateTimeEdit*) {}
void BrachyWndw::inDateTimePicker_DateChanged(QDateTimeEdit*, const tesqa::DateTime&) {}
void BrachyWndw::outDateTimePicker_Open(QDateTimeEdit*) {}
void BrachyWndw::outDateTimePicker_DateChanged(QDateTimeEdit*, const tesqa::DateTime&) {}
void BrachyWndw::TesDoseField_Open(QLineEdit*) {}
void BrachyWndw::elapsedTimeField_Open(QLineEdit*) {}
bool BrachyWndw::PassTolerance_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::CalcPointList_MouseDown(Listbox*, int, int) {
  return false;
}
bool BrachyWndw::CalcPointList_KeyDown(Listbox*, const QString&) {
  return false;
}
void BrachyWndw::CalcPointList_Change(Listbox*) {}
void BrachyWndw::CalcPointList_Open(Listbox*) {}
void BrachyWndw::CalcPointList_DropObject(Listbox*, const DragItem&, int) {}
bool BrachyWndw::CalcPointList_CellBackgroundPaint(Listbox*, Graphics&, int, int) {
  return false;
}
bool BrachyWndw::CalcPointList_CellTextPaint(Listbox*, Graphics&, int, int, int, int) {
  return false;
}
bool BrachyWndw::CalcPointList_HeaderContentPaint(Listbox*, Graphics&, int) {
  return false;
}
bool BrachyWndw::CalcPointList_HeaderBackgroundPaint(Listbox*, Graphics&, int) {
  return false;
}
void BrachyWndw::CalcPointList_GotFocus(Listbox*) {}
void BrachyWndw::PlaqueModel_Open(QLabel*) {}
bool BrachyWndw::PhysicsmCiBtn_MouseDown(QRadioButton*, int, int) {
  return false;
}
void BrachyWndw::PhysicsmCiBtn_Action(QRadioButton*) {}
bool BrachyWndw::IsCOMSPlaqueCheckBox_MouseDown(QCheckBox*, int, int) {
  return false;
}
void BrachyWndw::IsCOMSPlaqueCheckBox_Action(QCheckBox*) {}
double BrachyWndw::CalcTG43Dose(int64_t) {
  return 0.0;
}
double BrachyWndw::GetAnisotropyFactor(double, double) {
  return 0.0;
}
void BrachyWndw::UpdateCalcPoint() {}
void BrachyWndw::InitCalcPointList() {}
void BrachyWndw::UpdateCalcPointX() {}
void BrachyWndw::UpdateCalcPointY() {}
void BrachyWndw::UpdateCalcPointZ() {}
void BrachyWndw::UpdateCalcPointDescription() {}
void BrachyWndw::UpdatePlaqueModel() {}
void BrachyWndw::UpdateTesDoseField() {}
void BrachyWndw::UpdateCalcPointList() {}
void BrachyWndw::UpdateQADoseField() {}
void BrachyWndw::UpdateSourcesTab() {}
double BrachyWndw::CalibToInDateTime(double, const tesqa::DateTime&) {
  return 0.0;
}
double BrachyWndw::CalcRadialDose(const CurveRecord&, double) {
  return 0.0;
}
double BrachyWndw::CalcGFactor(double, double) {
  return 0.0;
}
double BrachyWndw::InterpolateCurve(const CurveRecord&, double) {
  return 0.0;
}
void BrachyWndw::HandleDateChanged() {}
void BrachyWndw::UpdateElapsedTime() {}
double BrachyWndw::CalcInvSqrFactor(const Seed&, const Point3D&) {
  return 0.0;
}
void BrachyWndw::UpdateFormula() {}
