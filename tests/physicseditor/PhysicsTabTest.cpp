#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <pugixml.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "app/App.h"
#include "dose/QACheck.h"
#include "mainwindow/BrachyWndw.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "physicseditor/PhysicsTabFixture.h"

namespace {

using tesqa::testing::CountPixels;
using tesqa::testing::Curve;
using tesqa::testing::GlyphContrast;
using tesqa::testing::GlyphContrastDrawn;
using tesqa::testing::Is;
using tesqa::testing::Near;
using tesqa::testing::PhysicsBytes;
using tesqa::testing::Ramp;
using tesqa::testing::Settle;

class PhysicsTab : public tesqa::testing::PhysicsTabTest {};

// --- Table build and list modes ---------------------------------------------------------------

TEST_F(PhysicsTab, DemoPhysicsInBothListModes) {
  LoadDemo();
  EXPECT_TRUE(w_->PhysicsGrBtn()->isChecked());
  EXPECT_FALSE(w_->PhysicsFrtBtn()->isChecked());
  ASSERT_EQ(List()->rowCount(), 16);
  EXPECT_EQ(Headings(), QStringList({"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"}));
  EXPECT_EQ(List()->ColumnWidths(), "25%,25%,25%,25%");
  EXPECT_EQ(Row(0), QStringList({"1.00", "1.055", "1.00", "1.055"}));
  EXPECT_EQ(Row(15), QStringList({"100.00", "0.080", "100.00", "0.080"}));

  // A user's click switches to F(r,theta): six curves, twelve columns.
  Module1::gSelectedPhysicsRow = 2;
  Module1::gPlotRow = 2;
  Module1::gPlotColumn0 = 2;
  Module1::gPlotColumn1 = 3;
  const QString qaDose = w_->QADoseField()->text();
  Click(w_->PhysicsFrtBtn());
  EXPECT_EQ(Module1::gTG43ListMode, 1);
  EXPECT_TRUE(w_->PhysicsFrtBtn()->isChecked());
  EXPECT_FALSE(w_->PhysicsGrBtn()->isChecked());
  ASSERT_EQ(List()->columnCount(), 12);
  ASSERT_EQ(List()->rowCount(), 11);
  EXPECT_EQ(Headings(), QStringList({"angle", "r=0.5cm", "angle", "r=1.0cm", "angle", "r=2.0cm",
                                     "angle", "r=3.0cm", "angle", "r=4.0cm", "angle", "r=5.0cm"}));
  EXPECT_EQ(List()->ColumnWidths(), "8%,8%,8%,8%,8%,8%,8%,8%,8%,8%,8%,*");
  EXPECT_EQ(Row(0).mid(0, 4), QStringList({"0.00", "0.333", "0.00", "0.370"}));
  EXPECT_EQ(Row(10).mid(10, 2), QStringList({"90.00", "1.000"}));
  EXPECT_EQ(Cell(2, 11), "0.645");
  // No row, curve or point is chosen afterwards, and no dose was recomputed.
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Module1::gSelectedPhysicsRow, -1);
  EXPECT_EQ(Module1::gPlotRow, -1);
  EXPECT_EQ(Module1::gPlotColumn0, -1);
  EXPECT_EQ(Module1::gPlotColumn1, -1);
  EXPECT_EQ(w_->QADoseField()->text(), qaDose);

  // A click on the button that is already on changes nothing.
  Module1::gSelectedPhysicsRow = 4;
  w_->InitTG43grList();
  Click(w_->PhysicsFrtBtn());
  EXPECT_EQ(SelectedRows(), std::vector<int>{4});
  EXPECT_EQ(List()->columnCount(), 12);

  // Back to g(r).
  Click(w_->PhysicsGrBtn());
  EXPECT_EQ(Module1::gTG43ListMode, 0);
  EXPECT_EQ(List()->rowCount(), 16);
  EXPECT_EQ(Headings(), QStringList({"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"}));
}

TEST_F(PhysicsTab, ProgramWritesIntoTheModeButtonsSwitchNothing) {
  LoadDemo();
  w_->PhysicsFrtBtn()->setChecked(true);
  Settle();
  EXPECT_EQ(Module1::gTG43ListMode, 0);
  EXPECT_EQ(List()->columnCount(), 4);
  // The next refresh shows the stored mode again.
  w_->UpdatePhysicsTab();
  EXPECT_TRUE(w_->PhysicsGrBtn()->isChecked());
}

struct TableCase {
  const char* name;
  int64_t mode;
  std::function<void(Physics&)> fill;
  int columns;
  int rows;
  QStringList headings;  // empty: those the table had before
  QString widths;        // empty: those the table had before
  std::vector<std::tuple<int, int, QString>> cells;
};

TEST_F(PhysicsTab, TableShapesForUnusualCurves) {
  const std::vector<TableCase> cases = {
      {"g(r) of 3 and 5 points",
       0,
       [](Physics& p) {
         p.gr_line = Ramp(3);
         p.gr_point = Ramp(5);
       },
       4,
       5,
       {"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"},
       "25%,25%,25%,25%",
       {{2, 0, "2.00"}, {3, 0, "---"}, {4, 1, "---"}, {4, 2, "4.00"}, {4, 3, "1.040"}}},
      {"g(r) of a curve that counts more points than it holds",
       0,
       [](Physics& p) {
         p.gr_line = Ramp(2);
         p.gr_line.numPoints = 50;
         p.gr_point = Ramp(1);
       },
       4,
       2,
       {},
       "25%,25%,25%,25%",
       {{1, 1, "1.010"}, {1, 2, "---"}}},
      {"F(r,theta) of 10, 19 and 7 points",
       1,
       [](Physics& p) {
         p.anisotropy = {Ramp(10, 0.25), Ramp(19, 1.0), Ramp(7, 10.0)};
         p.numAnisoCurves = 3;
       },
       6,
       19,
       {"angle", "r=0.3cm", "angle", "r=1.0cm", "angle", "r=10.0cm"},
       "16%,16%,16%,16%,16%,*",
       {{9, 0, "9.00"},
        {10, 0, "---"},
        {18, 1, "---"},
        {18, 2, "18.00"},
        {18, 3, "1.180"},
        {6, 5, "1.060"},
        {7, 4, "---"},
        {18, 5, "---"}}},
      {"F(r,theta) with a stated count above the curves held",
       1,
       [](Physics& p) {
         p.anisotropy = {Ramp(2, 1.0)};
         p.numAnisoCurves = 4;
       },
       2,
       2,
       {"angle", "r=1.0cm"},
       "50%,*",
       {{1, 1, "1.010"}}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    Module1::InitGlobals();
    Module1::gCalcMode = 1;
    c.fill(Module1::gPhysics);
    Module1::gTG43ListMode = c.mode;
    Reload();
    ASSERT_EQ(List()->columnCount(), c.columns);
    ASSERT_EQ(List()->rowCount(), c.rows);
    if (!c.headings.isEmpty()) {
      EXPECT_EQ(Headings(), c.headings);
    }
    EXPECT_EQ(List()->ColumnWidths(), c.widths);
    for (const auto& [row, column, text] : c.cells) {
      EXPECT_EQ(Cell(row, column), text) << "row " << row << " column " << column;
    }
    for (int r = 0; r < List()->rowCount(); ++r) {
      for (int col = 0; col < List()->columnCount(); ++col) {
        const QModelIndex cell = List()->model()->index(r, col);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable);
      }
    }
  }
}

TEST_F(PhysicsTab, EmptyTablesKeepTheHeadingsAndWidthsTheyHad) {
  // Three curves first: six headings, six widths.
  Module1::gPhysics.anisotropy = {Ramp(2, 0.5), Ramp(2, 1.0), Ramp(2, 2.0)};
  Module1::gPhysics.numAnisoCurves = 3;
  Module1::gTG43ListMode = 1;
  Reload();
  ASSERT_EQ(List()->columnCount(), 6);

  // g(r) of two empty curves: four columns with the g(r) headings, the widths kept.
  Module1::gTG43ListMode = 0;
  Reload();
  EXPECT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_EQ(Headings(), QStringList({"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"}));
  EXPECT_EQ(List()->ColumnWidths(), "16%,16%,16%,16%,16%,*");

  // F(r,theta) of curves without points: the headings are set, nothing else.
  Module1::gPhysics.anisotropy = {Ramp(0, 1.5), Ramp(0, 2.5)};
  Module1::gPhysics.numAnisoCurves = 2;
  Module1::gTG43ListMode = 1;
  Reload();
  EXPECT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_EQ(Headings(), QStringList({"angle", "r=1.5cm", "angle", "r=2.5cm"}));
  EXPECT_EQ(List()->ColumnWidths(), "16%,16%,16%,16%,16%,*");

  // No anisotropy curves: two columns, no heading set.
  Module1::gPhysics.anisotropy.clear();
  Module1::gPhysics.numAnisoCurves = 0;
  Reload();
  EXPECT_EQ(List()->columnCount(), 2);
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_EQ(Headings(), QStringList({"angle", "r=1.5cm"}));
}

TEST_F(PhysicsTab, ATableShowsStoredPointsAlsoWhenTheCurveUsesItsCoefficients) {
  Module1::gPhysics.gr_line = Curve({{10.0, 1.0554}, {20.0, 0.8}});
  Module1::gPhysics.gr_line.useCoeff = true;
  Module1::gPhysics.gr_line.a0 = 7.0;
  Reload();
  EXPECT_EQ(Row(0), QStringList({"10.00", "1.055", "---", "---"}));
  EXPECT_TRUE(w_->TG43UseCoeffLinear()->isChecked());
  EXPECT_EQ(w_->a0LineField()->text(), "7.000000");
  EXPECT_EQ(w_->a1LineField()->text(), "0.000000");
}

TEST_F(PhysicsTab, AModeOfSevenFromOurOwnFileShowsNoRowsAndKeepsTheButtons) {
  LoadDemo();
  pugi::xml_document own = Module1::gPhysics.WriteXML();
  own.child("TesQA").child("hdr").child("physicsListMode").text().set("7");
  ASSERT_TRUE(Module1::gPhysics.ReadXML(own));
  ASSERT_EQ(Module1::gTG43ListMode, 7);
  Reload();
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(Headings(), QStringList({"Line r(mm)", "Line g(r)", "Point r(mm)", "Point g(r)"}));
  EXPECT_TRUE(w_->PhysicsGrBtn()->isChecked());
  EXPECT_FALSE(w_->PhysicsFrtBtn()->isChecked());
  // Neither mode is shown; a click on the button that still looks on sets a valid mode.
  Click(w_->PhysicsGrBtn());
  EXPECT_EQ(Module1::gTG43ListMode, 0);
  EXPECT_EQ(List()->rowCount(), 16);
}

TEST_F(PhysicsTab, RebuildsOnlyWhenMarkedAndReselectsWithoutMovingTheCurrentCell) {
  LoadDemo();
  List()->SetText(3, 1, "edited");
  List()->setCurrentCell(7, 2);
  Module1::gSelectedPhysicsRow = 5;
  int changes = 0;
  const auto connection =
      QObject::connect(List(), &OnDemandListbox::itemSelectionChanged, [&] { ++changes; });
  w_->UpdatePhysicsTab();
  EXPECT_EQ(Cell(3, 1), "edited");
  EXPECT_EQ(SelectedRows(), std::vector<int>{5});
  EXPECT_EQ(List()->currentRow(), 7);
  EXPECT_EQ(List()->currentColumn(), 2);
  // A row past the end selects nothing and stays stored.
  Module1::gSelectedPhysicsRow = 40;
  w_->InitTG43grList();
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Module1::gSelectedPhysicsRow, 40);
  EXPECT_EQ(changes, 0);
  QObject::disconnect(connection);
  // Marked: rebuilt from the physics.
  w_->grListDirty = true;
  w_->InitTG43grList();
  EXPECT_EQ(Cell(3, 1), "1.071");
}

TEST_F(PhysicsTab, ModeChecksRefreshOnlyWhenSomethingChanges) {
  LoadDemo();
  // Every refresh of the tab recomputes G(1,90): a marker left in it shows whether one ran.
  Module1::gPhysics.G190 = -1.0;
  Module1::gPlotColumn0 = 2;
  Module1::gPlotColumn1 = 3;
  w_->ValidatePhysicsMode(0, 2);
  EXPECT_EQ(Module1::gPhysics.G190, -1.0);  // nothing ran

  Module1::gTG43ListMode = 1;
  w_->grListDirty = true;
  w_->InitTG43grList();
  ASSERT_EQ(List()->columnCount(), 12);
  Module1::gPlotRow = 3;
  w_->ValidatePhysicsMode(0, 2);
  EXPECT_EQ(Module1::gTG43ListMode, 0);
  EXPECT_EQ(List()->columnCount(), 4);
  EXPECT_EQ(Module1::gPlotColumn0, 2);
  EXPECT_EQ(Module1::gPlotColumn1, 3);
  EXPECT_EQ(Module1::gPlotRow, 3);
  EXPECT_NE(Module1::gPhysics.G190, -1.0);

  w_->SetPhysicsMode(0, 0);
  EXPECT_EQ(Module1::gPlotColumn0, 0);
  EXPECT_EQ(Module1::gPlotColumn1, 1);
  EXPECT_EQ(Module1::gPlotRow, 3);
}

// The program losing the activation, as the window system reports it: its window hidden.
TEST_F(PhysicsTab, DeactivationClearsTheSelectionAndTheMarkedPoint) {
  if (QGuiApplication::platformName() == "offscreen") {
    GTEST_SKIP() << "the platform without a display reports no deactivation";
  }
  if (!App::Instance()) App::NewAppInstance();
  App::Instance()->Event_Open();
  Settle();
  LoadDemo();
  QApplication::setActiveWindow(w_);
  ASSERT_TRUE(tesqa::testing::WaitUntil(
      [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
  Module1::gSelectedPhysicsRow = 2;
  Module1::gPlotRow = 2;
  w_->InitTG43grList();
  ASSERT_EQ(SelectedRows(), std::vector<int>{2});
  w_->hide();
  ASSERT_TRUE(tesqa::testing::WaitUntil(
      [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
  Settle();
  w_->show();
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Module1::gSelectedPhysicsRow, -1);
  EXPECT_EQ(Module1::gPlotRow, -1);
  EXPECT_TRUE(w_->grListDirty);
  EXPECT_EQ(List()->rowCount(), 16);  // rebuilt only at the next refresh
}

// --- G(1,90) --------------------------------------------------------------------------------

QColor G190Colour(BrachyWndw& w) {
  return w.PhysicsG190Field()->palette().color(QPalette::WindowText);
}

TEST_F(PhysicsTab, G190TextAndColourInBothSchemes) {
  struct Case {
    const char* name;
    double length;
    double fileValue;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"default physics", 3.0, 1.0, "0.9926", false},
      {"the file's value", 3.0, 0.9926, "0.9926", true},
      {"no active length", 0.0, 1.0, "1.0000", true},
      {"a negative length", -2.0, 1.0006, "1.0000", true},
      {"a length of 1 cm", 10.0, 0.9273, "0.9273", true},
  };
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                                  : tesqa::testing::LightPalette());
    const QColor match = dark ? QColor(0, 255, 0) : QColor(0, 128, 0);
    const QColor mismatch = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
      Module1::gPhysics.length = c.length;
      Module1::gPhysics.G190_0 = c.fileValue;
      Reload();
      EXPECT_EQ(w_->PhysicsG190Field()->text(), c.text);
      EXPECT_EQ(G190Colour(*w_), c.match ? match : mismatch);
      // The label paints its text in that colour (its strokes are smoothed).
      const QImage label = w_->PhysicsG190Field()->grab().toImage();
      EXPECT_GT(CountPixels(label, label.rect(), Near(c.match ? match : mismatch)), 5);
      EXPECT_EQ(CountPixels(label, label.rect(), Near(c.match ? mismatch : match)), 0);
    }
  }
  // 2 atan(0.15) / 0.3 for the default 3 mm.
  Module1::gPhysics.length = 3.0;
  Reload();
  EXPECT_NEAR(Module1::gPhysics.G190, 2.0 * std::atan(0.15) / 0.3, 1e-15);
  EXPECT_NEAR(Module1::gPhysics.G190, 0.992600, 5e-7);
}

// The selected row's numbers read on the selection colour, measured on the glyphs the
// screen shows: at 3:1 or better in every scheme, and at least as well as the
// platform's own selected text would in the same cells.
TEST_F(PhysicsTab, TheSelectedRowReadsOnTheSelectionColour) {
  struct Case {
    const char* name;
    bool dark;
    QColor highlight;  // invalid: the style's own selection colours
    QColor highlightedText;
  };
  const Case cases[] = {
      {"the style's selection, light", false, {}, {}},
      {"the style's selection, dark", true, {}, {}},
      {"white selected text on a pale selection", false, QColor(255, 226, 120), Qt::white},
      {"light selected text on a light blue selection, dark", true, QColor(90, 160, 255),
       QColor(230, 230, 230)},
      {"white on a mid grey, where black and white read alike", false, QColor(118, 118, 118),
       Qt::white},
      {"white on a deep blue that it reads on well", true, QColor(0, 60, 140), Qt::white},
  };
  LoadDemo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPalette palette = c.dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                              : tesqa::testing::LightPalette();
    if (c.highlight.isValid()) {
      palette.setColor(QPalette::Highlight, c.highlight);
      palette.setColor(QPalette::HighlightedText, c.highlightedText);
    }
    QApplication::setPalette(palette);
    Module1::gSelectedPhysicsRow = 2;
    w_->InitTG43grList();
    Settle();
    ASSERT_EQ(SelectedRows(), std::vector<int>{2});
    // The row as the screen shows it.
    QRect row;
    for (int column = 0; column < List()->columnCount(); ++column) {
      row |= List()->visualRect(List()->model()->index(2, column));
    }
    const QPoint at = List()->viewport()->mapTo(w_, row.topLeft());
    const QImage shown =
        w_->screen()->grabWindow(w_->winId(), at.x(), at.y(), row.width(), row.height()).toImage();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor own = palette.color(QPalette::Active, QPalette::HighlightedText);
    EXPECT_GT(CountPixels(shown, shown.rect(), Is(highlight)), shown.width() * shown.height() / 2);
    for (int column = 0; column < List()->columnCount(); ++column) {
      // Inside the cell's grid lines.
      const QRect cell = List()
                             ->visualRect(List()->model()->index(2, column))
                             .translated(-row.topLeft())
                             .adjusted(1, 1, -1, -1);
      const double measured = GlyphContrast(shown, cell, highlight);
      EXPECT_GE(measured, 3.0) << "column " << column;
      const double platforms =
          GlyphContrastDrawn(List()->font(), Cell(2, column), own, highlight, cell.size());
      EXPECT_GE(measured, 0.9 * platforms) << "column " << column;
    }
  }
}

TEST_F(PhysicsTab, G190MatchIsStrictlyBelowOneThousandth) {
  // A very long source gives G(1,90) between 2^-10 and 2^-9, where the subtraction
  // of 0.001 is exact, so the difference is the Double 0.001 itself.
  Module1::gPhysics.length = 20000.0;
  Reload();
  const double g = Module1::gPhysics.G190;
  ASSERT_GT(g, 0.0009765625);
  ASSERT_LT(g, 0.001953125);
  const double atBoundary = g - 0.001;
  ASSERT_EQ(g - atBoundary, 0.001);
  Module1::gPhysics.G190_0 = atBoundary;
  Reload();
  EXPECT_EQ(G190Colour(*w_), QColor(0, 0, 0));
  Module1::gPhysics.G190_0 = atBoundary + 1e-15;
  Reload();
  ASSERT_LT(g - Module1::gPhysics.G190_0, 0.001);
  EXPECT_EQ(G190Colour(*w_), QColor(0, 128, 0));
  EXPECT_EQ(w_->PhysicsG190Field()->text(), "0.0016");
}

// --- Parameter fields -----------------------------------------------------------------------

TEST_F(PhysicsTab, ShowsEveryParameterWithItsPattern) {
  Physics& p = Module1::gPhysics;
  p.uniqueID = "A&B <b>x</b>";
  p.menuName = "  I-125 / name  ";
  p.halfLife = 59.408;
  p.doseRateConstant = 0.96512;
  p.activity2Sk = 1.27049;
  p.length = 3.0004;
  p.gr_point.a5 = -12.3456789;
  p.gr_point.useCoeff = true;
  Reload();
  EXPECT_EQ(w_->PhysicsID()->text(), "A&B <b>x</b>");
  EXPECT_EQ(w_->PhysicsName()->text(), "  I-125 / name  ");
  EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "59.41");
  EXPECT_EQ(w_->TG43DoseRateField()->text(), "0.9651");
  EXPECT_EQ(w_->TG43SkFactorField()->text(), "1.2705");
  EXPECT_EQ(w_->PhysicsLengthField()->text(), "3.000");
  EXPECT_EQ(w_->a5PointField()->text(), "-12.345679");
  EXPECT_TRUE(w_->TG43UseCoeffPoint()->isChecked());
  EXPECT_FALSE(w_->TG43UseCoeffLinear()->isChecked());
}

// The QA sum the core gives for the loaded case with the physics as it stands.
QString CoreQADose() {
  Physics physics = Module1::gPhysics;
  Plaque plaque = Module1::gPlaque;
  const tesqa::QAResult qa = tesqa::RecomputeAll(
      physics, plaque, Module1::gCalcPoint, Module1::gCalcPointTesDose, Module1::gPassTolerance);
  return QString::fromStdString(tesqa::FormatPattern(qa.sum, "####.0000"));
}

TEST_F(PhysicsTab, HalfLifeCommitsOnReturnOrEnterAndTheDosesFollow) {
  LoadDemo();
  const QString before = w_->QADoseField()->text();
  ASSERT_EQ(before, CoreQADose());

  // Typed but not committed: nothing changes, the next refresh shows the stored value.
  Type(w_->PhysicsHalfLifeField(), "30");
  EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "30");
  EXPECT_EQ(Module1::gPhysics.halfLife, 59.4);
  w_->UpdateTab(1);
  EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "59.40");
  EXPECT_EQ(w_->QADoseField()->text(), before);

  Type(w_->PhysicsHalfLifeField(), "30", Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.halfLife, 30.0);
  EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "30.00");
  EXPECT_EQ(w_->QADoseField()->text(), CoreQADose());
  EXPECT_NE(w_->QADoseField()->text(), before);

  // Enter does the same; a minus sign and letters never reach the field, and each
  // is heard.
  Type(w_->PhysicsHalfLifeField(), "-4x5.5e", Qt::Key_Enter);
  EXPECT_EQ(Module1::gPhysics.halfLife, 45.5);
  EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "45.50");
  EXPECT_EQ(w_->QADoseField()->text(), CoreQADose());
  EXPECT_EQ(feedback_.beeps, 3);
  feedback_.beeps = 0;

  // An emptied field holds no number: refused with a beep, the value and its text stay.
  // A 0 typed is stored.
  const QString dose = w_->QADoseField()->text();
  w_->TG43DoseRateField()->setFocus();
  w_->TG43DoseRateField()->selectAll();
  QTest::keyClick(w_->TG43DoseRateField(), Qt::Key_Backspace);
  PressReturn(w_->TG43DoseRateField());
  EXPECT_EQ(feedback_.beeps, 1);
  EXPECT_EQ(Module1::gPhysics.doseRateConstant, 0.965);
  EXPECT_EQ(w_->TG43DoseRateField()->text(), "0.9650");
  EXPECT_EQ(w_->QADoseField()->text(), dose);
  Type(w_->TG43DoseRateField(), "0", Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.doseRateConstant, 0.0);
  EXPECT_EQ(w_->QADoseField()->text(), "0.0000");
}

// A half-life so short that every seed decays to nothing, then the right one: the seeds,
// their doses and the QA dose come back at once, on the Physics tab as on the Sources tab.
TEST_F(PhysicsTab, SeedsDecayedToNothingComeBackWithTheHalfLife) {
  LoadDemo();
  const QString before = w_->QADoseField()->text();
  Listbox* sources = w_->CalcPointList();
  w_->UpdateSourcesTab();  // built as the Sources tab shows it
  ASSERT_EQ(sources->rowCount(), 13);
  const QString seedDose = sources->item(12, 5)->text();
  Type(w_->PhysicsHalfLifeField(), "0.001", Qt::Key_Return);
  ASSERT_EQ(Module1::gPhysics.halfLife, 0.001);
  EXPECT_EQ(w_->QADoseField()->text(), "0.0000");
  EXPECT_EQ(sources->item(12, 5)->text(), "---");
  Type(w_->PhysicsHalfLifeField(), "59.4", Qt::Key_Return);
  EXPECT_EQ(w_->QADoseField()->text(), before);
  EXPECT_EQ(w_->QADoseField()->text(), CoreQADose());
  for (int row = 0; row < 13; ++row) {
    EXPECT_NE(sources->item(row, 5)->text(), "---") << row;
    EXPECT_NE(sources->item(row, 13)->text(), "---") << row;
  }
  EXPECT_EQ(sources->item(12, 5)->text(), seedDose);
  // The same through a rebuild of the Sources table.
  Type(w_->PhysicsHalfLifeField(), "0.001", Qt::Key_Return);
  w_->plaqueDirty = true;
  Module1::gPhysics.halfLife = 59.4;
  w_->TabPanel1()->setCurrentIndex(0);
  Module1::gCalcMode = 0;
  w_->UpdateTab(0);
  Settle();
  EXPECT_EQ(w_->QADoseField()->text(), before);
  EXPECT_EQ(sources->item(12, 5)->text(), seedDose);
  EXPECT_EQ(sources->item(12, 10)->text(), "6711");
}

// The Sources table rebuilt while every seed had decayed to nothing shows them as empty
// slots; once the half-life is put right, each row names its source again, with its
// calibration, as before.
TEST_F(PhysicsTab, ARowBuiltEmptyNamesItsSourceAgainWhenTheSeedComesBack) {
  LoadDemo();
  Listbox* sources = w_->CalcPointList();
  w_->UpdateSourcesTab();  // built as the Sources tab shows it
  ASSERT_EQ(sources->rowCount(), 13);
  auto sourceTexts = [sources] {
    QStringList texts;
    for (int row = 0; row < sources->rowCount(); ++row) {
      for (int column : {10, 11, 12}) texts << sources->item(row, column)->text();
    }
    return texts;
  };
  const QStringList before = sourceTexts();
  ASSERT_EQ(before.mid(36, 3).front(), "6711");

  Type(w_->PhysicsHalfLifeField(), "0.001", Qt::Key_Return);
  // A geometry click there and back rebuilds the table with the seeds decayed to nothing.
  const int geometry = Module1::gPhysics.useLineSrce ? 1 : 0;
  for (int index : {1 - geometry, geometry}) {
    QTest::mouseClick(w_->PointGeometry(index), Qt::LeftButton, {},
                      QPoint(6, w_->PointGeometry(index)->height() / 2));
    Settle();
  }
  ASSERT_EQ(sources->item(12, 10)->text(), "empty");

  Type(w_->PhysicsHalfLifeField(), "59.4", Qt::Key_Return);
  EXPECT_EQ(sourceTexts(), before);
}

// Typed text is never thrown away by a press elsewhere: leaving the field commits it as
// Return would, and the doses follow.
TEST_F(PhysicsTab, APressElsewhereCommitsTheTypedParameter) {
  struct Case {
    const char* road;
    std::function<void(BrachyWndw*)> press;
  };
  const Case cases[] = {
      {"plot",
       [](BrachyWndw* w) {
         QTest::mouseClick(w->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
       }},
      {"coefficient group",
       [](BrachyWndw* w) {
         QGroupBox* group = w->LinearCoeffGroup();
         QTest::mouseClick(group, Qt::LeftButton, {},
                           QPoint(group->width() - 5, group->height() - 5));
       }},
      {"another field",
       [](BrachyWndw* w) {
         QTest::mouseClick(w->PhysicsLengthField(), Qt::LeftButton, {}, QPoint(5, 5));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    LoadDemo();
    const QString before = w_->QADoseField()->text();
    Type(w_->PhysicsHalfLifeField(), "30");
    ASSERT_EQ(Module1::gPhysics.halfLife, 59.4);
    c.press(w_);
    Settle();
    EXPECT_EQ(Module1::gPhysics.halfLife, 30.0);
    EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "30.00");
    EXPECT_EQ(w_->QADoseField()->text(), CoreQADose());
    EXPECT_NE(w_->QADoseField()->text(), before);
  }

  // Leaving a field the user did not change writes nothing.
  LoadDemo();
  Module1::gPhysics.halfLife = 59.408;
  Reload();
  const std::string bytes = PhysicsBytes();
  w_->PhysicsHalfLifeField()->setFocus();
  Settle();
  QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(100, 100));
  Settle();
  EXPECT_EQ(PhysicsBytes(), bytes);
}

TEST_F(PhysicsTab, ReturnInUntouchedFieldsWritesNothingButRefreshes) {
  LoadDemo();
  Physics& p = Module1::gPhysics;
  p.halfLife = 59.408;
  p.doseRateConstant = 0.96512;
  p.activity2Sk = 1.27049;
  p.length = 3.0004;
  Reload();
  const std::string before = PhysicsBytes();
  for (QLineEdit* field :
       {w_->PhysicsHalfLifeField(), w_->TG43DoseRateField(), w_->TG43SkFactorField(),
        w_->PhysicsLengthField(), w_->PhysicsID(), w_->PhysicsName()}) {
    SCOPED_TRACE(field->objectName().toStdString());
    field->setText("stale");  // what a refresh must replace
    field->setModified(false);
    PressReturn(field);
    EXPECT_NE(field->text(), "stale");
    EXPECT_EQ(PhysicsBytes(), before);
  }
  EXPECT_EQ(w_->PhysicsHalfLifeField()->text(), "59.41");
}

TEST_F(PhysicsTab, IdentifierAndNameTakeAnyTextOnReturn) {
  Type(w_->PhysicsID(), "I-x9", Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "I-x9");
  Type(w_->PhysicsName(), "Pd-103 - test", Qt::Key_Enter);
  EXPECT_EQ(Module1::gPhysics.menuName, "Pd-103 - test");
  w_->PhysicsName()->setFocus();
  w_->PhysicsName()->selectAll();
  QTest::keyClick(w_->PhysicsName(), Qt::Key_Backspace);
  PressReturn(w_->PhysicsName());
  EXPECT_EQ(Module1::gPhysics.menuName, "");
}

// A pretty-printed physics file puts line breaks around its texts: the fields show them
// on one line from their start, and an untouched Return keeps what the file held.
TEST_F(PhysicsTab, IdentifierAndNameFromAPrettyPrintedFileShowOnOneLine) {
  LoadDemo();
  Module1::gPhysics.uniqueID = "\n      6711\n    ";
  Module1::gPhysics.menuName = "\n      I-125 model 6711\n      (consensus)\n    ";
  Reload();
  EXPECT_EQ(w_->PhysicsID()->text(), "6711");
  EXPECT_EQ(w_->PhysicsName()->text(), "I-125 model 6711 (consensus)");
  EXPECT_EQ(w_->PhysicsName()->cursorPosition(), 0);
  PressReturn(w_->PhysicsID());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "\n      6711\n    ");
}

TEST_F(PhysicsTab, LengthDecidesTheGeometryButtonsAndTheModelIsKept) {
  LoadDemo();
  Module1::gPhysics.useLineSrce = true;
  Reload();
  EXPECT_TRUE(w_->PointGeometry(1)->isChecked());
  EXPECT_TRUE(w_->PointGeometry(0)->isEnabled());

  Type(w_->PhysicsLengthField(), "0", Qt::Key_Return);
  EXPECT_EQ(Module1::gPhysics.length, 0.0);
  EXPECT_FALSE(w_->PointGeometry(0)->isEnabled());
  EXPECT_FALSE(w_->PointGeometry(1)->isEnabled());
  EXPECT_TRUE(w_->PointGeometry(0)->isChecked());
  EXPECT_TRUE(Module1::gPhysics.useLineSrce);
  EXPECT_EQ(w_->PhysicsG190Field()->text(), "1.0000");

  Type(w_->PhysicsLengthField(), "3", Qt::Key_Return);
  EXPECT_TRUE(w_->PointGeometry(1)->isChecked());
  EXPECT_TRUE(w_->PointGeometry(1)->isEnabled());
  EXPECT_EQ(w_->PhysicsLengthField()->text(), "3.000");
}

TEST_F(PhysicsTab, AGeometryClickChangesTheModelAndTheDoses) {
  LoadDemo();
  Module1::gPhysics.useLineSrce = false;
  Reload();
  const QString pointDose = w_->QADoseField()->text();
  const QString g190 = w_->PhysicsG190Field()->text();
  Click(w_->PointGeometry(1));
  EXPECT_TRUE(Module1::gPhysics.useLineSrce);
  EXPECT_EQ(w_->QADoseField()->text(), CoreQADose());
  EXPECT_NE(w_->QADoseField()->text(), pointDose);
  EXPECT_EQ(w_->PhysicsG190Field()->text(), g190);
  // A program write selects without a recalculation.
  w_->PointGeometry(0)->setChecked(true);
  Settle();
  EXPECT_TRUE(Module1::gPhysics.useLineSrce);
}

// --- Plot -----------------------------------------------------------------------------------

struct PlotColours {
  QColor background, axes, inner;
};

PlotColours Scheme(bool dark) {
  if (dark) return {QColor(0, 0, 0), QColor(255, 255, 255), QColor(64, 64, 64)};
  return {QColor(255, 255, 255), QColor(0, 0, 0), QColor(192, 192, 192)};
}

const QColor kCurve(255, 0, 0);
const QColor kDot(128, 0, 0);
const QColor kOuter(128, 128, 128);

// The width of the ink in `area`: from its leftmost to its rightmost pixel.
int InkWidth(const QImage& image, const QRect& area, const std::function<bool(QColor)>& ink) {
  int left = area.right() + 1;
  int right = area.left() - 1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!ink(image.pixelColor(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return right >= left ? right - left + 1 : 0;
}

TEST_F(PhysicsTab, PlotAxesLabelsFrameAndMarkedPointInBothSchemes) {
  LoadDemo();
  ASSERT_EQ(w_->Canvas2()->size(), QSize(300, 250));
  Module1::gPlotRow = 5;  // gr_line point (10 mm, 1.000)
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                                  : tesqa::testing::LightPalette());
    Settle();
    const PlotColours c = Scheme(dark);
    const QImage plot = Plot();
    ASSERT_EQ(plot.size(), QSize(300, 250));
    EXPECT_EQ(plot.pixelColor(0, 0), kOuter);
    EXPECT_EQ(plot.pixelColor(299, 249), kOuter);
    EXPECT_EQ(plot.pixelColor(1, 1), c.inner);
    EXPECT_EQ(plot.pixelColor(298, 248), c.inner);
    EXPECT_EQ(plot.pixelColor(5, 5), c.background);
    // The y axis from (40, 10) to (40, 230), the x axis to (280, 230).
    EXPECT_EQ(plot.pixelColor(40, 11), c.axes);
    EXPECT_EQ(plot.pixelColor(40, 120), c.axes);
    EXPECT_EQ(plot.pixelColor(200, 230), c.axes);
    EXPECT_EQ(plot.pixelColor(279, 230), c.axes);
    EXPECT_NE(plot.pixelColor(290, 230), c.axes);
    // Labels: under both ends of the x axis and left of both ends of the y axis.
    auto ink = [&](QColor px) { return px != c.background && px != kCurve; };
    EXPECT_GT(CountPixels(plot, QRect(25, 236, 30, 12), ink), 10) << "minX";
    EXPECT_GT(CountPixels(plot, QRect(265, 236, 30, 12), ink), 10) << "maxX";
    EXPECT_GT(CountPixels(plot, QRect(2, 222, 36, 14), ink), 10) << "minY";
    EXPECT_GT(CountPixels(plot, QRect(2, 2, 36, 12), ink), 10) << "maxY";
    // Each end carries its own value: "1.00" under the left end is narrower than "100.00"
    // under the right one, as the font sets them.
    QFont font("Helvetica");
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    const int minX = InkWidth(plot, QRect(2, 237, 158, 10), ink);
    const int maxX = InkWidth(plot, QRect(160, 237, 137, 10), ink);
    EXPECT_NEAR(minX, metrics.horizontalAdvance("1.00"), 3);
    EXPECT_NEAR(maxX, metrics.horizontalAdvance("100.00"), 3);
    // The red dot on point 5, placed independently of the painter.
    const double X = 40 + (10.0 - 1.0) * 240.0 / 99.0;
    const double Y = 230 - (1.0 - 0.0803) * 220.0 / (1.082 - 0.0803);
    EXPECT_EQ(plot.pixelColor(int(X), int(Y)), kDot);
    EXPECT_GT(CountPixels(plot, QRect(int(X) - 4, int(Y) - 4, 9, 9), Is(kDot)), 12);
    EXPECT_GT(CountPixels(plot, plot.rect(), Is(kCurve)), 200);
  }
}

TEST_F(PhysicsTab, PlotChoosesItsCurveAndDrawsNoDotWithCoefficients) {
  LoadDemo();
  // The point curve with a shape of its own, so the two are told apart.
  Module1::gPhysics.gr_point = Curve({{0, 0}, {10, 10}});
  Module1::gPlotColumn0 = 2;
  Module1::gPlotColumn1 = 3;
  Module1::gPlotRow = 1;
  Reload();
  QImage plot = Plot();
  EXPECT_EQ(plot.pixelColor(280, 10), kDot);     // point 1 at the top right corner
  EXPECT_EQ(plot.pixelColor(160, 120), kCurve);  // the diagonal

  // With coefficients the curve is the polynomial and carries no dot.
  Module1::gPhysics.gr_point.useCoeff = true;
  Module1::gPhysics.gr_point.a1 = 2.0;  // g = 2 u, u in cm
  Reload();
  plot = Plot();
  EXPECT_EQ(CountPixels(plot, plot.rect(), Is(kDot)), 0);
  EXPECT_EQ(plot.pixelColor(160, 120), kCurve);

  // F(r,theta) with a pair left over from a larger physics plots the first curve, which
  // rises where the second falls.
  Module1::gPhysics.anisotropy = {Curve({{0, 0}, {90, 10}}, 0.5), Curve({{0, 10}, {90, 0}}, 1.0)};
  Module1::gPhysics.numAnisoCurves = 2;
  Module1::gTG43ListMode = 1;
  Module1::gPlotColumn0 = 20;
  Module1::gPlotRow = 0;
  Reload();
  plot = Plot();
  EXPECT_EQ(plot.pixelColor(40, 230), kDot);  // point 0 of the first curve: its minimum
  EXPECT_NE(plot.pixelColor(40, 10), kDot);
  EXPECT_EQ(plot.pixelColor(220, 65), kCurve);  // three quarters along, rising
  EXPECT_NE(plot.pixelColor(220, 175), kCurve);
}

TEST_F(PhysicsTab, PlotWithoutACurveOrWithNonFiniteValues) {
  const PlotColours c = Scheme(false);
  // No anisotropy curves: axes and frame only.
  Module1::gTG43ListMode = 1;
  Reload();
  QImage plot = Plot();
  EXPECT_EQ(plot.pixelColor(40, 120), c.axes);
  EXPECT_EQ(CountPixels(plot, QRect(2, 236, 296, 12), Is(c.axes)), 0);
  EXPECT_EQ(CountPixels(plot, QRect(2, 2, 36, 220), Is(c.axes)), 0);

  // A curve holding infinite and NaN values: the finite points span the box.
  const double inf = std::numeric_limits<double>::infinity();
  Module1::gTG43ListMode = 0;
  Module1::gPhysics.gr_line =
      Curve({{0, 0}, {5, 5}, {10, 10}, {std::nan(""), 3}, {15, inf}, {20, 0}});
  Module1::gPlotRow = 3;
  Reload();
  plot = Plot();
  EXPECT_GT(CountPixels(plot, plot.rect(), Is(kCurve)), 50);
  EXPECT_EQ(CountPixels(plot, plot.rect(), Is(kDot)), 0);
  Module1::gPlotRow = 2;  // (10, 10): the top of the box, in its middle
  w_->UpdatePlotCanvas();
  plot = Plot();
  EXPECT_EQ(plot.pixelColor(160, 10), kDot);

  // A single point: no line, the dot on the y axis, at its value in the middle.
  Module1::gPhysics.gr_line = Curve({{4, 2}});
  Module1::gPlotRow = 0;
  Reload();
  plot = Plot();
  EXPECT_EQ(plot.pixelColor(40, 120), kDot);
  EXPECT_EQ(CountPixels(plot, plot.rect(), Is(kCurve)), 0);
}

TEST_F(PhysicsTab, ThePlotBoxFollowsTheWindowHeight) {
  Module1::gPhysics.gr_line = Curve({{0, 0}, {10, 10}});
  Reload();
  const QSize design = w_->centralWidget()->size();
  tesqa::testing::ResizeContent(*w_, design + QSize(0, 100), design, QSize(2048, 2048));
  const QImage plot = Plot();
  EXPECT_EQ(plot.size(), QSize(300, 350));
  EXPECT_EQ(plot.pixelColor(200, 330), QColor(0, 0, 0));  // the x axis at H - 20
  EXPECT_EQ(plot.pixelColor(40, 300), QColor(0, 0, 0));
  EXPECT_EQ(plot.pixelColor(280, 10), kCurve);  // the curve spans the taller box
  tesqa::testing::ResizeContent(*w_, design, design, QSize(2048, 2048));
  EXPECT_EQ(w_->Canvas2()->size(), QSize(300, 250));
}

TEST_F(PhysicsTab, APressOnThePlotTakesTheFocusFromAField) {
  LoadDemo();
  Type(w_->PhysicsHalfLifeField(), "12");
  ASSERT_TRUE(w_->PhysicsHalfLifeField()->hasFocus());
  QTest::mouseClick(w_->Canvas2(), Qt::LeftButton, {}, QPoint(150, 100));
  Settle();
  EXPECT_FALSE(w_->PhysicsHalfLifeField()->hasFocus());
  EXPECT_EQ(Module1::gPhysics.halfLife, 12.0);  // the typed text went in on the way out
}

TEST_F(PhysicsTab, ScreenshotsOfBothModesInBothSchemes) {
  LoadDemo();
  Module1::gPlotRow = 4;
  Module1::gSelectedPhysicsRow = 4;
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? tesqa::testing::DarkPalette(tesqa::testing::LightPalette())
                                  : tesqa::testing::LightPalette());
    for (int64_t mode : {0, 1}) {
      Module1::gTG43ListMode = mode;
      Module1::gPlotColumn0 = mode == 0 ? 2 : 4;
      Module1::gPlotColumn1 = Module1::gPlotColumn0 + 1;
      Reload();
      const QString name = QString("physics-tab-%1-%2.png")
                               .arg(mode == 0 ? "gr" : "frt")
                               .arg(dark ? "dark" : "light");
      tesqa::testing::SaveScreenshot(*w_, name);
      const QImage plot = Plot();
      EXPECT_EQ(plot.pixelColor(5, 5), Scheme(dark).background);
    }
  }
}

}  // namespace
