#include "mainwindow/BrachyWndw.h"

// Methods of the main window for editing the Physics table.
// Empty until their subsystem fills them in.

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
void BrachyWndw::HandlePhysicsListEdited(int64_t, int64_t) {}
