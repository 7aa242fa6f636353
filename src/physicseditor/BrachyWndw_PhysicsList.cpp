#include <algorithm>
#include <optional>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/ModuleGui.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "physicseditor/PhysicsEditor.h"

// Editing the Physics table: cell clicks and editors, keys, the write-back of an
// edited cell into its curve, headings, focus and painting.

using tesqa::gui::IsCommitKey;
using tesqa::gui::KeyCode;

namespace {

using tesqa::gui::kDownArrowKey;
using tesqa::gui::kUpArrowKey;

int SelectedIndex(const OnDemandListbox* list) {
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void SetPlottedPair(int column) {
  const int even = column - column % 2;
  Module1::gPlotColumn0 = even;
  Module1::gPlotColumn1 = even + 1;
}

// Opens the one editor on (row, column): the current cell moves first, which
// closes (and commits) an editor that is still open; the refresh that follows
// may have rebuilt the rows.
void OpenCellEditor(OnDemandListbox* list, int row, int column) {
  const auto shown = [&] {
    return row >= 0 && row < list->rowCount() && column >= 0 && column < list->columnCount();
  };
  if (!shown()) return;
  list->setCurrentCell(row, column);
  if (!shown()) return;
  list->SetCellEditable(row, column);
  list->edit(list->model()->index(row, column));
}

}  // namespace

bool BrachyWndw::PhysicsList_MouseDown(OnDemandListbox*, int, int) {
  physicsListDirty = true;
  return false;
}

bool BrachyWndw::PhysicsList_CellClick(OnDemandListbox* list, int row, int column, int, int) {
  SetPlottedPair(column);
  OpenCellEditor(list, row, column);
  list->viewport()->update();
  list->horizontalHeader()->viewport()->update();
  Module1::gPlotRow = row;
  UpdatePlotCanvas();
  return false;
}

namespace {

// Whether the user typed into the editor of the cell since it opened or was last
// committed.
bool Typed(const OnDemandListbox* list, int row, int column) {
  const QLineEdit* editor = list->CellEditor(row, column);
  return editor != nullptr && editor->isModified();
}

// The cell and its editor show `text` as the program's, not as typed.
void ShowInCell(OnDemandListbox* list, int row, int column, const QString& text) {
  list->SetText(row, column, text);
  if (QLineEdit* editor = list->CellEditor(row, column)) {
    editor->setText(text);
    editor->setModified(false);
  }
}

}  // namespace

bool BrachyWndw::PhysicsList_CellKeyDown(OnDemandListbox* list, int row, int column,
                                         const QString& key) {
  if (tesqa::gui::IsCancelKey(key)) {
    // The stored value again, and nothing to commit when the editor closes.
    ShowInCell(list, row, column,
               tesqa::physicseditor::StoredCellText(Module1::gTG43ListMode, row, column));
    physicsListDirty = false;
    return false;  // the list closes the editor
  }
  if (IsCommitKey(key)) {
    HandlePhysicsListEdited(row, column);
    physicsListDirty = false;
    return true;
  }
  const char32_t code = KeyCode(key);
  if (code == kUpArrowKey || code == kDownArrowKey) {
    const int n = list->rowCount();
    int target = code == kUpArrowKey ? row - 1 : row + 1;
    if (target < 0) target = n - 1;
    if (target >= n) target = 0;
    // The cell being left is committed before the editor moves on.
    HandlePhysicsListEdited(row, column);
    OpenCellEditor(list, target, column);
    Module1::gPlotRow = target;
    list->viewport()->update();
    UpdatePlotCanvas();
    return true;
  }
  return Module1::AllNumeric(key, list->CellEditor(row, column));
}

void BrachyWndw::PhysicsList_CellAction(OnDemandListbox* list, int row, int column) {
  // An edit that ends by a press elsewhere keeps what the user typed.
  if (physicsListDirty || Typed(list, row, column)) {
    physicsListDirty = false;
    HandlePhysicsListEdited(row, column);
  }
}

void BrachyWndw::HandlePhysicsListEdited(int64_t row, int64_t column) {
  OnDemandListbox* list = PhysicsList();
  const int64_t mode = Module1::gTG43ListMode;
  CurveRecord* curve = tesqa::physicseditor::CurveOfColumn(mode, column);
  const int r = static_cast<int>(row);
  const int c = static_cast<int>(column);
  const bool shown = row >= 0 && row < list->rowCount() && column < list->columnCount();
  bool written = false;
  if (curve != nullptr && shown && row < curve->HeldPoints() && Typed(list, r, c)) {
    // Only typed text is written, even when it looks like the rounded value shown.
    if (const std::optional<double> v =
            tesqa::ReadTypedNumber(list->Text(r, c).toStdString(), tesqa::bounds::kFactor)) {
      Point2D& p = curve->dataPts[static_cast<size_t>(row)];
      (column % 2 == 1 ? p.y : p.x) = *v;
      written = true;
    } else {
      tesqa::CurrentFeedback().Beep();
    }
    ShowInCell(list, r, c, tesqa::physicseditor::StoredCellText(mode, row, column));
  }
  // A value written changes every dose; the window then rests on it at once.
  if (written) {
    UpdateTab(Module1::gCalcMode);
  } else {
    UpdatePhysicsTab();
  }
}

namespace {

// The key of a character with which a number begins.
int NumberKey(char32_t code) {
  if (code == '.') return Qt::Key_Period;
  if (code == '-') return Qt::Key_Minus;
  return Qt::Key_0 + static_cast<int>(code - '0');
}

}  // namespace

bool BrachyWndw::PhysicsList_KeyDown(OnDemandListbox* list, const QString& key) {
  const char32_t code = KeyCode(key);
  const int n = list->rowCount();
  if (Module1::IsNumberCharacter(code)) {
    // The cell the user sees, in the selected row, opens as a click opens it, and
    // takes the key as typed into it; the key never searches the rows.
    const int row = SelectedIndex(list) >= 0 ? SelectedIndex(list) : list->currentRow();
    const int column = list->currentColumn();
    if (row < 0 || row >= n || column < 0 || column >= list->columnCount()) return true;
    PhysicsList_CellClick(list, row, column, 0, 0);
    if (QLineEdit* editor = list->CellEditor(row, column)) {
      QKeyEvent typed(QEvent::KeyPress, NumberKey(code), Qt::NoModifier, key);
      QApplication::sendEvent(editor, &typed);
    }
    return true;
  }
  if ((code != kUpArrowKey && code != kDownArrowKey) || n < 1) return false;
  const int selected = SelectedIndex(list);
  int target = code == kUpArrowKey ? selected - 1 : selected + 1;
  if (target < 0) target = n - 1;
  if (target >= n) target = 0;
  // One key is one selection change.
  tesqa::physicseditor::SelectRowKeepingCurrent(list, target);
  list->viewport()->update();
  PhysicsList_Change(list);
  // The selection moves without the current cell: keep the row in view, in the
  // columns shown.
  list->scrollTo(list->model()->index(target, std::max(0, list->columnAt(0))));
  return true;
}

void BrachyWndw::PhysicsList_Change(OnDemandListbox* list) {
  Module1::gSelectedPhysicsRow = SelectedIndex(list);
  if (Module1::gSelectedPhysicsRow < 0 || Module1::gSelectedPhysicsRow >= list->rowCount()) {
    Module1::gSelectedPhysicsRow = -1;
    tesqa::physicseditor::SelectRowKeepingCurrent(list, -1);
    Module1::gPlotRow = -1;
  }
  UpdatePhysicsTab();
  UpdateWindow();
}

void BrachyWndw::PhysicsList_Open(OnDemandListbox* list) {
  list->UseSingleRowSelection();
  // The tab's fields exist by now; the table opens once per window.
  tesqa::physicseditor::CommitParameterFieldsWhenLeft(*this);
}

bool BrachyWndw::PhysicsList_HeaderPressed(OnDemandListbox* list, int column) {
  SetPlottedPair(column);
  Module1::gPlotRow = -1;
  list->setFocus(Qt::MouseFocusReason);
  list->viewport()->update();
  list->horizontalHeader()->viewport()->update();
  UpdatePlotCanvas();
  return true;
}

void BrachyWndw::PhysicsList_CellLostFocus(OnDemandListbox*, int, int) {
  Module1::gPlotRow = -1;
  Canvas2()->update();
}

void BrachyWndw::PhysicsList_LostFocus(OnDemandListbox* list) {
  // Another window of the program taking the keys (Help, a box) leaves the table
  // the focus of its own window: the selection stays for when the user comes back.
  const QWidget* now = QApplication::focusWidget();
  if (now != nullptr && now->window() != list->window()) return;
  // No selection and no marked point; a cell holding typed text shows its
  // curve's value again after the rebuild at the next refresh.
  ClearPhysicsListSelection();
}

// --- Painting -------------------------------------------------------------------------------

namespace {

// Whether the row of cell (row, column) is selected: the whole row is, or none of it.
bool RowSelected(const OnDemandListbox* list, int row, int column) {
  return list->selectionModel()->isSelected(list->model()->index(row, column));
}

QColor SelectionColour(const OnDemandListbox* list) {
  return list->palette().color(QPalette::Active, QPalette::Highlight);
}

}  // namespace

bool BrachyWndw::PhysicsList_CellBackgroundPaint(OnDemandListbox* list, Graphics& g, int row,
                                                 int column) {
  const bool dark = tesqa::gui::IsDarkMode();
  QColor color = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
  if (row >= 0 && row < list->rowCount()) {
    if (RowSelected(list, row, column)) {
      color = SelectionColour(list);
    } else if (row & 1) {
      color = Module1::QColorOf(dark ? Module1::gVeryDarkGrayC : Module1::gPaleGrayC);
    }
  }
  g.FillRect(color);
  return true;
}

bool BrachyWndw::PhysicsList_CellTextPaint(OnDemandListbox* list, Graphics& g, int row, int column,
                                           int, int) {
  g.bold = false;
  // The selected row's text reads on the selection colour whatever the palette
  // pairs with it.
  if (row >= 0 && row < list->rowCount() && RowSelected(list, row, column)) {
    g.foreColor = TextOnSelection(
        SelectionColour(list), list->palette().color(QPalette::Active, QPalette::HighlightedText));
  }
  return false;
}

bool BrachyWndw::PhysicsList_HeaderBackgroundPaint(OnDemandListbox*, Graphics& g, int column) {
  const bool dark = tesqa::gui::IsDarkMode();
  const bool plotted = column == Module1::gPlotColumn0 || column == Module1::gPlotColumn1;
  if (plotted) {
    g.FillRect(
        Module1::QColorOf(dark ? Module1::gHilitedHeaderDarkC : Module1::gHilitedHeaderLightC));
  } else {
    g.FillRect(Module1::QColorOf(dark ? Module1::gDarkGrayC : Module1::gNormalHeaderC));
  }
  return true;
}

bool BrachyWndw::PhysicsList_HeaderContentPaint(OnDemandListbox*, Graphics& g, int) {
  g.bold = true;
  return false;
}
