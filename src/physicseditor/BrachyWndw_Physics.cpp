#include "mainwindow/BrachyWndw.h"

// Methods of the main window for the Physics tab: parameters, list modes, plot.
// Empty until their subsystem fills them in.

bool BrachyWndw::PhysicsHalfLifeField_KeyDown(QLineEdit*, const QString&) {
  return false;
}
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
void BrachyWndw::ClearPhysicsListSelection() {}
