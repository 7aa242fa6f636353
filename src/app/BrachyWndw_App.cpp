#include "mainwindow/BrachyWndw.h"

#include <QMenuBar>

#include "mainwindow/MenuRouter.h"

// Methods of the main window for the application shell: window events, menu commands, files,
// preferences and the refresh hub. Empty until their subsystem fills them in.

QMenuBar* BrachyMenuBar() {
  return nullptr;
}

void BrachyWndw::PageSetupBtn_Action(QPushButton*) {}
void BrachyWndw::PrintBtn_Action(QPushButton*) {}
void BrachyWndw::DefaultBtn_Action(QPushButton*) {}
void BrachyWndw::TabPanel1_Change(QTabWidget*) {}
bool BrachyWndw::TabPanel1_MouseDown(QTabWidget*, int, int) {
  return false;
}
void BrachyWndw::NewBtn_Action(QPushButton*) {}
void BrachyWndw::AddMenuHandlers() {}
void BrachyWndw::Event_Open() {}
void BrachyWndw::Event_Activate() {}
void BrachyWndw::Event_Close() {}
bool BrachyWndw::Event_MouseDown(int, int) {
  return false;
}
bool BrachyWndw::FileNew_Action() {
  return false;
}
bool BrachyWndw::FilePrint_Action() {
  return false;
}
bool BrachyWndw::FilePageSetup_Action() {
  return false;
}
bool BrachyWndw::FileOpen_Action() {
  return false;
}
bool BrachyWndw::SaveFileAsPrefs_Action() {
  return false;
}
bool BrachyWndw::FileSaveAsBinary_Action(int) {
  return false;
}
bool BrachyWndw::FileSaveAsXML_Action(int) {
  return false;
}
bool BrachyWndw::FileSavePhysics_Action() {
  return false;
}
void BrachyWndw::UpdateWindow() {}
void BrachyWndw::Init() {}
void BrachyWndw::DoDefault() {}
void BrachyWndw::SetCalcMode(int64_t) {}
void BrachyWndw::DoNew() {}
void BrachyWndw::UpdateTab(int64_t) {}
