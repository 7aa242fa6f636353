#include "mainwindow/BrachyWndw.h"

#include <cmath>

#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "app/FileTypes.h"
#include "mainwindow/FileText.h"
#include "mainwindow/Guard.h"
#include "mainwindow/MenuRouter.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "view3d/Brachy3DWndw.h"

// Methods of the main window for the application shell: window events, menu
// commands, New and Clear, and the refresh hub.

namespace {

constexpr double kDefaultPassTolerance = 10.0;

QDateTime PickerDate(const tesqa::DateTime& date) {
  return QDateTime::fromMSecsSinceEpoch(date.Seconds() * 1000 + date.Nanoseconds() / 1000000);
}

}  // namespace

// --- Window events ----------------------------------------------------------------------

void BrachyWndw::Event_Open() {
  AcceptFileDrop(FileTypes::All());
  Init();
  Canvas1()->setEnabled(false);
  Canvas1()->setVisible(false);
  OpenGLSurface1()->Render();
  // A preferences file that cannot be read must not keep the window from
  // opening: the failure is logged and the defaults stay.
  tesqa::gui::Guarded([this] { LoadPreferences(); });
  if (Module1::gCalcMode != 0 && Module1::gCalcMode != 1) Module1::gCalcMode = 0;
  SetCalcMode(Module1::gCalcMode);
  plaqueDirty = true;
  grListDirty = true;
  UpdateTab(Module1::gCalcMode);
  UpdateWindow();
}

void BrachyWndw::Event_Activate() {
  UpdateWindow();
}

void BrachyWndw::Event_Close() {
  SavePreferences();
}

bool BrachyWndw::Event_MouseDown(int, int) {
  ClearFocus();
  setFocus(Qt::MouseFocusReason);
  return false;
}

void BrachyWndw::Init() {
  Rotation = std::make_unique<X3Core::X3Quaternion>();
  MousePrevX = 0;
  MousePrevY = 0;
  halfLifeDirty = false;
  panelDirty = false;
  sourceLengthDirty = false;
  pointSourceDirty = false;
  isCOMSDirty = false;
  calcListDirty = false;
  sourceNameDirty = false;
  doseUnitsDirty = false;
  linearCoefficientsDirty = false;
  pointCoefficientsDirty = false;
  passToleranceDirty = false;
  a0Dirty = a1Dirty = a2Dirty = a3Dirty = a4Dirty = a5Dirty = false;
  frtBtnDirty = false;
  grBtnDirty = false;
  geometryBtnDirty = false;
  calcXDirty = calcYDirty = calcZDirty = false;
  grListDirty = true;
  plaqueDirty = true;
  physicsListDirty = false;
}

void BrachyWndw::UpdateWindow() {
  update();
  UpdateNow();
}

// --- Tabs and the refresh hub --------------------------------------------------------------

bool BrachyWndw::TabPanel1_MouseDown(QTabWidget*, int, int) {
  ClearFocus();
  setFocus(Qt::MouseFocusReason);
  panelDirty = true;
  return false;
}

void BrachyWndw::SetCalcMode(int64_t mode) {
  panelDirty = true;
  TabPanel1()->setCurrentIndex(static_cast<int>(mode));
}

void BrachyWndw::TabPanel1_Change(QTabWidget*) {
  if (!panelDirty) return;
  panelDirty = false;
  Module1::gCalcMode = TabPanel1()->currentIndex();
  UpdateTab(Module1::gCalcMode);
  UpdateNow();
}

void BrachyWndw::UpdateTab(int64_t tab) {
  const std::string& name = Module1::gPlaque.patientName;
  QGroupBox* rx = RxGroupBox();
  // The title runs along the box's top edge, inside its corners.
  rx->setTitle(name.empty() ? QString("Prescription (Rx)")
                            : tesqa::gui::FileCaptionToFit("Prescription (Rx) for ", name,
                                                           rx->font(), rx->width() - 24));
  {
    // Showing the plan's dates is no edit of them: the date handlers' refresh must
    // not run, and rebuild the Sources table, inside this one.
    const QSignalBlocker in(inDateTimePicker());
    const QSignalBlocker out(outDateTimePicker());
    inDateTimePicker()->setDateTime(PickerDate(Module1::gPlaque.inDate));
    outDateTimePicker()->setDateTime(PickerDate(Module1::gPlaque.outDate));
  }
  UpdateElapsedTime();
  // NaN fails both tests, so it is replaced too.
  if (!(Module1::gPassTolerance >= 1.0 && Module1::gPassTolerance <= 20.0)) {
    Module1::gPassTolerance = kDefaultPassTolerance;
  }
  UpdatePassTolerance();
  if (tab == 0) {
    UpdateSourcesTab();
  } else if (tab == 1) {
    // The doses follow the physics while it is edited, so the QA panel stays current.
    UpdateCalcPointList();
    UpdatePhysicsTab();
  }
  if (tab == 0 || tab == 1) {
    UpdateCalcPoint();
    UpdateCalcPointDescription();
    UpdateTesDoseField();
    UpdateQADoseField();
  }
  Update3DViews();
}

// --- New and Clear ---------------------------------------------------------------------------

namespace {

// Empties the plan and the check point; the physics stays. With the plan goes
// its table's selection: no source is selected in an empty table.
void ClearCase() {
  Module1::gCalcPoint.Init();
  Module1::gCalcPointDescription.clear();
  Module1::gTesCalcPoint.Init();
  Module1::gCalcPointTesDose = 0.0;
  Module1::gFormulaString.clear();
  Module1::gPlaque.Dispose();
  Module1::gPlaque.Init();
  Module1::gSelectedRow = -1;
}

}  // namespace

void BrachyWndw::DoNew() {
  ClearCase();
  Module1::gCalcMode = 0;
  plaqueDirty = true;
  grListDirty = true;
  Instance().SetCalcMode(Module1::gCalcMode);
  UpdateTab(Module1::gCalcMode);
  if (!Instance().isVisible()) Instance().show();
}

void BrachyWndw::DoDefault() {
  if (Module1::gCalcMode == 1) {
    Module1::gPhysics.Dispose();
    Module1::gPhysics.Init();
    grListDirty = true;
    InitTG43grList();
    Instance().SetCalcMode(Module1::gCalcMode);
    UpdateTab(Module1::gCalcMode);
  } else if (Module1::gCalcMode == 0) {
    ClearCase();
    plaqueDirty = true;
    {
      // The table's own change logic must not run inside the removal of its rows:
      // it would refresh, and so empty the same table again, from within.
      const QSignalBlocker block(CalcPointList());
      CalcPointList()->setRowCount(0);
    }
    Instance().SetCalcMode(Module1::gCalcMode);
    UpdateTab(Module1::gCalcMode);
  }
  UpdateWindow();
  // A 3D window that is not there needs no repaint; asking must not make one.
  if (Brachy3DWndw* window = Brachy3DWndw::Existing()) window->OpenGLSurface2()->Refresh();
}

// --- Command buttons -----------------------------------------------------------------------

void BrachyWndw::PageSetupBtn_Action(QPushButton*) {
  DoPageSetup();
}
void BrachyWndw::PrintBtn_Action(QPushButton*) {
  DoPrint();
}
void BrachyWndw::DefaultBtn_Action(QPushButton*) {
  DoDefault();
}
void BrachyWndw::NewBtn_Action(QPushButton*) {
  DoNew();
}

// --- Menu commands ------------------------------------------------------------------------

void BrachyWndw::AddMenuHandlers() {
  auto& router = tesqa::gui::MenuRouter::Instance();
  auto add = [&](const char* name, bool (BrachyWndw::*action)()) {
    router.AddWindowHandler(this, name, [this, action](int) { return (this->*action)(); });
  };
  auto addIndexed = [&](const char* name, bool (BrachyWndw::*action)(int)) {
    router.AddWindowHandler(this, name,
                            [this, action](int index) { return (this->*action)(index); });
  };
  add("FileNew", &BrachyWndw::FileNew_Action);
  add("FilePrint", &BrachyWndw::FilePrint_Action);
  add("FilePageSetup", &BrachyWndw::FilePageSetup_Action);
  add("FileOpen", &BrachyWndw::FileOpen_Action);
  add("SaveFileAsPrefs", &BrachyWndw::SaveFileAsPrefs_Action);
  addIndexed("FileSaveAsBinary", &BrachyWndw::FileSaveAsBinary_Action);
  addIndexed("FileSaveAsXML", &BrachyWndw::FileSaveAsXML_Action);
  add("FileSavePhysics", &BrachyWndw::FileSavePhysics_Action);
}

bool BrachyWndw::FileNew_Action() {
  DoNew();
  return true;
}
bool BrachyWndw::FilePrint_Action() {
  DoPrint();
  return true;
}
bool BrachyWndw::FilePageSetup_Action() {
  DoPageSetup();
  return true;
}
bool BrachyWndw::FileOpen_Action() {
  DoOpen();
  return true;
}
bool BrachyWndw::SaveFileAsPrefs_Action() {
  if (!SavePreferences()) return false;
  tesqa::ShowMessage("Preferences saved.");
  return true;
}
bool BrachyWndw::FileSaveAsBinary_Action(int) {
  return SavePhysicsAs(0);
}
bool BrachyWndw::FileSaveAsXML_Action(int) {
  return SavePhysicsAs(1);
}
bool BrachyWndw::FileSavePhysics_Action() {
  return true;
}
