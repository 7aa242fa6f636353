#include "mainwindow/BrachyWndw.h"

// Methods of the main window for the Physics tab.
// Empty until their subsystem fills them in.

bool BrachyWndw::PhysicsHalfLifeField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::PhysicsList_CellClick(Listbox*, int, int, int, int) {
  return false;
}
bool BrachyWndw::PhysicsList_KeyDown(Listbox*, const QString&) {
  return false;
}
bool BrachyWndw::PhysicsList_MouseDown(Listbox*, int, int) {
  return false;
}
bool BrachyWndw::PhysicsList_CellKeyDown(Listbox*, int, int, const QString&) {
  return false;
}
void BrachyWndw::PhysicsList_CellAction(Listbox*, int, int) {}
void BrachyWndw::PhysicsList_Change(Listbox*) {}
void BrachyWndw::PhysicsList_Open(Listbox*) {}
bool BrachyWndw::PhysicsList_CellBackgroundPaint(Listbox*, Graphics&, int, int) {
  return false;
}
bool BrachyWndw::PhysicsList_CellTextPaint(Listbox*, Graphics&, int, int, int, int) {
  return false;
}
bool BrachyWndw::PhysicsList_HeaderPressed(Listbox*, int) {
  return false;
}
bool BrachyWndw::PhysicsList_HeaderBackgroundPaint(Listbox*, Graphics&, int) {
  return false;
}
void BrachyWndw::PhysicsList_CellLostFocus(Listbox*, int, int) {}
bool BrachyWndw::PhysicsList_HeaderContentPaint(Listbox*, Graphics&, int) {
  return false;
}
void BrachyWndw::PhysicsList_LostFocus(Listbox*) {}
bool BrachyWndw::PhysicsLengthField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::TG43SkFactorField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::TG43DoseRateField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::PhysicsID_KeyDown(QLineEdit*, const QString&) {
  return false;
}
void BrachyWndw::PhysicsFrtBtn_Action(QRadioButton*) {}
bool BrachyWndw::PhysicsFrtBtn_MouseDown(QRadioButton*, int, int) {
  return false;
}
void BrachyWndw::PhysicsGrBtn_Action(QRadioButton*) {}
bool BrachyWndw::PhysicsGrBtn_MouseDown(QRadioButton*, int, int) {
  return false;
}
bool BrachyWndw::PhysicsName_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::LinearCoeffGroup_MouseDown(QGroupBox*, int, int) {
  return false;
}
bool BrachyWndw::TG43UseCoeffLinear_MouseDown(QCheckBox*, int, int) {
  return false;
}
void BrachyWndw::TG43UseCoeffLinear_Action(QCheckBox*) {}
bool BrachyWndw::a4LineField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a4LineField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a4LineField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a3LineField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a3LineField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a3LineField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a2LineField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a2LineField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a2LineField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a1LineField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a1LineField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a1LineField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a5LineField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a5LineField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a5LineField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a0LineField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a0LineField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a0LineField_LostFocus(QLineEdit*) {}
bool BrachyWndw::PointCoeffGroup_MouseDown(QGroupBox*, int, int) {
  return false;
}
bool BrachyWndw::a5PointField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a5PointField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a5PointField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a0PointField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a0PointField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a0PointField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a1PointField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a1PointField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a1PointField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a2PointField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a2PointField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a2PointField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a3PointField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a3PointField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a3PointField_LostFocus(QLineEdit*) {}
bool BrachyWndw::a4PointField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
bool BrachyWndw::a4PointField_MouseDown(QLineEdit*, int, int) {
  return false;
}
void BrachyWndw::a4PointField_LostFocus(QLineEdit*) {}
bool BrachyWndw::TG43UseCoeffPoint_MouseDown(QCheckBox*, int, int) {
  return false;
}
void BrachyWndw::TG43UseCoeffPoint_Action(QCheckBox*) {}
void BrachyWndw::Canvas2_Paint(Canvas*, QPainter&, const QList<QRect>&) {}
bool BrachyWndw::Canvas2_MouseDown(Canvas*, int, int) {
  return false;
}
void BrachyWndw::PointGeometry_Action(QRadioButton*) {}
bool BrachyWndw::PointGeometry_MouseDown(QRadioButton*, int, int) {
  return false;
}
void BrachyWndw::UpdatePhysicsTab() {}
void BrachyWndw::InitTG43grList() {}
void BrachyWndw::UpdatePlotCanvas() {}
void BrachyWndw::SetPhysicsMode(int64_t, int64_t) {}
void BrachyWndw::ValidatePhysicsMode(int64_t, int64_t) {}
void BrachyWndw::UpdatePhysicsG190() {}
void BrachyWndw::UpdateSourceGeometry() {}
void BrachyWndw::HandlePhysicsListEdited(int64_t, int64_t) {}
void BrachyWndw::ClearPhysicsListSelection() {}
