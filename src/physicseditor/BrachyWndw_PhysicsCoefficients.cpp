#include "mainwindow/BrachyWndw.h"

// Methods of the main window for the polynomial coefficient groups.
// Empty until their subsystem fills them in.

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
