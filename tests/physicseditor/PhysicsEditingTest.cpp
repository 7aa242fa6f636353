#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/DocumentFixture.h"
#include "dose/QACheck.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "physicseditor/PhysicsTabFixture.h"

namespace {

using tesqa::testing::CountPixels;
using tesqa::testing::Curve;
using tesqa::testing::Is;
using tesqa::testing::PhysicsBytes;
using tesqa::testing::Ramp;
using tesqa::testing::Samples;
using tesqa::testing::Settle;

class PhysicsEditing : public tesqa::testing::PhysicsTabTest {
 protected:
  // A press and release on a cell, as the user clicks it.
  void ClickCell(int row, int column) {
    const QRect cell = List()->visualRect(List()->model()->index(row, column));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
  }
  void ClickHeading(int column) {
    QHeaderView* header = List()->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    Settle();
  }
  // The open cell editor, or null.
  QLineEdit* Editor() const {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && List()->isAncestorOf(editor) ? editor : nullptr;
  }
  int EditorRow() const { return Editor() ? Editor()->property("row").toInt() : -1; }
  // Types over the open editor's text, then presses `key` (none: no key).
  void TypeInCell(const QString& text, Qt::Key key = Qt::Key_unknown) {
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    if (key != Qt::Key_unknown) QTest::keyClick(Editor(), key);
    Settle();
  }
  void ClickField(QWidget* field) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
    Settle();
  }
  // The colour a heading shows on the screen now: a fresh grab would repaint it and
  // so hide a heading that was never repainted.
  QColor HeadingColour(int column) const {
    QHeaderView* header = List()->horizontalHeader();
    const QPoint at =
        header->viewport()->mapTo(w_, QPoint(header->sectionViewportPosition(column) + 3, 3));
    return w_->screen()->grabWindow(w_->winId(), at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
  }
};

// --- Navigation writes nothing ------------------------------------------------------------------

TEST_F(PhysicsEditing, NavigatingCellsAndFieldsLeavesThePhysicsByteIdentical) {
  LoadDemo();
  Physics& p = Module1::gPhysics;
  p.gr_line = Curve({{1.0, 1.0554}, {2.5, 1.0827}, {5.0, 1.07149}, {7.25, 1.0421}});
  p.gr_line.a0 = 0.1234567;
  p.gr_point.a3 = -2.71828182;
  Reload();
  const std::string before = PhysicsBytes();
  ClickCell(0, 1);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->text(), "1.055");
  for (int i = 0; i < List()->rowCount() + 1; ++i) {
    QTest::keyClick(Editor(), Qt::Key_Down);
    Settle();
  }
  QTest::keyClick(Editor(), Qt::Key_Up);
  Settle();
  QTest::keyClick(Editor(), Qt::Key_Tab);
  Settle();
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(List()->hasFocus());
  EXPECT_EQ(PhysicsBytes(), before);
  for (QLineEdit* field :
       {w_->a0LineField(), w_->a1LineField(), w_->a2LineField(), w_->a3LineField(),
        w_->a4LineField(), w_->a5LineField(), w_->a0PointField(), w_->a1PointField(),
        w_->a2PointField(), w_->a3PointField(), w_->a4PointField(), w_->a5PointField()}) {
    ClickField(field);
    ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
  }
  PressReturn(w_->a5PointField());
  QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
  Settle();
  EXPECT_EQ(PhysicsBytes(), before);
  EXPECT_EQ(w_->a0LineField()->text(), "0.123457");
  EXPECT_TRUE(feedback_.logEntries.empty());
}

// --- Edits --------------------------------------------------------------------------------------

// The QA dose and ratio the core computes for the loaded case with `physics`, apart
// from anything the window holds.
std::pair<QString, QString> CoreQA(const Physics& physics) {
  Physics p = physics;
  Plaque plaque = Module1::gPlaque;
  const tesqa::QAResult qa = tesqa::RecomputeAll(
      p, plaque, Module1::gCalcPoint, Module1::gCalcPointTesDose, Module1::gPassTolerance);
  return {QString::fromStdString(tesqa::FormatPattern(qa.sum, "####.0000")),
          QString::fromStdString(tesqa::FormatPattern(qa.ratio, "####.0000"))};
}

TEST_F(PhysicsEditing, CellEditsWriteTheirCurveAndTheDosesFollowAtOnce) {
  struct Case {
    const char* name;
    int64_t mode;
    int row, column;
    QString typed;
    Qt::Key key;
    std::function<double&(Physics&)> point;  // the point coordinate the edit reaches
    double expected;
    int beeps;
    QString shown;        // as the rest of its column
    bool changesTheDose;  // the demo's seeds lie at 5 to 7 mm, at 90 degrees
  };
  const std::vector<Case> cases = {
      {"line y, Return", 0, 3, 1, "0.5", Qt::Key_Return,
       [](Physics& p) -> double& { return p.gr_line.dataPts[3].y; }, 0.5, 0, "0.500", true},
      {"line x, Return", 0, 2, 0, "1.5", Qt::Key_Return,
       [](Physics& p) -> double& { return p.gr_line.dataPts[2].x; }, 1.5, 0, "1.50", false},
      {"point y, Enter", 0, 3, 3, "0.5", Qt::Key_Enter,
       [](Physics& p) -> double& { return p.gr_point.dataPts[3].y; }, 0.5, 0, "0.500", false},
      {"first anisotropy curve at 90 degrees", 1, 10, 1, "0.5", Qt::Key_Return,
       [](Physics& p) -> double& { return p.anisotropy[0].dataPts[10].y; }, 0.5, 0, "0.500", true},
      {"third anisotropy curve, y", 1, 1, 5, "0.77", Qt::Key_Return,
       [](Physics& p) -> double& { return p.anisotropy[2].dataPts[1].y; }, 0.77, 0, "0.770", false},
      {"third anisotropy curve, x", 1, 4, 4, "33", Qt::Key_Return,
       [](Physics& p) -> double& { return p.anisotropy[2].dataPts[4].x; }, 33.0, 0, "33.00", false},
      {"a letter is refused with one beep", 0, 0, 1, "2a", Qt::Key_Return,
       [](Physics& p) -> double& { return p.gr_line.dataPts[0].y; }, 2.0, 1, "2.000", false},
      {"minus and point are taken", 0, 1, 2, "-.5", Qt::Key_Return,
       [](Physics& p) -> double& { return p.gr_point.dataPts[1].x; }, -0.5, 0, "-0.50", false},
      {"out of order, not sorted", 0, 5, 0, "0.25", Qt::Key_Return,
       [](Physics& p) -> double& { return p.gr_line.dataPts[5].x; }, 0.25, 0, "0.25", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module1::InitGlobals();
    Module1::gCalcMode = 1;
    LoadDemo();
    Module1::gTG43ListMode = c.mode;
    Reload();
    const QString dose = w_->QADoseField()->text();
    const Physics other = Module1::gPhysics;
    feedback_.beeps = 0;
    ClickCell(c.row, c.column);
    ASSERT_NO_FATAL_FAILURE(TypeInCell(c.typed, c.key));
    EXPECT_EQ(c.point(Module1::gPhysics), c.expected);
    EXPECT_EQ(feedback_.beeps, c.beeps);
    // The committed cell shows the table's format; the editor stays on it, the row
    // selected, through the refresh.
    EXPECT_EQ(Cell(c.row, c.column), c.shown);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), c.shown);
    EXPECT_EQ(EditorRow(), c.row);
    EXPECT_EQ(List()->currentRow(), c.row);
    EXPECT_EQ(List()->currentColumn(), c.column);
    EXPECT_EQ(SelectedRows(), std::vector<int>{c.row});
    // The doses rest on the edited physics at once: the core's, for a copy edited by hand.
    Physics edited = other;
    c.point(edited) = c.expected;
    const auto [qaDose, qaRatio] = CoreQA(edited);
    EXPECT_EQ(w_->QADoseField()->text(), qaDose);
    EXPECT_EQ(w_->QARatioField()->text(), qaRatio);
    if (c.changesTheDose) {
      EXPECT_NE(w_->QADoseField()->text(), dose);
    }
    EXPECT_EQ(Module1::gPlotRow, c.row);
    EXPECT_EQ(Module1::gPlotColumn0, c.column - c.column % 2);
    // Nothing else of the physics changed.
    const Physics& after = Module1::gPhysics;
    int changed = int(after.gr_line != other.gr_line) + int(after.gr_point != other.gr_point);
    for (size_t k = 0; k < after.anisotropy.size(); ++k) {
      changed += int(after.anisotropy[k] != other.anisotropy[k]);
    }
    EXPECT_EQ(changed, 1);
  }
}

// What the user types is written even when it reads as the rounded value shown.
TEST_F(PhysicsEditing, ATypedValueIsWrittenAlsoWhenItLooksTheSame) {
  LoadDemo();
  Module1::gPhysics.gr_line.dataPts[3].y = 1.0714;
  Reload();
  ASSERT_EQ(Cell(3, 1), "1.071");
  const QString dose = w_->QADoseField()->text();
  ClickCell(3, 1);
  ASSERT_NO_FATAL_FAILURE(TypeInCell("1.071", Qt::Key_Return));
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[3].y, 1.071);
  EXPECT_EQ(w_->QADoseField()->text(), CoreQA(Module1::gPhysics).first);
  EXPECT_NE(w_->QADoseField()->text(), dose);
  // The same in a coefficient field.
  Module1::gPhysics.gr_line.a2 = 0.1234567;
  Reload();
  ASSERT_EQ(w_->a2LineField()->text(), "0.123457");
  Type(w_->a2LineField(), "0.123457", Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.gr_line.a2, 0.123457);
}

// Delete, Home, End and the arrows edit a number as they edit any text.
TEST_F(PhysicsEditing, EditingKeysActInCellsAndFields) {
  LoadDemo();
  feedback_.beeps = 0;
  ClickCell(3, 1);
  ASSERT_NE(Editor(), nullptr);
  ASSERT_EQ(Editor()->text(), "1.071");
  for (Qt::Key key :
       {Qt::Key_End, Qt::Key_Left, Qt::Key_Delete, Qt::Key_Home, Qt::Key_Right, Qt::Key_Delete}) {
    QTest::keyClick(Editor(), key);
  }
  EXPECT_EQ(Editor()->text(), "107");
  QTest::keyClick(Editor(), Qt::Key_Home);
  QTest::keyClicks(Editor(), "0.");
  QTest::keyClick(Editor(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[3].y, 0.107);
  for (QLineEdit* field : {w_->a3PointField(), w_->PhysicsHalfLifeField()}) {
    SCOPED_TRACE(field->objectName().toStdString());
    field->setFocus();
    Settle();
    field->setText("12.5");
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_Delete, Qt::Key_End, Qt::Key_Left, Qt::Key_Left}) {
      QTest::keyClick(field, key);
    }
    QTest::keyClicks(field, "0");
    EXPECT_EQ(field->text(), "20.5");
  }
  EXPECT_EQ(feedback_.beeps, 0);
}

// --- A number typed is one whole number ---------------------------------------------------------

// A field or cell the user types a number into: how the user gets there, where the
// number is stored, and whether its filter is the signed one.
struct NumberEntry {
  const char* name;
  std::function<QLineEdit*()> enter;
  std::function<double()> stored;
  bool signedFilter;
};

// Keys as the window system delivers them: to the focused control of the active window.
void TypeThroughWindow(BrachyWndw* w, const QString& text) {
  for (const QChar c : text) QTest::keyClick(w->windowHandle(), c.toLatin1());
  Settle();
}
void KeyThroughWindow(BrachyWndw* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(w->windowHandle(), key, modifiers);
  Settle();
}

// The trial's typos: a second point typed by mistake became a plausible wrong dose.
TEST_F(PhysicsEditing, ASecondPointTypedIsRefusedAsAKey) {
  LoadDemo();
  const QString dose = w_->QADoseField()->text();
  ClickField(w_->TG43DoseRateField());
  w_->TG43DoseRateField()->selectAll();
  TypeThroughWindow(w_, "0.9.65");
  EXPECT_EQ(w_->TG43DoseRateField()->text(), "0.965");
  KeyThroughWindow(w_, Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.doseRateConstant, 0.965);
  EXPECT_EQ(w_->QADoseField()->text(), dose);
  w_->TG43DoseRateField()->selectAll();
  TypeThroughWindow(w_, "0..9");
  KeyThroughWindow(w_, Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.doseRateConstant, 0.9);
  ClickCell(3, 1);
  ASSERT_NE(Editor(), nullptr);
  Editor()->selectAll();
  TypeThroughWindow(w_, "1..2");
  KeyThroughWindow(w_, Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[3].y, 1.2);
  EXPECT_EQ(feedback_.beeps, 3) << "each field's filter beeps for each key it refuses";
}

// In every numeric field and cell the text stays one number: a second "." and a "-"
// anywhere but first are refused as keys; text pasted that is not one number is
// refused when committed, with a beep, and the stored value and its text stay.
TEST_F(PhysicsEditing, ANumberTypedOrPastedIsOneWholeNumber) {
  LoadDemo();
  auto field = [this](QLineEdit* f) {
    return [this, f] {
      ClickField(f);
      return f;
    };
  };
  const NumberEntry entries[] = {
      {"dose-rate constant", field(w_->TG43DoseRateField()),
       [] { return Module1::gPhysics.doseRateConstant; }, false},
      {"pass tolerance", field(w_->PassTolerance()), [] { return Module1::gPassTolerance; }, false},
      {"a1 of the line g(r)", field(w_->a1LineField()), [] { return Module1::gPhysics.gr_line.a1; },
       true},
      {"check point x", field(w_->CalcPointX()), [] { return Module1::gCalcPoint.x; }, true},
      {"g(r) cell",
       [this] {
         if (Editor() == nullptr) ClickCell(3, 1);  // Return leaves it open
         return Editor();
       },
       [] { return Module1::gPhysics.gr_line.dataPts.at(3).y; }, true},
  };
  struct Typed {
    const char* keys;
    const char* shown;  // what the field holds then
    double committed;
    int refused;  // keys refused
  };
  // Every key refused is heard, in every kind of field: a key dropped in silence
  // leaves the rest to read as another number.
  const Typed typed[] = {
      {"1.2.5", "1.25", 1.25, 1}, {"1..5", "1.5", 1.5, 1}, {"1-2", "12", 12.0, 1},
      {"13-", "13", 13.0, 1},     {".5.", ".5", 0.5, 1},   {"1e0", "10", 10.0, 1},
      {"0,965", "0965", 965, 1},  {"2 mm", "2", 2.0, 3},   {"9.5.5", "9.55", 9.55, 1},
      {".-12", ".12", 0.12, 1},
  };
  const char* pasted[] = {"1.2.5", "0..9", "0.9.", "1-2", "2 mm", "-", "."};
  auto stored = [] {
    const Point3D& p = Module1::gCalcPoint;
    return PhysicsBytes() + tesqa::FormatShortest(p.x) + " " + tesqa::FormatShortest(p.y) + " " +
           tesqa::FormatShortest(p.z);
  };
  for (const NumberEntry& e : entries) {
    for (const Typed& t : typed) {
      SCOPED_TRACE(std::string(e.name) + ", typed " + t.keys);
      QLineEdit* f = e.enter();
      ASSERT_NE(f, nullptr);
      f->selectAll();
      const int beeps = feedback_.beeps;
      TypeThroughWindow(w_, t.keys);
      EXPECT_EQ(f->text(), t.shown);
      EXPECT_EQ(feedback_.beeps - beeps, t.refused);
      KeyThroughWindow(w_, Qt::Key_Return);
      // The tolerance is a percentage from 1 to 20.
      const bool tolerance = std::string(e.name) == "pass tolerance";
      const bool outside = t.committed < 1.0 || t.committed > 20.0;
      EXPECT_EQ(e.stored(), tolerance && outside ? 10.0 : t.committed);
      feedback_.messages.clear();
    }
    // A "-" goes first only; the signed filter takes it there.
    {
      SCOPED_TRACE(std::string(e.name) + ", minus first");
      QLineEdit* f = e.enter();
      ASSERT_NE(f, nullptr);
      f->setText("5");
      f->setCursorPosition(0);
      const int beeps = feedback_.beeps;
      TypeThroughWindow(w_, "-");
      EXPECT_EQ(f->text(), e.signedFilter ? "-5" : "5");
      KeyThroughWindow(w_, Qt::Key_Home);
      TypeThroughWindow(w_, "-3");  // a second minus; a digit before the minus
      EXPECT_EQ(f->text(), e.signedFilter ? "-5" : "35");
      EXPECT_EQ(feedback_.beeps - beeps, 2);
      KeyThroughWindow(w_, Qt::Key_Escape);
    }
    for (const char* text : pasted) {
      SCOPED_TRACE(std::string(e.name) + ", pasted " + text);
      QLineEdit* f = e.enter();
      ASSERT_NE(f, nullptr);
      const std::string before = stored();
      const QString shown = f->text();
      QApplication::clipboard()->setText(text);
      f->selectAll();
      KeyThroughWindow(w_, Qt::Key_V, Qt::ControlModifier);
      ASSERT_EQ(f->text(), text);
      const int beeps = feedback_.beeps;
      KeyThroughWindow(w_, Qt::Key_Return);
      EXPECT_EQ(feedback_.beeps, beeps + 1);
      EXPECT_EQ(stored(), before);
      EXPECT_EQ(f->text(), shown);
      EXPECT_EQ(feedback_.messages, std::vector<std::string>{});
    }
    // Emptied and committed: no number, nothing written.
    {
      SCOPED_TRACE(std::string(e.name) + ", emptied");
      QLineEdit* f = e.enter();
      ASSERT_NE(f, nullptr);
      const std::string before = stored();
      f->selectAll();
      KeyThroughWindow(w_, Qt::Key_Delete);
      ASSERT_EQ(f->text(), "");
      const int beeps = feedback_.beeps;
      KeyThroughWindow(w_, Qt::Key_Return);
      EXPECT_EQ(feedback_.beeps, beeps + 1);
      EXPECT_EQ(stored(), before);
    }
  }
}

TEST_F(PhysicsEditing, ACommitPastACurvesEndWritesNothing) {
  Module1::gPhysics.gr_line = Ramp(3);
  Module1::gPhysics.gr_point = Ramp(5);
  Reload();
  const CurveRecord line = Module1::gPhysics.gr_line;
  for (int row : {3, 4}) {  // the first row past the curve's end, and one further
    SCOPED_TRACE(row);
    ClickCell(row, 1);
    ASSERT_EQ(Cell(row, 1), "---");
    ASSERT_NO_FATAL_FAILURE(TypeInCell("2", Qt::Key_Return));
    EXPECT_EQ(Module1::gPhysics.gr_line, line);
    EXPECT_EQ(Cell(row, 1), "2");
    // Leaving the table rebuilds it at the next refresh: the curve's text again.
    QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
    Settle();
    w_->UpdatePhysicsTab();
    EXPECT_EQ(Cell(row, 1), "---");
  }
  EXPECT_EQ(Cell(2, 1), "1.020");
}

TEST_F(PhysicsEditing, ArrowsWrapTheEditorAndTheMarkedRow) {
  LoadDemo();
  const int last = List()->rowCount() - 1;
  ClickCell(0, 3);
  ASSERT_EQ(EditorRow(), 0);
  QTest::keyClick(Editor(), Qt::Key_Up);
  Settle();
  EXPECT_EQ(EditorRow(), last);
  EXPECT_EQ(List()->currentRow(), last);
  EXPECT_EQ(Module1::gPlotRow, last);
  QTest::keyClick(Editor(), Qt::Key_Down);
  Settle();
  EXPECT_EQ(EditorRow(), 0);
  EXPECT_EQ(Module1::gPlotRow, 0);

  // On the table itself the arrows move only the selection.
  QTest::keyClick(Editor(), Qt::Key_Escape);
  Settle();
  List()->setFocus();
  Module1::gSelectedPhysicsRow = -1;
  w_->InitTG43grList();
  QTest::keyClick(List(), Qt::Key_Up);
  Settle();
  EXPECT_EQ(Module1::gSelectedPhysicsRow, last);
  QTest::keyClick(List(), Qt::Key_Down);
  Settle();
  EXPECT_EQ(Module1::gSelectedPhysicsRow, 0);
}

// The arrows on the table move the selection without the current cell; a number
// typed then goes into the row the user sees selected, in the current column.
TEST_F(PhysicsEditing, ANumberTypedAfterTheArrowsEditsTheSelectedRow) {
  LoadDemo();
  ClickCell(2, 0);
  KeyThroughWindow(w_, Qt::Key_Escape);
  ASSERT_EQ(QApplication::focusWidget(), List());
  KeyThroughWindow(w_, Qt::Key_Down);
  KeyThroughWindow(w_, Qt::Key_Down);
  ASSERT_EQ(SelectedRows(), std::vector<int>{4});
  TypeThroughWindow(w_, "-.5");
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(EditorRow(), 4);
  EXPECT_EQ(Editor()->text(), "-.5");
  EXPECT_EQ(Module1::gPlotRow, 4);
  KeyThroughWindow(w_, Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[4].x, -0.5);
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[2].x, 2.5);
  EXPECT_EQ(SelectedRows(), std::vector<int>{4});
}

TEST_F(PhysicsEditing, ArrowsOnALongTableKeepTheSelectedRowInView) {
  Module1::gPhysics.gr_line = Ramp(60);
  Reload();
  List()->setFocus();
  Settle();
  auto shown = [&](int row) {
    const QRect cell = List()->visualRect(List()->model()->index(row, 0));
    return List()->viewport()->rect().contains(cell);
  };
  ASSERT_FALSE(shown(59));
  QTest::keyClick(List(), Qt::Key_Up);
  Settle();
  ASSERT_EQ(Module1::gSelectedPhysicsRow, 59);
  EXPECT_TRUE(shown(59));
  // Also when the refresh that follows rebuilds the table.
  w_->grListDirty = true;
  QTest::keyClick(List(), Qt::Key_Up);
  Settle();
  ASSERT_EQ(Module1::gSelectedPhysicsRow, 58);
  EXPECT_TRUE(shown(58));
  QTest::keyClick(List(), Qt::Key_Down);
  QTest::keyClick(List(), Qt::Key_Down);
  Settle();
  ASSERT_EQ(Module1::gSelectedPhysicsRow, 0);
  EXPECT_TRUE(shown(0));
}

// The largest tables the readers allow: every cell reads from its point, and a
// cell at the far end is edited as any other.
TEST_F(PhysicsEditing, TheLargestTablesShowAndEditTheirLastRows) {
  const int most = static_cast<int>(CurveRecord::kMaxPoints);
  Physics& p = Module1::gPhysics;
  // Widest: one curve of the most points beside 999 curves of 900.
  p.anisotropy = {Ramp(most, 0.25)};
  for (int k = 1; k < Physics::kMaxAnisoCurves; ++k) p.anisotropy.push_back(Ramp(900, 1.0, k));
  p.numAnisoCurves = Physics::kMaxAnisoCurves;
  Module1::gTG43ListMode = 1;
  Reload();
  ASSERT_EQ(List()->rowCount(), most);
  ASSERT_EQ(List()->columnCount(), 2000);
  EXPECT_EQ(Cell(most - 1, 0), "99999.00");
  EXPECT_EQ(Cell(most - 1, 1), "1000.990");
  EXPECT_EQ(Cell(899, 1998), "1898.00");  // curve 999 starts at 999
  EXPECT_EQ(Cell(900, 1998), "---");
  EXPECT_EQ(Cell(most - 1, 1999), "---");
  EXPECT_EQ(Heading(1999), "r=1.0cm");
  // g(r) mode by its button, and back.
  Click(w_->PhysicsGrBtn());
  EXPECT_EQ(List()->columnCount(), 4);
  Click(w_->PhysicsFrtBtn());
  EXPECT_EQ(List()->rowCount(), most);

  // Longest: the g(r) curves and anisotropy curves of the most points.
  p.gr_line = Ramp(most);
  p.gr_point = Ramp(most, 0.0, 7);
  p.anisotropy = {Ramp(most, 0.5), Ramp(most, 1.0)};
  p.numAnisoCurves = 2;
  Module1::gTG43ListMode = 0;
  Reload();
  ASSERT_EQ(List()->rowCount(), most);
  EXPECT_EQ(Row(most - 1), QStringList({"99999.00", "1000.990", "100006.00", "1001.060"}));
  // The user goes to the last row and types into its point g(r).
  ClickCell(0, 3);
  ASSERT_NE(Editor(), nullptr);
  QTest::keyClick(Editor(), Qt::Key_Up);
  Settle();
  ASSERT_EQ(EditorRow(), most - 1);
  ASSERT_NO_FATAL_FAILURE(TypeInCell("0.5", Qt::Key_Return));
  EXPECT_EQ(p.gr_point.dataPts.back().y, 0.5);
  EXPECT_EQ(Cell(most - 1, 3), "0.500");
  EXPECT_EQ(SelectedRows(), std::vector<int>{most - 1});
  QTest::keyClick(Editor(), Qt::Key_Escape);
  Settle();
}

TEST_F(PhysicsEditing, AClickRightAfterTheTableLostTheFocusOpensThatCell) {
  LoadDemo();
  ClickCell(2, 1);
  QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
  Settle();
  ASSERT_TRUE(w_->grListDirty);
  ClickCell(5, 2);
  EXPECT_EQ(EditorRow(), 5);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->property("column").toInt(), 2);
  EXPECT_EQ(Module1::gPlotRow, 5);
  EXPECT_EQ(Module1::gSelectedPhysicsRow, 5);
  EXPECT_TRUE(feedback_.logEntries.empty());
}

TEST_F(PhysicsEditing, APressElsewhereKeepsTypedTextAfterAnEarlierReturn) {
  LoadDemo();
  ClickCell(1, 1);
  ASSERT_NO_FATAL_FAILURE(TypeInCell("2", Qt::Key_Return));
  ASSERT_EQ(Module1::gPhysics.gr_line.dataPts[1].y, 2.0);
  ASSERT_NO_FATAL_FAILURE(TypeInCell("3"));
  Click(w_->PhysicsFrtBtn());
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[1].y, 3.0);
  EXPECT_EQ(Module1::gTG43ListMode, 1);
}

TEST_F(PhysicsEditing, TabCommitsAChangedCellAndLeavesTheTable) {
  LoadDemo();
  ClickCell(2, 1);
  ASSERT_NO_FATAL_FAILURE(TypeInCell("0.9"));
  QTest::keyClick(Editor(), Qt::Key_Tab);
  Settle();
  EXPECT_EQ(Module1::gPhysics.gr_line.dataPts[2].y, 0.9);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(List()->hasFocus());
  EXPECT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Module1::gPlotRow, -1);
}

TEST_F(PhysicsEditing, HeadingPressChoosesThePairWithoutSorting) {
  LoadDemo();
  Module1::gPlotRow = 4;
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                                  : tesqa::testing::LightPalette());
    Module1::gTG43ListMode = 0;
    Reload();
    const QStringList firstRow = Row(0);
    ClickHeading(3);
    EXPECT_EQ(Module1::gPlotColumn0, 2);
    EXPECT_EQ(Module1::gPlotColumn1, 3);
    EXPECT_EQ(Module1::gPlotRow, -1);
    EXPECT_TRUE(List()->hasFocus());
    EXPECT_EQ(Row(0), firstRow);
    const QColor hilite = dark ? QColor(64, 96, 128) : QColor(128, 192, 255);
    const QColor normal = dark ? QColor(64, 64, 64) : QColor(200, 200, 200);
    EXPECT_EQ(HeadingColour(2), hilite);
    EXPECT_EQ(HeadingColour(3), hilite);
    EXPECT_EQ(HeadingColour(0), normal);
    const QImage plot = Plot();
    EXPECT_EQ(CountPixels(plot, plot.rect(), Is(QColor(128, 0, 0))), 0);
    // Rows: white or black, odd ones pale or very dark grey.
    const QImage rows = List()->viewport()->grab().toImage();
    const QRect r0 = List()->visualRect(List()->model()->index(0, 0));
    const QRect r1 = List()->visualRect(List()->model()->index(1, 0));
    EXPECT_EQ(rows.pixelColor(r0.left() + 2, r0.center().y()),
              dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    EXPECT_EQ(rows.pixelColor(r1.left() + 2, r1.center().y()),
              dark ? QColor(32, 32, 32) : QColor(244, 244, 244));
    // The selected row in the system's highlight colour.
    Module1::gSelectedPhysicsRow = 1;
    w_->InitTG43grList();
    const QImage selected = List()->viewport()->grab().toImage();
    EXPECT_EQ(selected.pixelColor(r1.left() + 2, r1.center().y()),
              QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(selected.pixelColor(r0.left() + 2, r0.center().y()),
              dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
    Module1::gSelectedPhysicsRow = -1;
    w_->InitTG43grList();
  }
  // Below the last row the table shows the base colour of the scheme.
  Module1::gPhysics.gr_line = Ramp(2);
  Module1::gPhysics.gr_point = Ramp(2);
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                                  : tesqa::testing::LightPalette());
    Reload();
    const QImage rows = List()->viewport()->grab().toImage();
    EXPECT_EQ(rows.pixelColor(20, rows.height() - 5),
              dark ? QColor(0, 0, 0) : QColor(255, 255, 255));
  }
  // In F(r,theta) the heading of column 3 plots the second curve.
  Module1::gTG43ListMode = 1;
  Reload();
  ClickHeading(3);
  EXPECT_EQ(Module1::gPlotColumn0, 2);
}

// --- Escape and values that are not finite ----------------------------------------------------

// Escape puts the stored value back and commits nothing, not even when the field is left
// afterwards; a pasted or typed number that is not finite is refused: the physics record
// (with the tolerance) stays byte for byte, the check point as it was, and the field shows
// the stored value.
TEST_F(PhysicsEditing, EscapeAndValuesThatAreNotFiniteChangeNothing) {
  LoadDemo();
  struct Field {
    const char* name;
    std::function<QLineEdit*()> enter;  // gives the field or the cell's editor the focus
    std::function<QString()> shown;     // what the field or the cell shows
    bool number;
  };
  auto field = [&](QLineEdit* f) {
    return std::pair<std::function<QLineEdit*()>, std::function<QString()>>{
        [this, f] {
          ClickField(f);
          return f;
        },
        [f] { return f->text(); }};
  };
  auto cell = [&](int row, int column) {
    return std::pair<std::function<QLineEdit*()>, std::function<QString()>>{
        [this, row, column] {
          ClickCell(row, column);
          return Editor();
        },
        [this, row, column] { return Cell(row, column); }};
  };
  std::vector<Field> fields;
  auto add = [&](const char* name, auto roads, bool number) {
    fields.push_back({name, roads.first, roads.second, number});
  };
  add("half-life", field(w_->PhysicsHalfLifeField()), true);
  add("source length", field(w_->PhysicsLengthField()), true);
  add("dose-rate constant", field(w_->TG43DoseRateField()), true);
  add("mCi to U factor", field(w_->TG43SkFactorField()), true);
  add("identifier", field(w_->PhysicsID()), false);
  add("name", field(w_->PhysicsName()), false);
  add("a0 of the line g(r)", field(w_->a0LineField()), true);
  add("a5 of the point g(r)", field(w_->a5PointField()), true);
  add("g(r) cell", cell(3, 1), true);
  add("r cell", cell(5, 2), true);
  add("check point x", field(w_->CalcPointX()), true);
  add("check point y", field(w_->CalcPointY()), true);
  add("check point z", field(w_->CalcPointZ()), true);
  add("pass tolerance", field(w_->PassTolerance()), true);
  // The physics record holds the tolerance; the check point is held apart.
  auto stored = [] {
    const Point3D& p = Module1::gCalcPoint;
    return PhysicsBytes() + tesqa::FormatShortest(p.x) + " " + tesqa::FormatShortest(p.y) + " " +
           tesqa::FormatShortest(p.z);
  };

  struct Road {
    std::string name;
    std::function<void(QLineEdit*)> act;
    bool numbersOnly;
  };
  auto paste = [](const std::string& text) {
    return [text](QLineEdit* f) {
      QApplication::clipboard()->setText(QString::fromStdString(text));
      f->selectAll();
      QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
      EXPECT_TRUE(QString::fromStdString(text).startsWith(f->text())) << f->text().toStdString();
      QTest::keyClick(f, Qt::Key_Return);
    };
  };
  auto type = [](const char* text, Qt::Key key) {
    return [text, key](QLineEdit* f) {
      f->selectAll();
      QTest::keyClicks(f, text);
      QTest::keyClick(f, key);
    };
  };
  const Road roads[] = {
      {"Escape then leave", type("7", Qt::Key_Escape), false},
      {"paste 1e999", paste("1e999"), true},
      {"paste -1e999", paste("-1e999"), true},
      {"paste NaN", paste("NaN"), true},
      {"paste a hundred thousand digits", paste(std::string(100000, '9')), true},
      {"type nan", type("nan", Qt::Key_Return), true},
  };
  for (const Field& f : fields) {
    for (const Road& road : roads) {
      if (road.numbersOnly && !f.number) continue;
      SCOPED_TRACE(std::string(f.name) + ", " + road.name);
      Reload();
      const std::string bytes = stored();
      const QString dose = w_->QADoseField()->text();
      const QString shown = f.shown();
      QLineEdit* edited = f.enter();
      ASSERT_NE(edited, nullptr);
      const int beeps = feedback_.beeps;
      road.act(edited);
      Settle();
      EXPECT_EQ(stored(), bytes);
      EXPECT_EQ(f.shown(), shown);
      const int reported = feedback_.beeps;
      if (road.name.starts_with("paste")) {
        EXPECT_EQ(reported, beeps + 1);
      }
      // Leaving the field afterwards commits, and reports, nothing more.
      QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
      Settle();
      EXPECT_EQ(stored(), bytes);
      EXPECT_EQ(w_->QADoseField()->text(), dose);
      EXPECT_EQ(feedback_.beeps, reported);
    }
  }
}

// --- Coefficients -------------------------------------------------------------------------------

TEST_F(PhysicsEditing, CoefficientsCommitByReturnAndByAPressElsewhere) {
  LoadDemo();
  // The demo's seeds are line sources: their g(r) is the line polynomial once it is used.
  Module1::gPhysics.gr_line.a0 = 1.0;
  Reload();
  Click(w_->TG43UseCoeffLinear());
  ASSERT_TRUE(Module1::gPhysics.gr_line.useCoeff);
  const QString dose = w_->QADoseField()->text();
  const Physics before = Module1::gPhysics;
  Type(w_->a0LineField(), "0.5", Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.gr_line.a0, 0.5);
  EXPECT_EQ(w_->a0LineField()->text(), "0.500000");
  EXPECT_TRUE(w_->a0LineField()->hasFocus());
  Physics edited = before;
  edited.gr_line.a0 = 0.5;
  EXPECT_EQ(w_->QADoseField()->text(), CoreQA(edited).first);
  EXPECT_EQ(w_->QARatioField()->text(), CoreQA(edited).second);
  EXPECT_NE(w_->QADoseField()->text(), dose);
  // Leaving the field commits as Return does, and the doses follow as well.
  Type(w_->a1LineField(), "-0.25");
  QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
  Settle();
  edited.gr_line.a1 = -0.25;
  EXPECT_EQ(Module1::gPhysics.gr_line.a1, -0.25);
  EXPECT_EQ(w_->QADoseField()->text(), CoreQA(edited).first);

  feedback_.beeps = 0;
  Type(w_->a1PointField(), "-1.2x5");
  EXPECT_EQ(feedback_.beeps, 1);
  EXPECT_EQ(Module1::gPhysics.gr_point.a1, 0.0);
  QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
  Settle();
  EXPECT_EQ(Module1::gPhysics.gr_point.a1, -1.25);
  EXPECT_EQ(w_->a1PointField()->text(), "-1.250000");

  // A press on a group box commits the field and always rebuilds in g(r) mode.
  Type(w_->a3LineField(), "7");
  QGroupBox* group = w_->LinearCoeffGroup();
  QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(group->width() - 5, group->height() - 5));
  Settle();
  EXPECT_EQ(Module1::gPhysics.gr_line.a3, 7.0);
  EXPECT_EQ(Module1::gPlotColumn0, 0);
}

TEST_F(PhysicsEditing, TabIntoTheNextFieldAndTypeReplacesItsValue) {
  LoadDemo();
  for (QLineEdit* from : {w_->a0LineField(), w_->a1PointField()}) {
    SCOPED_TRACE(from->objectName().toStdString());
    ClickField(from);
    ASSERT_TRUE(from->hasFocus());
    QTest::keyClick(from, Qt::Key_Tab);
    Settle();
    auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, from);
    ASSERT_TRUE(next->objectName().startsWith('a')) << next->objectName().toStdString();
    // Tab selects the whole value, so typing replaces it.
    EXPECT_EQ(next->selectedText().toStdString(), next->text().toStdString());
    QTest::keyClicks(next, "5");
    QTest::keyClick(next, Qt::Key_Return);
    Settle();
    EXPECT_EQ(next->text().toStdString(), "5.000000");
  }
}

TEST_F(PhysicsEditing, APressInAPointFieldShowsThePointCurve) {
  LoadDemo();
  Module1::gTG43ListMode = 1;
  Reload();
  ClickField(w_->a4PointField());
  EXPECT_EQ(Module1::gTG43ListMode, 0);
  EXPECT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(Module1::gPlotColumn0, 2);
  EXPECT_EQ(Module1::gPlotColumn1, 3);
  ClickField(w_->a1LineField());
  EXPECT_EQ(Module1::gPlotColumn0, 0);
}

TEST_F(PhysicsEditing, TheHeadingsShownFollowThePlottedPair) {
  LoadDemo();
  const QColor hilite(128, 192, 255);
  const QColor normal(200, 200, 200);
  ClickHeading(3);
  ASSERT_EQ(HeadingColour(3), hilite);
  // The table keeps its headings' texts: only the pair changes.
  ClickField(w_->a1LineField());
  ASSERT_EQ(Module1::gPlotColumn0, 0);
  EXPECT_EQ(HeadingColour(0), hilite);
  EXPECT_EQ(HeadingColour(1), hilite);
  EXPECT_EQ(HeadingColour(2), normal);
  EXPECT_EQ(HeadingColour(3), normal);
  QGroupBox* group = w_->PointCoeffGroup();
  QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(group->width() - 5, group->height() - 5));
  Settle();
  EXPECT_EQ(HeadingColour(0), normal);
  EXPECT_EQ(HeadingColour(3), hilite);
  // A mode button clears the pair.
  Module1::gTG43ListMode = 7;
  Reload();
  Click(w_->PhysicsGrBtn());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(HeadingColour(c), normal) << c;
}

TEST_F(PhysicsEditing, UseCoefficientsBoxRecomputesTheDosesOnAUserClickOnly) {
  LoadDemo();
  Physics& p = Module1::gPhysics;
  p.gr_line.a0 = 0.5;
  p.gr_point.a0 = 0.5;
  Reload();
  const QString dose = w_->QADoseField()->text();
  QCheckBox* box = p.useLineSrce ? w_->TG43UseCoeffLinear() : w_->TG43UseCoeffPoint();
  const bool& useCoeff = p.useLineSrce ? p.gr_line.useCoeff : p.gr_point.useCoeff;
  box->setChecked(true);  // a program write
  Settle();
  EXPECT_FALSE(useCoeff);
  EXPECT_EQ(w_->QADoseField()->text(), dose);
  box->setChecked(false);
  Click(box);
  EXPECT_TRUE(useCoeff);
  EXPECT_TRUE(box->isChecked());
  EXPECT_NE(w_->QADoseField()->text(), dose);
  Physics physics = p;
  Plaque plaque = Module1::gPlaque;
  const tesqa::QAResult qa = tesqa::RecomputeAll(
      physics, plaque, Module1::gCalcPoint, Module1::gCalcPointTesDose, Module1::gPassTolerance);
  EXPECT_EQ(w_->QADoseField()->text(),
            QString::fromStdString(tesqa::FormatPattern(qa.sum, "####.0000")));
  Click(box);
  EXPECT_FALSE(useCoeff);
  EXPECT_EQ(w_->QADoseField()->text(), dose);
}

// An F(r,theta) table with fewer than two columns of points leaves no stale heading
// behind when the user goes back to g(r).
TEST_F(PhysicsEditing, TheGrHeadingsComeBackAfterAnAlmostEmptyFTable) {
  const QStringList gr = {"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"};
  for (int points : {-1, 0, 1}) {
    for (bool grPoints : {true, false}) {
      SCOPED_TRACE(std::to_string(points) + (grPoints ? " with" : " without") + " g(r) points");
      Module1::InitGlobals();
      Module1::gCalcMode = 1;
      LoadDemo();
      Physics& p = Module1::gPhysics;
      if (!grPoints) p.gr_line = p.gr_point = Ramp(0);
      p.anisotropy.clear();
      if (points >= 0) p.anisotropy = {Ramp(points, 1.0)};
      p.numAnisoCurves = static_cast<int64_t>(p.anisotropy.size());
      Reload();
      Click(w_->PhysicsFrtBtn());
      ASSERT_EQ(Module1::gTG43ListMode, 1);
      Click(w_->PhysicsGrBtn());
      ASSERT_EQ(Module1::gTG43ListMode, 0);
      EXPECT_EQ(Headings(), gr);
      // As the heading row paints them.
      QHeaderView* header = List()->horizontalHeader();
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(header->model()->headerData(c, Qt::Horizontal).toString(), gr[c]) << c;
      }
    }
  }
}

TEST_F(PhysicsEditing, DropsOnTheTableTakeTheWindowsRoad) {
  QMimeData words;
  words.setText("some words");
  tesqa::testing::DropMime(List(), words);
  EXPECT_EQ(feedback_.messages,
            std::vector<std::string>{"The dropped object was not a file or folder"});
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  ASSERT_TRUE(tesqa::testing::DropFiles(List(), {Samples() / "I125-6711.vphys6"}));
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(List()->rowCount(), 16);
  EXPECT_EQ(feedback_.messages.size(), 1u);
}

// A physics dropped in either of the program's physics formats, from either tab,
// builds the table once: one reset of its rows.
TEST_F(PhysicsEditing, ADroppedPhysicsBuildsTheTableOnce) {
  LoadDemo();
  feedback_.messages.clear();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path binary = folder.filePath("Own.tesqa").toStdString();
  {
    std::ofstream out(binary, std::ios::binary);
    out << PhysicsBytes();
  }
  int builds = 0;
  const auto counting =
      QObject::connect(List()->model(), &QAbstractItemModel::modelReset, [&builds] { ++builds; });
  for (const std::filesystem::path& file : {Samples() / "I125-6711.vphys6", binary}) {
    for (int tab : {0, 1}) {
      SCOPED_TRACE(file.filename().string() + (tab == 0 ? " on Sources" : " on Physics"));
      w_->SetCalcMode(tab);
      Settle();
      ASSERT_EQ(Module1::gCalcMode, tab);
      Module1::gPhysics.Init();
      builds = 0;
      ASSERT_TRUE(tesqa::testing::DropFiles(List(), {file}));
      EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
      EXPECT_EQ(Module1::gCalcMode, 1);
      EXPECT_EQ(List()->rowCount(), 16);
      EXPECT_EQ(builds, 1);
    }
  }
  QObject::disconnect(counting);
  EXPECT_EQ(feedback_.messages, std::vector<std::string>{});
}

TEST_F(PhysicsEditing, ScreenshotsWithAnOpenEditorAndAHighlightedPair) {
  LoadDemo();
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                                  : tesqa::testing::LightPalette());
    Reload();
    ClickCell(3, 3);
    ASSERT_NE(Editor(), nullptr);
    tesqa::testing::SaveScreenshot(*w_, dark ? "physics-edit-dark.png" : "physics-edit-light.png");
    EXPECT_EQ(HeadingColour(3), dark ? QColor(64, 96, 128) : QColor(128, 192, 255));
    QTest::keyClick(Editor(), Qt::Key_Escape);
    Settle();
  }
}

// --- A flat curve -------------------------------------------------------------------------------

// Whether the plot's y label whose baseline is at `baseline` reads `text`: the
// plot shows there what the font sets of `text`, ending 4 pixels left of the y axis.
::testing::AssertionResult YLabelReads(const QImage& plot, double baseline, const QString& text) {
  QFont font("Helvetica");
  font.setPixelSize(10);
  const QFontMetricsF metrics(font);
  // Left of the axis, inside the frame.
  const QRect area = QRect(2, int(baseline) - 14, 36, 18).intersected(QRect(2, 2, 36, 246));
  QImage set = plot.copy();
  {
    QPainter p(&set);
    p.fillRect(area, Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(40 - metrics.horizontalAdvance(text) - 4, baseline), text);
  }
  int differ = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) differ += set.pixel(x, y) != plot.pixel(x, y);
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the label at " << baseline << " is not \"" << text.toStdString() << "\": " << differ
         << " pixels differ";
}

// A curve whose values are all one number is plotted at that number: its range is
// widened around it, so that it lies in the middle of the box, not on the x axis,
// labelled with its value. Here an anisotropy curve of all 1.0 in a dropped bundle,
// and the g(r) curve whose every cell the user set to 2.
TEST_F(PhysicsEditing, AFlatCurveIsPlottedAtItsValue) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::filesystem::path bundle = folder.filePath("Flat.vphys6").toStdString();
  std::string xml = tesqa::testing::DemoPhysicsXml();
  const std::string first =
      "0,0.333,5,0.400,10,0.519,20,0.716,30,0.846,40,0.926,50,0.972,60,"
      "0.991,70,0.996,80,1.000,90,1.000";
  ASSERT_NE(xml.find(first), std::string::npos);
  xml.replace(xml.find(first), first.size(),
              "0,1.000,5,1.000,10,1.000,20,1.000,30,1.000,40,1.000,50,1.000,60,1.000,70,1.000,"
              "80,1.000,90,1.000");
  tesqa::testing::WriteBytes(bundle / "Physics.xml", xml);

  struct Case {
    const char* name;
    std::function<void()> show;
    QString low, value, high;
  };
  const Case cases[] = {
      {"an anisotropy curve of all 1.0",
       [&] {
         ASSERT_TRUE(tesqa::testing::DropFiles(List(), {bundle}));
         Click(w_->PhysicsFrtBtn());
         ASSERT_EQ(Module1::gTG43ListMode, 1);
       },
       "0.900", "1.000", "1.100"},
      {"a g(r) curve whose every cell was set to 2",
       [&] {
         LoadDemo();
         ASSERT_EQ(Module1::gTG43ListMode, 0);
         for (int row = 0; row < int(Module1::gPhysics.gr_line.numPoints); ++row) {
           ClickCell(row, 1);
           ASSERT_NO_FATAL_FAILURE(TypeInCell("2", Qt::Key_Return));
         }
         ASSERT_EQ(Module1::gPhysics.gr_line.dataPts.back().y, 2.0);
         QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
         Settle();
       },
       "1.800", "2.000", "2.200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Module1::InitGlobals();
    Reload();
    ASSERT_NO_FATAL_FAILURE(c.show());
    const QImage plot = Plot();
    ASSERT_EQ(plot.size(), QSize(300, 250));
    QFont font("Helvetica");
    font.setPixelSize(10);
    const double ascent = QFontMetricsF(font).ascent();
    // The box runs from y 10 to 230; the value lies in the middle of the range.
    EXPECT_TRUE(YLabelReads(plot, 230 + ascent / 2, c.low));
    EXPECT_TRUE(YLabelReads(plot, 10 + ascent / 2, c.high));
    EXPECT_TRUE(YLabelReads(plot, 120 + ascent / 2, c.value));
    const QColor curve(255, 0, 0);
    EXPECT_GT(CountPixels(plot, QRect(41, 120, 239, 1), Is(curve)), 230) << "not at its value";
    EXPECT_EQ(CountPixels(plot, plot.rect(), Is(curve)),
              CountPixels(plot, QRect(0, 120, 300, 1), Is(curve)))
        << "the curve strays from its value";
    EXPECT_EQ(CountPixels(plot, QRect(0, 225, 300, 25), Is(curve)), 0) << "on the x axis";
  }
}

}  // namespace
