#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include "dose/QACheck.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/DarkMode.h"
#include "mainwindow/ModuleGui.h"
#include "mainwindow/QtFeedback.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "model/XmlHelpers.h"
#include "support/DemoCase.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"
#include "support/TextInk.h"
#include "view3d/RecordingDrawing.h"
#include "view3d/SeedScene.h"

namespace {

using tesqa::FormatPattern;

using tesqa::testing::Contrast;
using tesqa::testing::GlyphContrast;
using tesqa::testing::GlyphContrastDrawn;
using tesqa::testing::Settle;
using tesqa::testing::WaitUntil;

using tesqa::testing::Samples;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

using tesqa::testing::LightPalette;
using tesqa::testing::LightSchemeTest;

QPalette DarkPalette() {
  QPalette dark = tesqa::testing::DarkPalette(LightPalette());
  dark.setColor(QPalette::PlaceholderText, LightPalette().color(QPalette::PlaceholderText));
  return dark;
}

// A 3 mm seed along x centred at (cx, 0, 0), calibrated at the insertion date.
Seed SeedAt(int64_t slot, double cx, const std::string& id, double strengthU) {
  Seed s;
  s.Init();
  s.slot = slot;
  s.center = {cx, 0, 0};
  s.left = {cx - 1.5, 0, 0};
  s.right = {cx + 1.5, 0, 0};
  s.srceID = id;
  s.calibStrength = strengthU;
  s.dkdStrength = s.dkdStrength0 = strengthU;
  return s;
}

class SourcesTab : public LightSchemeTest {
 protected:
  void SetUp() override {
    LightSchemeTest::SetUp();
    Module1::InitGlobals();
    w_ = &BrachyWndw::Instance();
    if (!w_->isVisible()) w_->show();
    w_->TabPanel1()->setCurrentIndex(0);
    QApplication::setActiveWindow(w_);
    w_->activateWindow();
    Settle();
    w_->ClearFocus();
    w_->calcListDirty = w_->doseUnitsDirty = w_->isCOMSDirty = false;
    Refresh();
  }
  void TearDown() override {
    QApplication::setPalette(LightPalette());
    Module1::InitGlobals();
    w_->calcListDirty = false;
    Refresh();
  }

  // What loading a case leads to: the table rebuilt, every panel refreshed.
  void Refresh() {
    w_->inDateTimePicker_Open(w_->inDateTimePicker());
    w_->outDateTimePicker_Open(w_->outDateTimePicker());
    w_->plaqueDirty = true;
    w_->UpdateSourcesTab();
    w_->UpdateCalcPoint();
    w_->UpdateElapsedTime();
    w_->UpdateTesDoseField();
    w_->UpdateQADoseField();
    Settle();
  }

  void LoadDemo() {
    ASSERT_NO_FATAL_FAILURE(tesqa::testing::LoadDemoCase());
    Refresh();
  }

  // A small plan: three sources on the x axis and an empty slot between them.
  void LoadFixture() {
    Plaque& p = Module1::gPlaque;
    p.Init();
    p.duration = 100.0;
    p.model = "Fixture 12";
    p.slots = {SeedAt(1, -4, "6711", 12.7), SeedAt(2, 0, "EMPTY", 12.7), SeedAt(3, 4, "6711", 12.7),
               SeedAt(4, 8, "6711", 12.7)};
    p.numSlots = 4;
    for (Seed& s : p.slots) s.calibDate = p.inDate;
    Module1::gPhysics.halfLife = 59.4;
    Module1::gPhysics.doseRateConstant = 0.965;
    Module1::gCalcPoint = {0, 5, 0};
    Refresh();
  }

  Listbox* List() const { return w_->CalcPointList(); }
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = List()->item(row, column);
    return item ? item->text() : QString("<none>");
  }
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : List()->selectionModel()->selectedRows()) rows.push_back(i.row());
    return rows;
  }
  QString Formula() const { return w_->FormulaField()->toPlainText(); }

  void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    Settle();
  }
  void ClickRow(int row) {
    const QRect cell = List()->visualRect(List()->model()->index(row, 1));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
  }
  void Key(QWidget* target, Qt::Key key) {
    target->setFocus();
    Settle();
    QTest::keyClick(target, key);
    Settle();
  }
  void TypeAndCommit(QLineEdit* field, const QString& text, Qt::Key key = Qt::Key_Return) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->text(), text);
    QTest::keyClick(field, key);
    Settle();
  }

  // The table as painted, with the rectangle of one cell in it.
  QImage Painted() const {
    List()->viewport()->repaint();
    return List()->viewport()->grab().toImage();
  }
  QRect CellRect(int row, int column) const {
    return List()->visualRect(List()->model()->index(row, column));
  }

  tesqa::testing::RecordingFeedback feedback_;
  BrachyWndw* w_ = nullptr;
};

// Pixels of a cell that pass a test, counted.
int CountPixels(const QImage& image, const QRect& cell, const std::function<bool(QColor)>& test) {
  const QRect rect = cell.intersected(image.rect());
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (test(image.pixelColor(x, y))) ++n;
    }
  }
  return n;
}

bool Greenish(QColor c) {
  return c.green() - c.red() > 60 && c.green() - c.blue() > 60;
}

// --- Build and update -------------------------------------------------------------------------

TEST_F(SourcesTab, DemoCaseFillsEveryColumnFromTheSeeds) {
  LoadDemo();
  ASSERT_EQ(List()->rowCount(), 13);
  ASSERT_EQ(List()->columnCount(), 14);
  const Seed& s0 = Module1::gPlaque.slots[0];
  // Slot 1 against the doses worked by hand in DemoCaseTest.
  const QStringList row0 = {"1",
                            "10.177",
                            "6.359",
                            "0.000",
                            "7.108",
                            "5.144",
                            "10.177, 6.359, 1.500",
                            "10.177, 6.359, -1.500",
                            "90.00",
                            "1.000",
                            "6711",
                            QLocale().toString(QDate(2026, 1, 8), QLocale::ShortFormat),
                            "3.100",
                            "2.951"};
  for (int c = 0; c < 14; ++c) EXPECT_EQ(Cell(0, c), row0[c]) << "column " << c;
  EXPECT_NEAR(s0.srceDose, 5.1442144606537274, 1e-12);
  // Column 0 is the export's slot number; each dose is the seed's stored one.
  double sum = 0.0;
  for (int r = 0; r < 13; ++r) {
    const Seed& s = Module1::gPlaque.slots[size_t(r)];
    EXPECT_EQ(Cell(r, 0), Q(tesqa::FormatInteger(s.slot)));
    EXPECT_EQ(Cell(r, 5), Q(FormatPattern(s.srceDose, "####.000")));
    EXPECT_EQ(Cell(r, 4), Q(FormatPattern(s.r, "##.000")));
    sum += s.srceDose;
  }
  EXPECT_EQ(Cell(12, 4), "5.000");
  EXPECT_EQ(w_->PlaqueModel()->text(), "COMS 16mm");
  EXPECT_TRUE(w_->IsCOMSPlaqueCheckBox()->isChecked());
  EXPECT_FALSE(w_->PhysicsmCiBtn(0)->isChecked());
  EXPECT_TRUE(w_->PhysicsmCiBtn(1)->isChecked());
  EXPECT_EQ(Formula(), "No selection");
  EXPECT_TRUE(SelectedRows().empty());
  // The panel: the planning product's dose and point, the sum and a green verdict.
  EXPECT_EQ(w_->TesDoseField()->text(), "86.0280");
  EXPECT_EQ(w_->TesDoseAtLabel()->text(), "at (7.000,0.000,0.000)");
  EXPECT_EQ(w_->QADoseField()->text(), Q(FormatPattern(sum, "####.0000")));
  EXPECT_EQ(w_->QADoseField()->text(), "84.9018");
  EXPECT_EQ(w_->QARatioField()->text(), Q(FormatPattern(86.028 / sum, "####.0000")));
  EXPECT_EQ(w_->QARatioRoundRect()->FillColor, Module1::QColorOf(Module1::gPaleGreenC));
  EXPECT_EQ(w_->elapsedTimeField()->text(), "100.0000");
  EXPECT_EQ(w_->CalcPointX()->text(), "7.00");
}

TEST_F(SourcesTab, EmptySlotsKeepTheirRowWithPlaceholders) {
  LoadFixture();
  ASSERT_EQ(List()->rowCount(), 4);
  EXPECT_EQ(Cell(1, 10), "empty");
  for (int c : {5, 11, 12, 13}) EXPECT_EQ(Cell(1, c), "---") << c;
  // Its distance, angle and F(r,a) still follow the check point.
  EXPECT_EQ(Cell(1, 4), "5.000");
  EXPECT_EQ(Cell(1, 8), "90.00");
  EXPECT_EQ(Cell(0, 10), "6711");
  EXPECT_EQ(Cell(0, 12), "12.700");
  EXPECT_EQ(Cell(0, 13), "12.700");
  // Sources 1 and 3 lie symmetric to the point.
  EXPECT_EQ(Cell(0, 5), Cell(2, 5));
  EXPECT_EQ(Cell(0, 8), Cell(2, 8));
  EXPECT_EQ(Cell(0, 8), Q(FormatPattern(std::atan2(5.0, 4.0) * Module1::gR2D, "###.00")));
  EXPECT_EQ(w_->PlaqueModel()->text(), "Fixture 12");
  EXPECT_FALSE(w_->IsCOMSPlaqueCheckBox()->isChecked());

  // A build while the plan is unchanged and the flag is clear leaves the rows.
  Module1::gPlaque.slots.pop_back();
  Module1::gPlaque.numSlots = 3;
  w_->InitCalcPointList();
  EXPECT_EQ(List()->rowCount(), 4);
}

TEST_F(SourcesTab, AnEmptyPlanGivesAnEmptyTableAndAPinkVerdict) {
  EXPECT_EQ(List()->rowCount(), 0);
  EXPECT_EQ(w_->QADoseField()->text(), "0.0000");
  EXPECT_EQ(w_->QARatioField()->text(), "0.0000");
  EXPECT_EQ(w_->QARatioRoundRect()->FillColor, Module1::QColorOf(Module1::gPalePinkC));
  EXPECT_EQ(Formula(), "No selection");
}

// --- Verdict ------------------------------------------------------------------------------------

TEST_F(SourcesTab, VerdictColoursTextsAndBothSchemes) {
  struct Case {
    double tesDose, sum, tolerance;
    Module1::Color light, dark;
    const char* ratio;
  };
  const Case cases[] = {
      {7, 8, 12.5, Module1::gPaleYellowC, Module1::gDarkYellowC, "0.8750"},
      {9, 8, 12.5, Module1::gPaleYellowC, Module1::gDarkYellowC, "1.1250"},
      {11, 10, 10, Module1::gPalePinkC, Module1::gDarkPinkC, "1.1000"},
      {9, 10, 10, Module1::gPaleGreenC, Module1::gDarkGreenC, "0.9000"},
      {10, 10, 1, Module1::gPaleGreenC, Module1::gDarkGreenC, "1.0000"},
      {6, 10, 20, Module1::gPalePinkC, Module1::gDarkPinkC, "0.6000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Plaque& p = Module1::gPlaque;
    p.Init();
    p.slots = {SeedAt(1, 0, "6711", 1.0), SeedAt(2, 0, "empty", 1.0)};
    p.numSlots = 2;
    p.slots[0].srceDose = c.sum;
    p.slots[1].srceDose = 50.0;  // an empty slot's stored dose counts for nothing
    Module1::gCalcPointTesDose = c.tesDose;
    Module1::gPassTolerance = c.tolerance;
    Module1::gCalcPoint = {1, -2, 0.5};
    for (bool dark : {false, true}) {
      QApplication::setPalette(dark ? DarkPalette() : LightPalette());
      w_->UpdateQADoseField();
      Settle();
      const QColor expected = Module1::QColorOf(dark ? c.dark : c.light);
      EXPECT_EQ(w_->QADoseField()->text(), Q(FormatPattern(c.sum, "####.0000")));
      EXPECT_EQ(w_->QADoseAtLabel()->text(), "at (1.000,-2.000,0.500)");
      EXPECT_EQ(w_->QARatioField()->text(), c.ratio);
      EXPECT_EQ(w_->QARatioField()->palette().color(QPalette::Base), expected);
      EXPECT_EQ(w_->QARatioRoundRect()->FillColor, expected);
      // The rectangle as drawn, at a place none of its children covers.
      RoundRectangle* box = w_->QARatioRoundRect();
      const QImage image = box->grab().toImage();
      const QPoint inside(box->width() / 2, 5);
      const QPoint free = box->childAt(inside) ? QPoint(8, box->height() / 2) : inside;
      ASSERT_EQ(box->childAt(free), nullptr);
      EXPECT_EQ(image.pixelColor(free), expected);
    }
  }
}

TEST_F(SourcesTab, ToleranceIsCommittedOnReturnOrLeavingWithinOneToTwenty) {
  LoadDemo();  // deviation 1.33 %: green down to a tolerance of 1.33
  QLineEdit* field = w_->PassTolerance();
  struct Case {
    const char* text;
    double stored;
    bool message;
  };
  for (const Case& c : {Case{"20", 20, false}, Case{"1", 1, false}, Case{"12.5", 12.5, false},
                        Case{"20.5", 10, true}, Case{"0.5", 10, true}, Case{"", 15, false}}) {
    SCOPED_TRACE(c.text);
    Module1::gPassTolerance = 15.0;
    feedback_.messages.clear();
    TypeAndCommit(field, c.text);
    EXPECT_EQ(Module1::gPassTolerance, c.stored);
    EXPECT_EQ(field->text(), Q(FormatPattern(c.stored, "-##.000")));
    EXPECT_EQ(w_->QARatioRoundRect()->FillColor,
              Module1::QColorOf(c.stored == 1 ? Module1::gPalePinkC : Module1::gPaleGreenC));
    EXPECT_EQ(feedback_.messages,
              c.message ? std::vector<std::string>{"QA tolerance is expressed as a percentage "
                                                   "between 1 and 20%"}
                        : std::vector<std::string>{});
  }
  // Letters and the minus sign never reach the field, and each is heard.
  field->setFocus();
  field->setText("5");
  const int beeps = feedback_.beeps;
  QTest::keyClicks(field, "a-");
  EXPECT_EQ(field->text(), "5");
  EXPECT_EQ(feedback_.beeps, beeps + 2);
  // Typed without Return, nothing is used.
  Module1::gPassTolerance = 15.0;
  QTest::keyClicks(field, "2");
  EXPECT_EQ(Module1::gPassTolerance, 15.0);
  // A press elsewhere commits it, as Return would: it is never thrown away.
  field->selectAll();
  QTest::keyClicks(field, "1");
  QTest::mouseClick(w_->PhysicsmCiBtn(0), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Module1::gPassTolerance, 1.0);
  EXPECT_EQ(field->text(), "1.000");
  EXPECT_EQ(w_->QARatioRoundRect()->FillColor, Module1::QColorOf(Module1::gPalePinkC));
}

// Shows every message in a real modal box, as the running program does, and counts them.
// A timer closes each box once it holds the keyboard focus (or after half a minute:
// a loaded machine activates a box late).
class ModalBoxFeedback : public tesqa::gui::QtFeedback {
 public:
  ModalBoxFeedback() : previous_(tesqa::SetFeedback(this)) {
    closer_.setInterval(10);
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      const bool focused = box->isAncestorOf(QApplication::focusWidget());
      if (!focused && open_.elapsed() < 30000) return;
      boxesWithFocus += focused ? 1 : 0;
      box->reject();
    });
    closer_.start();
  }
  ~ModalBoxFeedback() override { tesqa::SetFeedback(previous_); }
  ModalBoxFeedback(const ModalBoxFeedback&) = delete;
  ModalBoxFeedback& operator=(const ModalBoxFeedback&) = delete;

  void Message(const std::string& text) override {
    messages.push_back(text);
    open_.start();
    QtFeedback::Message(text);
  }
  void Beep() override { ++beeps; }
  void SystemLog(const std::string& entry) override { logEntries.push_back(entry); }

  std::vector<std::string> messages;
  std::vector<std::string> logEntries;
  int boxesWithFocus = 0;
  int beeps = 0;

 private:
  tesqa::Feedback* previous_;
  QTimer closer_;
  QElapsedTimer open_;
};

// A tolerance refused on commit is reported once, however it is committed: the box takes
// the focus from the field, and the field's leaving must not commit it a second time.
TEST_F(SourcesTab, AToleranceOutsideOneToTwentyIsReportedOnceHoweverItIsCommitted) {
  LoadDemo();
  QLineEdit* field = w_->PassTolerance();
  struct Commit {
    const char* name;
    std::function<void()> commit;
  };
  const Commit commits[] = {
      {"Return", [&] { QTest::keyClick(field, Qt::Key_Return); }},
      {"Enter", [&] { QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier); }},
      {"Tab", [&] { QTest::keyClick(field, Qt::Key_Tab); }},
      {"a click elsewhere",
       [&] { QTest::mouseClick(w_->CalcPointY(), Qt::LeftButton, {}, QPoint(5, 5)); }},
  };
  for (const Commit& c : commits) {
    for (const char* text : {"25", "0", "abc"}) {
      SCOPED_TRACE(std::string(c.name) + " after " + text);
      Module1::gPassTolerance = 15.0;
      w_->UpdateTab(Module1::gCalcMode);
      QApplication::setActiveWindow(w_);
      w_->activateWindow();
      field->setFocus();
      ASSERT_TRUE(WaitUntil([&] { return field->hasFocus(); }));
      field->selectAll();
      if (std::string(text) == "abc") {  // letters never pass the key filter: pasted
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
      } else {
        QTest::keyClicks(field, text);
      }
      ASSERT_EQ(field->text(), text);
      ModalBoxFeedback boxes;
      c.commit();
      Settle();
      ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
      Settle();
      if (std::string(text) == "abc") {  // no number: refused with a beep, the value stays
        EXPECT_EQ(boxes.messages, std::vector<std::string>{});
        EXPECT_EQ(boxes.beeps, 1);
        EXPECT_EQ(Module1::gPassTolerance, 15.0);
        EXPECT_EQ(field->text(), "15.000");
        continue;
      }
      EXPECT_EQ(boxes.messages, std::vector<std::string>{
                                    "QA tolerance is expressed as a percentage between 1 and 20%"});
      EXPECT_EQ(boxes.boxesWithFocus, 1) << "the box took the focus";
      EXPECT_EQ(Module1::gPassTolerance, 10.0);
      EXPECT_EQ(field->text(), "10.000");
    }
  }
}

// --- Units and COMS
// -------------------------------------------------------------------------------

TEST_F(SourcesTab, StrengthUnitsSwitchTheStrengthColumnsOnly) {
  LoadFixture();
  const std::vector<double> doses = {Module1::gPlaque.slots[0].srceDose,
                                     Module1::gPlaque.slots[2].srceDose};
  const QString dose0 = Cell(0, 5);
  w_->calcListDirty = true;
  Click(w_->PhysicsmCiBtn(0));
  EXPECT_EQ(Module1::gPhysics.unitsMode, 1);
  EXPECT_FALSE(w_->calcListDirty);
  EXPECT_EQ(Cell(0, 12), "10.000");
  EXPECT_EQ(Cell(0, 13), "10.000");
  EXPECT_EQ(Cell(1, 12), "---");
  EXPECT_EQ(Cell(0, 5), dose0);
  EXPECT_EQ(Module1::gPlaque.slots[0].srceDose, doses[0]);

  Click(w_->PhysicsmCiBtn(1));
  EXPECT_EQ(Module1::gPhysics.unitsMode, 2);
  EXPECT_EQ(Cell(0, 12), "12.700");
  EXPECT_EQ(Cell(2, 13), "12.700");
  EXPECT_EQ(Module1::gPlaque.slots[2].srceDose, doses[1]);

  // What the program writes into the buttons changes no unit.
  Module1::gPhysics.unitsMode = 1;
  w_->UpdateSourcesTab();
  EXPECT_TRUE(w_->PhysicsmCiBtn(0)->isChecked());
  EXPECT_FALSE(w_->PhysicsmCiBtn(1)->isChecked());
  EXPECT_EQ(Module1::gPhysics.unitsMode, 1);
  EXPECT_EQ(Cell(0, 12), "10.000");
  // A factor that is not positive is repaired by the build, once a source is met.
  Module1::gPhysics.activity2Sk = 0.0;
  Refresh();
  EXPECT_EQ(Module1::gPhysics.activity2Sk, 1.27);
  EXPECT_EQ(Cell(0, 12), "10.000");
  // A unit that is neither is shown as U, on the buttons as in the columns.
  Module1::gPhysics.unitsMode = 7;
  w_->UpdateSourcesTab();
  EXPECT_FALSE(w_->PhysicsmCiBtn(0)->isChecked());
  EXPECT_TRUE(w_->PhysicsmCiBtn(1)->isChecked());
  EXPECT_EQ(Cell(0, 12), "12.700");
}

TEST_F(SourcesTab, ComsBoxTogglesTheAttenuationOfEveryDose) {
  LoadFixture();
  const double before = Module1::gPlaque.slots[0].srceDose;
  QCheckBox* box = w_->IsCOMSPlaqueCheckBox();
  Click(box);
  EXPECT_TRUE(Module1::gPlaque.isCOMS);
  EXPECT_NEAR(Module1::gPlaque.slots[0].srceDose, before * 0.9, before * 1e-14);
  EXPECT_EQ(Cell(0, 5), Q(FormatPattern(before * 0.9, "####.000")));
  EXPECT_EQ(Cell(1, 5), "---");
  Click(box);
  EXPECT_FALSE(Module1::gPlaque.isCOMS);
  EXPECT_NEAR(Module1::gPlaque.slots[0].srceDose, before, before * 1e-14);
  EXPECT_EQ(Cell(0, 5), Q(FormatPattern(before, "####.000")));

  // A new plan's setting is shown, never toggled.
  Module1::gPlaque.isCOMS = true;
  w_->UpdatePlaqueModel();
  Settle();
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(Module1::gPlaque.isCOMS);
}

// --- Check point
// ------------------------------------------------------------------------------------

TEST_F(SourcesTab, TypedCoordinatesAreCommittedByReturnOrEnter) {
  LoadDemo();
  TypeAndCommit(w_->CalcPointY(), "-3.456");
  EXPECT_EQ(Module1::gCalcPoint.y, -3.456);
  EXPECT_EQ(w_->CalcPointY()->text(), "-3.46");
  EXPECT_EQ(w_->QADoseAtLabel()->text(), "at (7.000,-3.456,0.000)");
  EXPECT_EQ(w_->TesDoseAtLabel()->text(), "at (7.000,0.000,0.000)");
  const Seed& s = Module1::gPlaque.slots[0];
  EXPECT_NEAR(s.r, std::sqrt(3.1766 * 3.1766 + 9.815 * 9.815), 1e-9);
  EXPECT_EQ(Cell(0, 4), Q(FormatPattern(s.r, "##.000")));
  EXPECT_EQ(Cell(0, 5), Q(FormatPattern(s.srceDose, "####.000")));
  const tesqa::QAResult qa = tesqa::EvaluateQA(Module1::gPlaque, 86.028, 10);
  EXPECT_EQ(w_->QADoseField()->text(), Q(FormatPattern(qa.sum, "####.0000")));
  EXPECT_EQ(w_->QARatioField()->text(), Q(FormatPattern(qa.ratio, "####.0000")));

  TypeAndCommit(w_->CalcPointZ(), "1.25", Qt::Key_Enter);
  EXPECT_EQ(Module1::gCalcPoint.z, 1.25);
  EXPECT_EQ(w_->CalcPointZ()->text(), "1.25");

  // Letters, and a minus that would not come first, are dropped with a beep.
  const int beeps = feedback_.beeps;
  w_->CalcPointX()->setFocus();
  w_->CalcPointX()->setText("");
  QTest::keyClicks(w_->CalcPointX(), "2a.5-");
  EXPECT_EQ(w_->CalcPointX()->text(), "2.5");
  EXPECT_EQ(feedback_.beeps, beeps + 2);
  QTest::keyClick(w_->CalcPointX(), Qt::Key_Return);
  EXPECT_EQ(Module1::gCalcPoint.x, 2.5);

  // Return in a field the user left untouched keeps the point its rounding hides.
  TypeAndCommit(w_->CalcPointY(), "-3.456");
  const QString dose = w_->QADoseField()->text();
  w_->CalcPointY()->setFocus();
  QTest::keyClick(w_->CalcPointY(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(Module1::gCalcPoint.y, -3.456);
  EXPECT_EQ(w_->CalcPointY()->text(), "-3.46");
  EXPECT_EQ(w_->QADoseField()->text(), dose);
  EXPECT_EQ(w_->QADoseAtLabel()->text(), "at (2.500,-3.456,1.250)");
}

TEST_F(SourcesTab, ArrowsStepTheCheckPointByATenthOfAMillimetre) {
  LoadDemo();
  Module1::gCalcPoint.x = 0.0;
  w_->UpdateCalcPoint();
  // Typed text beside the x field stays untouched; x's own is replaced.
  w_->CalcPointX()->setText("55");
  w_->CalcPointY()->setText("66");
  const auto buttons = w_->CalcPointXArrows()->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  QToolButton* up = buttons[0]->arrowType() == Qt::UpArrow ? buttons[0] : buttons[1];
  QToolButton* down = up == buttons[0] ? buttons[1] : buttons[0];
  double expected = 0.0;
  for (int i = 0; i < 10; ++i) {
    QTest::mouseClick(up, Qt::LeftButton);
    expected += 0.1;
  }
  Settle();
  EXPECT_EQ(Module1::gCalcPoint.x, expected);  // not snapped to the grid
  EXPECT_LT(Module1::gCalcPoint.x, 1.0);
  EXPECT_EQ(w_->CalcPointX()->text(), "1.00");
  EXPECT_EQ(w_->CalcPointY()->text(), "66");
  EXPECT_EQ(Module1::gCalcPoint.y, 0.0);
  EXPECT_EQ(w_->QADoseAtLabel()->text(), "at (1.000,0.000,0.000)");
  EXPECT_EQ(Cell(12, 4), Q(FormatPattern(Module1::gPlaque.slots[12].r, "##.000")));

  QTest::mouseClick(down, Qt::LeftButton);
  Settle();
  EXPECT_EQ(Module1::gCalcPoint.x, expected - 0.1);
  EXPECT_EQ(w_->CalcPointX()->text(), "0.90");

  // The z arrows with the keyboard: one step per key.
  Key(w_->CalcPointZArrows(), Qt::Key_Down);
  EXPECT_EQ(Module1::gCalcPoint.z, -0.1);
  EXPECT_EQ(w_->CalcPointZ()->text(), "-0.10");
}

// A coordinate typed and not yet committed is committed by a press elsewhere, so the
// field never shows one point while the doses are computed at another.
TEST_F(SourcesTab, APressElsewhereCommitsTheTypedCoordinate) {
  const auto upOf = [](UpDownArrows* arrows) {
    for (QToolButton* b : arrows->findChildren<QToolButton*>()) {
      if (b->arrowType() == Qt::UpArrow) return b;
    }
    return static_cast<QToolButton*>(nullptr);
  };
  struct Case {
    const char* road;
    std::function<void(BrachyWndw*)> press;
    double y;
  };
  const Case cases[] = {
      {"another coordinate's arrow",
       [&](BrachyWndw* w) { QTest::mouseClick(upOf(w->CalcPointYArrows()), Qt::LeftButton); }, 0.1},
      {"the group box",
       [](BrachyWndw* w) {
         QGroupBox* box = w->GroupBox3();
         QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() - 4));
       },
       0.0},
      {"the strength unit",
       [](BrachyWndw* w) { QTest::mouseClick(w->PhysicsmCiBtn(0), Qt::LeftButton); }, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    LoadDemo();
    w_->CalcPointX()->setFocus();
    Settle();
    w_->CalcPointX()->selectAll();
    QTest::keyClicks(w_->CalcPointX(), "8");
    ASSERT_EQ(Module1::gCalcPoint.x, 7.0);
    c.press(w_);
    Settle();
    EXPECT_FALSE(w_->CalcPointX()->hasFocus());
    EXPECT_EQ(Module1::gCalcPoint.x, 8.0);
    EXPECT_NEAR(Module1::gCalcPoint.y, c.y, 1e-12);
    EXPECT_EQ(w_->CalcPointX()->text(), "8.00");
    EXPECT_EQ(w_->QADoseAtLabel()->text(),
              QString("at (8.000,%1,0.000)").arg(c.y > 0 ? "0.100" : "0.000"));
    const tesqa::QAResult qa = tesqa::EvaluateQA(Module1::gPlaque, 86.028, 10);
    EXPECT_EQ(w_->QADoseField()->text(), Q(FormatPattern(qa.sum, "####.0000")));
  }

  // Leaving a field the user did not change writes nothing.
  LoadDemo();
  Module1::gCalcPoint.x = 7.004;
  w_->UpdateCalcPoint();
  w_->CalcPointX()->setFocus();
  Settle();
  QTest::mouseClick(upOf(w_->CalcPointZArrows()), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Module1::gCalcPoint.x, 7.004);
  EXPECT_NEAR(Module1::gCalcPoint.z, 0.1, 1e-12);
}

// --- Dates
// ------------------------------------------------------------------------------------------

TEST_F(SourcesTab, ADateChangeRecomputesWithTheElapsedTime) {
  LoadDemo();
  const double strength = Module1::gPlaque.slots[0].dkdStrength;
  const QString dose = Cell(0, 5);
  // The removal date: the elapsed time changes, the doses do not.
  QDateTime out = w_->outDateTimePicker()->dateTime();
  w_->outDateTimePicker()->setDateTime(out.addSecs(-200 * 3600));
  Settle();
  EXPECT_EQ(w_->elapsedTimeField()->text(), "-100.0000");
  EXPECT_EQ(Module1::gPlaque.elapsedTime, -100.0);
  EXPECT_EQ(Cell(0, 5), dose);

  // The insertion date 59.4 days later: every strength halves, and the dose.
  const QDateTime in = w_->inDateTimePicker()->dateTime();
  w_->inDateTimePicker()->setDateTime(in.addSecs(qint64(59.4 * 86400)));
  Settle();
  EXPECT_NEAR(Module1::gPlaque.slots[0].dkdStrength, strength / 2, strength * 0.005);
  EXPECT_EQ(Cell(0, 13), Q(FormatPattern(Module1::gPlaque.slots[0].dkdStrength, "####.000")));
  EXPECT_NE(Cell(0, 5), dose);
  EXPECT_EQ(w_->elapsedTimeField()->text(),
            Q(FormatPattern(tesqa::ElapsedHours(Module1::gPlaque), "-####.0000")));
  const tesqa::QAResult qa = tesqa::EvaluateQA(Module1::gPlaque, 86.028, 10);
  EXPECT_EQ(w_->QADoseField()->text(), Q(FormatPattern(qa.sum, "####.0000")));
  EXPECT_EQ(w_->QARatioRoundRect()->FillColor, Module1::QColorOf(Module1::gPalePinkC));
}

// --- Selection
// -------------------------------------------------------------------------------------

TEST_F(SourcesTab, MouseSelectionFollowsIntoTheFormula) {
  LoadDemo();
  int changes = 0;
  QObject::connect(List(), &QTableWidget::itemSelectionChanged, [&changes] { ++changes; });
  ClickRow(2);
  EXPECT_EQ(changes, 1) << "the refresh restores the selection without a second Change";
  EXPECT_EQ(Module1::gSelectedRow, 2);
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  const std::string dose = FormatPattern(Module1::gPlaque.slots[2].srceDose, "###.000");
  EXPECT_EQ(Module1::gFormulaString.rfind(dose + "[Gy] = (dkd_strength [", 0), 0u)
      << Module1::gFormulaString;
  EXPECT_EQ(Formula(), Q("S3: " + Module1::gFormulaString));
  ClickRow(5);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Formula().left(4), "S6: ");
  // The selection survives a rebuild of the table.
  Refresh();
  EXPECT_EQ(SelectedRows(), std::vector<int>{5});
  EXPECT_EQ(Formula(), Q("S6: " + Module1::gFormulaString));
}

// The formula line is one line at every font (here at the window's and at a
// 12-point desktop's; ctest runs it with the window built at 12 points too): a
// click into it and the keys, the wheel and a drag that scroll a text area never
// take the line out of view, and a text set later shows from its start. Home,
// End and the arrows move along the line, so its cut end can be read; the field
// stays read-only.
TEST_F(SourcesTab, TheFormulaLineStaysOneLineWhateverTheUserDoesInIt) {
  LoadDemo();
  QWindow* window = w_->windowHandle();
  QPlainTextEdit* field = w_->FormulaField();
  const auto clickRow = [&](int row) {
    const QRect cell = List()->visualRect(List()->model()->index(row, 1));
    QTest::mouseClick(window, Qt::LeftButton, {}, List()->viewport()->mapTo(w_, cell.center()));
    Settle();
  };
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(window, k);
    Settle();
  };
  // The line shows: its text's ink lies in the field, as high as the font's
  // letters, from the field's left edge.
  const auto expectShown = [&](const char* when) {
    SCOPED_TRACE(when);
    field->viewport()->repaint();
    const QImage shown = field->viewport()->grab().toImage();
    const tesqa::testing::Ink down = tesqa::testing::InkOf(shown, true);
    const tesqa::testing::Ink across = tesqa::testing::InkOf(shown, false);
    EXPECT_GE(down.Extent(), field->fontMetrics().ascent() / 2) << "the line is out of view";
    EXPECT_GT(across.Extent(), shown.width() / 2);
  };
  const auto endShows = [&] {
    return field->textCursor().atEnd() &&
           field->viewport()->rect().contains(field->cursorRect().center());
  };

  // The field's font as the window was built, then the one a 12-point desktop gives
  // it (its small font, two points less) where that is larger: the line of the
  // larger font is taller than the field.
  const QFont built = field->font();
  std::vector<QFont> fonts{built};
  QFont desktop12 = built;
  desktop12.setPointSizeF(12 - 2);
  if (desktop12.pointSizeF() > built.pointSizeF()) fonts.push_back(desktop12);
  struct Restore {
    QPlainTextEdit* field;
    QFont font;
    ~Restore() { field->setFont(font); }
  } restore{field, built};
  for (const QFont& font : fonts) {
    SCOPED_TRACE(font.pointSizeF());
    field->setFont(font);
    Settle();
    clickRow(2);
    ASSERT_EQ(Formula().left(4), "S3: ");
    expectShown("a seed chosen");
    QTest::mouseClick(window, Qt::LeftButton, {},
                      field->mapTo(w_, QPoint(30, field->height() / 2)));
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), field);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Up,
                      Qt::Key_PageUp, Qt::Key_PageDown}) {
      key(k);
      expectShown(QTest::toString(k));
    }
    // Its end can be read: End goes there; Home back to the start.
    key(Qt::Key_End);
    EXPECT_TRUE(endShows());
    expectShown("at the end");
    key(Qt::Key_Home);
    EXPECT_EQ(field->textCursor().position(), 0);
    EXPECT_FALSE(endShows());
    for (int i = 0; i < Formula().size() && !endShows(); ++i)
      QTest::keyClick(window, Qt::Key_Right);
    EXPECT_TRUE(endShows()) << "the arrows reach the end";
    key(Qt::Key_Left);
    EXPECT_FALSE(field->textCursor().atEnd());
    // Nothing typed changes it.
    const QString before = Formula();
    for (char c : {'1', '2'}) QTest::keyClick(window, c);
    key(Qt::Key_Backspace);
    EXPECT_EQ(Formula(), before);
    EXPECT_TRUE(field->isReadOnly());

    // The wheel and a drag below the field.
    QWheelEvent wheel(QPointF(30, 5), field->viewport()->mapToGlobal(QPointF(30, 5)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field->viewport(), &wheel);
    Settle();
    expectShown("the wheel turned");
    const QPoint in = field->mapTo(w_, QPoint(30, field->height() / 2));
    QTest::mousePress(window, Qt::LeftButton, {}, in);
    QTest::mouseMove(window, in + QPoint(40, 60));
    QTest::qWait(200);  // long enough for a text area's scrolling while dragging
    QTest::mouseRelease(window, Qt::LeftButton, {}, in + QPoint(40, 60));
    Settle();
    expectShown("dragged below the field");

    // Another seed chosen: its formula shows, from its start.
    key(Qt::Key_End);
    key(Qt::Key_Down);
    clickRow(5);
    ASSERT_EQ(Formula().left(4), "S6: ");
    expectShown("another seed chosen");
    EXPECT_EQ(field->horizontalScrollBar()->value(), 0);
  }
}

TEST_F(SourcesTab, ArrowKeysWrapAroundAndOtherKeysDoNothing) {
  LoadDemo();
  Listbox* list = List();
  Key(list, Qt::Key_Down);  // none selected: the first row
  EXPECT_EQ(Module1::gSelectedRow, 0);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  Key(list, Qt::Key_Up);  // first: the last
  EXPECT_EQ(Module1::gSelectedRow, 12);
  EXPECT_EQ(SelectedRows(), std::vector<int>{12});
  Key(list, Qt::Key_Down);  // last: the first
  EXPECT_EQ(Module1::gSelectedRow, 0);
  Key(list, Qt::Key_Down);
  EXPECT_EQ(Module1::gSelectedRow, 1);
  const std::string dose = FormatPattern(Module1::gPlaque.slots[1].srceDose, "###.000");
  EXPECT_EQ(Module1::gFormulaString.rfind(dose + "[Gy]", 0), 0u);
  EXPECT_EQ(Formula(), Q("S2: " + Module1::gFormulaString));
  for (Qt::Key k : {Qt::Key_A, Qt::Key_5, Qt::Key_Left, Qt::Key_End, Qt::Key_PageDown}) {
    Key(list, k);
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  }
  EXPECT_EQ(Module1::gSelectedRow, 1);

  // No selection, then the up arrow: the last row.
  Module1::gSelectedRow = -1;
  Refresh();
  EXPECT_TRUE(SelectedRows().empty());
  Key(list, Qt::Key_Up);
  EXPECT_EQ(Module1::gSelectedRow, 12);
}

TEST_F(SourcesTab, ArrowKeysInAnEmptyTableChangeNothing) {
  ASSERT_EQ(List()->rowCount(), 0);
  List()->setFocus();
  Settle();
  w_->calcListDirty = false;
  EXPECT_TRUE(w_->CalcPointList_KeyDown(List(), QString(QChar(31))));
  EXPECT_TRUE(w_->CalcPointList_KeyDown(List(), QString(QChar(30))));
  EXPECT_TRUE(w_->CalcPointList_KeyDown(List(), "x"));
  EXPECT_FALSE(w_->calcListDirty);
  EXPECT_EQ(Module1::gSelectedRow, -1);
}

TEST_F(SourcesTab, ProgramSelectionsNeverRunTheChangeLogic) {
  LoadDemo();
  // Cleared by a unit click: the restored selection runs no Change handler.
  w_->calcListDirty = false;
  Module1::gSelectedRow = 4;
  Refresh();
  EXPECT_EQ(SelectedRows(), std::vector<int>{4});
  EXPECT_EQ(Module1::gSelectedRow, 4);
  // A selection beyond the rows selects nothing and is kept as it is.
  Module1::gSelectedRow = 40;
  Refresh();
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Module1::gSelectedRow, 40);
  EXPECT_EQ(Formula(), "No selection");
}

TEST_F(SourcesTab, DropsOnTheTableTakeTheWindowsRoad) {
  ASSERT_TRUE(List()->onDropObject);
  List()->onDropObject(DragItem{}, 0);
  Settle();
  EXPECT_EQ(feedback_.messages,
            std::vector<std::string>{"The dropped object was not a file or folder"});
  feedback_.messages.clear();
  List()->onDropObject(DragItem{{Samples() / "I125-6711.vphys6", Samples() / "nothing.txt"}}, 0);
  List()->onDropObject(DragItem{{Samples() / "Demo-COMS16.vqa6"}}, 0);
  Settle();
  EXPECT_TRUE(feedback_.messages.empty());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(List()->rowCount(), 13);
  EXPECT_EQ(Cell(12, 0), "13");
}

// --- Painting
// ------------------------------------------------------------------------------------------

TEST_F(SourcesTab, PaintsTintsMatchesAndEmptySlotsInBothSchemes) {
  LoadDemo();
  // Slot 2 is made empty; slot 4's planned dose is within 1 %, slot 5's is 0.
  Plaque& p = Module1::gPlaque;
  p.slots[1].srceID = "empty";
  p.slots[3].dose0 = p.slots[3].srceDose * 1.005;
  p.slots[4].dose0 = 0.0;
  Module1::gSelectedRow = 6;
  Refresh();

  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QApplication::setPalette(dark ? DarkPalette() : LightPalette());
    Settle();
    const QImage image = Painted();
    auto background = [&](int row, int column) {
      return image.pixelColor(CellRect(row, column).topLeft() + QPoint(2, 2));
    };
    const QColor tint = Module1::QColorOf(dark ? Module1::gDarkYellowC : Module1::gPaleYellowC);
    const QColor even = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const QColor odd = Module1::QColorOf(dark ? Module1::gVeryDarkGrayC : Module1::gPaleGrayC);
    for (int c : {4, 5, 8, 9, 13}) EXPECT_EQ(background(0, c), tint) << c;
    EXPECT_EQ(background(0, 1), even);
    EXPECT_EQ(background(1, 1), odd);
    EXPECT_EQ(background(2, 10), even);
    const QColor highlight = List()->palette().color(QPalette::Active, QPalette::Highlight);
    for (int c : {1, 4, 13}) EXPECT_EQ(background(6, c), highlight) << c;

    // Text: green where the program agrees within 1 %, never against a 0.
    EXPECT_GT(CountPixels(image, CellRect(0, 4), Greenish), 0);   // r
    EXPECT_GT(CountPixels(image, CellRect(0, 13), Greenish), 0);  // strength
    EXPECT_EQ(CountPixels(image, CellRect(0, 5), Greenish), 0);   // dose 2 % off
    EXPECT_GT(CountPixels(image, CellRect(3, 5), Greenish), 0);
    EXPECT_EQ(CountPixels(image, CellRect(4, 5), Greenish), 0);
    // An empty slot's row is grey in every column, numbers included.
    for (int c : {0, 4, 10}) {
      const QRect cell = CellRect(1, c);
      if (dark) {
        EXPECT_EQ(CountPixels(image, cell, [](QColor k) { return k.lightness() > 140; }), 0);
        EXPECT_GT(CountPixels(image, cell, [](QColor k) { return k.lightness() > 60; }), 0);
      } else {
        EXPECT_EQ(CountPixels(image, cell, [](QColor k) { return k.lightness() < 180; }), 0);
        EXPECT_GT(CountPixels(image, cell, [](QColor k) { return k.lightness() < 235; }), 0);
      }
    }

    // Headings on their own background.
    QHeaderView* header = List()->horizontalHeader();
    header->viewport()->repaint();
    const QImage heading = header->viewport()->grab().toImage();
    const QColor headerColor =
        Module1::QColorOf(dark ? Module1::gDarkGrayC : Module1::gNormalHeaderC);
    EXPECT_EQ(heading.pixelColor(header->sectionViewportPosition(3) + 3, 2), headerColor);
  }
}

TEST_F(SourcesTab, TextPaintLeavesCellsOutsideThePlanAlone) {
  LoadFixture();
  QImage image(20, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  for (auto [row, column] : {std::pair{4, 1}, std::pair{0, 14}, std::pair{-1, 0}}) {
    Graphics g{&painter, QRect(0, 0, 20, 20), QColor(1, 2, 3), true};
    EXPECT_FALSE(w_->CalcPointList_CellTextPaint(List(), g, row, column, 0, 0));
    EXPECT_EQ(g.foreColor, QColor(1, 2, 3));
    EXPECT_FALSE(g.bold);
    EXPECT_TRUE(w_->CalcPointList_CellBackgroundPaint(List(), g, row, column));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255));
  }
  // A relative difference of exactly 1 % is not a match.
  Plaque& p = Module1::gPlaque;
  p.slots[0].r0 = 100.0;
  p.slots[0].r = 101.0;
  Graphics g{&painter, QRect(0, 0, 20, 20), QColor(), false};
  w_->CalcPointList_CellTextPaint(List(), g, 0, 4, 0, 0);
  EXPECT_EQ(g.foreColor, QColor(0, 0, 0));
  p.slots[0].r = 100.99;
  w_->CalcPointList_CellTextPaint(List(), g, 0, 4, 0, 0);
  EXPECT_EQ(g.foreColor, Module1::QColorOf(Module1::gGreenC));
}

// --- The selected row ---------------------------------------------------------------------

// A cell's text as painted: the cell's background, the pixel that stands out most from
// it (the core of a glyph's stroke), how many pixels carry ink, and the contrast its
// glyphs reach on the background.
struct CellInk {
  QColor background;
  QColor text;
  int pixels = 0;
  double glyphs = 1.0;
};
CellInk InkOf(const QImage& image, const QRect& cell) {
  CellInk ink;
  ink.background = image.pixelColor(cell.topLeft() + QPoint(2, 2));
  ink.text = ink.background;
  const QRect rect = cell.adjusted(1, 1, -1, -1).intersected(image.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const double contrast = Contrast(c, ink.background);
      if (contrast > Contrast(ink.text, ink.background)) ink.text = c;
      if (contrast >= 1.5) ++ink.pixels;
    }
  }
  ink.glyphs = GlyphContrast(image, rect, ink.background);
  return ink;
}

// A desktop whose highlight is so light that its own white selected text reads poorly.
QPalette PaleHighlightPalette() {
  QPalette palette = DarkPalette();
  palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
  palette.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
  return palette;
}

// The selected row's numbers read on the selection colour, measured on the glyphs
// painted: at 3:1 or better in every scheme, and at least as well as the platform's
// own selected text would in the same cells; a value that agrees with the planning
// product stays told apart from one that does not. The printed page is a rendering
// of the same window, so it shows the row as measured here.
TEST_F(SourcesTab, TheSelectedRowReadsOnTheHighlightAndStillTellsAMatchApart) {
  LoadDemo();
  ClickRow(3);
  ASSERT_EQ(SelectedRows(), std::vector<int>{3});
  Seed& seed = Module1::gPlaque.slots[3];
  struct Scheme {
    const char* name;
    QPalette palette;
  };
  for (const Scheme& scheme : {Scheme{"light", LightPalette()}, Scheme{"dark", DarkPalette()},
                               Scheme{"pale highlight", PaleHighlightPalette()}}) {
    SCOPED_TRACE(scheme.name);
    QApplication::setPalette(scheme.palette);
    Settle();
    const QColor highlight = List()->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor own = List()->palette().color(QPalette::Active, QPalette::HighlightedText);
    // Reads at 3:1, and as well as the platform's colour would in the same cell.
    const auto expectReads = [&](const CellInk& ink, int column, const char* what) {
      const QRect cell = CellRect(3, column);
      const double platforms = GlyphContrastDrawn(List()->font(), Cell(3, column), own, highlight,
                                                  cell.adjusted(1, 1, -1, -1).size());
      EXPECT_GE(ink.glyphs, 3.0) << what << ", column " << column;
      EXPECT_GE(ink.glyphs, 0.9 * platforms) << what << ", column " << column;
    };

    seed.dose0 = seed.srceDose * 1.005;  // the dose agrees within 1 %
    const QImage matching = Painted();
    seed.dose0 = seed.srceDose * 1.05;  // 5 % off
    const QImage plain = Painted();
    for (int c = 0; c < 14; ++c) {
      const CellInk ink = InkOf(matching, CellRect(3, c));
      EXPECT_EQ(ink.background, highlight) << "column " << c;
      expectReads(ink, c, "seed");
    }
    const CellInk match = InkOf(matching, CellRect(3, 5));
    const CellInk other = InkOf(plain, CellRect(3, 5));
    expectReads(other, 5, "no match");
    ASSERT_GT(other.pixels, 0);
    // Another colour, or a heavier stroke: the same number looks different.
    const int colourDistance = std::abs(match.text.red() - other.text.red()) +
                               std::abs(match.text.green() - other.text.green()) +
                               std::abs(match.text.blue() - other.text.blue());
    EXPECT_TRUE(colourDistance > 150 || match.pixels > other.pixels * 1.15)
        << "match " << match.text.name().toStdString() << " " << match.pixels << " px, other "
        << other.text.name().toStdString() << " " << other.pixels << " px";

    // An empty slot's row reads when selected, too.
    seed.srceID = "empty";
    Refresh();
    ASSERT_EQ(Cell(3, 10), "empty");
    const QImage empty = Painted();
    for (int c : {0, 4, 10}) expectReads(InkOf(empty, CellRect(3, c)), c, "empty slot");
    seed.srceID = "6711";
    Refresh();
  }
}

// --- One rule for an empty slot -----------------------------------------------------------

std::string ReadText(const std::filesystem::path& file) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.readAll().toStdString();
}

// The demo export with slot 2's identifier written as `id`.
std::string DemoWithSecondIdentifier(const std::string& id) {
  std::string xml = ReadText(Samples() / "Demo-COMS16.vqa6");
  const std::string element = "<srceID>6711</srceID>";
  const size_t second = xml.find(element, xml.find("<seed.2>"));
  if (second == std::string::npos) return {};
  return xml.replace(second, element.size(), "<srceID>" + id + "</srceID>");
}

// A slot whose identifier is "empty" or nothing, however a file wraps it, holds no
// source for the table, the formula line, the QA sum and the 3D views alike: loaded
// by a drop, its row clicked, as the user meets it.
TEST_F(SourcesTab, AnEmptyIdentifierAsAPrettyPrintedFileWritesItIsEmptyEverywhere) {
  ASSERT_TRUE(tesqa::testing::DropFiles(w_->centralWidget(), {Samples() / "I125-6711.vphys6"}));
  ASSERT_TRUE(tesqa::testing::DropFiles(w_->centralWidget(), {Samples() / "Demo-COMS16.vqa6"}));
  ASSERT_EQ(Module1::gPlaque.slots.size(), 13u);
  std::vector<double> doses;
  for (const Seed& s : Module1::gPlaque.slots) doses.push_back(s.srceDose);
  double all = 0.0;
  double withoutSecond = 0.0;
  for (size_t i = 0; i < doses.size(); ++i) {
    all += doses[i];
    if (i != 1) withoutSecond += doses[i];
  }
  ASSERT_EQ(FormatPattern(all, "####.0000"), "84.9018");

  struct Case {
    const char* name;
    std::string id;
    bool source;
  };
  const Case cases[] = {
      {"compact", "empty", false},
      {"pretty-printed", "\n    empty\n  ", false},
      {"capitals and tabs", "\tEMPTY \r\n", false},
      {"nothing", "", false},
      {"blank lines only", "\n      \n    ", false},
      {"a source, pretty-printed", "\n    6711\n  ", true},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = DemoWithSecondIdentifier(c.id);
    ASSERT_FALSE(xml.empty());
    const std::filesystem::path file = folder.filePath("Case.vqa6").toStdString();
    {
      QFile out(QString::fromStdString(file.string()));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(xml.data(), qint64(xml.size()));
    }
    feedback_.messages.clear();
    ASSERT_TRUE(tesqa::testing::DropFiles(w_->centralWidget(), {file}));
    EXPECT_TRUE(feedback_.messages.empty());
    ASSERT_EQ(List()->rowCount(), 13);
    ClickRow(1);
    ASSERT_EQ(Module1::gSelectedRow, 1);

    // What the 3D views draw for this state: the selected slot's line, and whether
    // a line runs from it to the check point.
    const X3Core::X3Quaternion identity;
    tesqa::view3d::RecordingDrawing gl;
    tesqa::view3d::DrawScene(
        gl, tesqa::view3d::SceneView{146, 146, &identity},
        tesqa::view3d::SceneModel{Module1::gPlaque, Module1::gCalcPoint, Module1::gSelectedRow});
    std::vector<std::vector<double>> colours;
    int lines = 0;
    for (const tesqa::view3d::DrawingCall& call : gl.calls) {
      if (call.name == "Color4d") colours.push_back(call.args);
      if (call.name == "Begin" && call.args == std::vector<double>{1}) ++lines;
    }
    ASSERT_GE(colours.size(), 4u);
    const std::vector<double> selectedSlot = colours[2];  // two colours per slot

    if (c.source) {
      EXPECT_EQ(Cell(1, 10), "6711");
      EXPECT_EQ(Cell(1, 5), Q(FormatPattern(doses[1], "####.000")));
      EXPECT_TRUE(Formula().startsWith(Q("S2: " + FormatPattern(doses[1], "###.000") + "[Gy] = (")))
          << Formula().toStdString();
      EXPECT_EQ(w_->QADoseField()->text(), "84.9018");
      EXPECT_EQ(selectedSlot, (std::vector<double>{1, 0, 0, 1}));
      EXPECT_EQ(lines, 13 * 2 + 3);  // each seed and its line to the point, the axes
    } else {
      EXPECT_EQ(Cell(1, 10), "empty");
      for (int col : {5, 11, 12, 13}) EXPECT_EQ(Cell(1, col), "---") << col;
      EXPECT_EQ(Formula(), "S2: Source placeholder is empty");
      EXPECT_EQ(w_->QADoseField()->text(), Q(FormatPattern(withoutSecond, "####.0000")));
      EXPECT_EQ(selectedSlot, (std::vector<double>{1, 0, 0, 0.5}));
      EXPECT_EQ(lines, 12 * 2 + 1 + 3);  // the empty slot has no line to the point
    }
  }
}

// --- Loading ------------------------------------------------------------------------------

// A dropped export builds the table once, whichever tab was shown: a build inserts
// the plan's rows, the update that follows rewrites cells only.
TEST_F(SourcesTab, ADroppedExportBuildsTheTableOnce) {
  int builds = 0;
  QObject counter;
  QObject::connect(List()->model(), &QAbstractItemModel::rowsInserted, &counter,
                   [&builds] { ++builds; });
  ASSERT_TRUE(tesqa::testing::DropFiles(w_->centralWidget(), {Samples() / "I125-6711.vphys6"}));
  ASSERT_EQ(w_->TabPanel1()->currentIndex(), 1);
  EXPECT_EQ(builds, 0) << "physics builds no Sources table";
  for (const char* shown : {"the Physics tab shown", "the Sources tab shown"}) {
    SCOPED_TRACE(shown);
    builds = 0;
    ASSERT_TRUE(tesqa::testing::DropFiles(w_->centralWidget(), {Samples() / "Demo-COMS16.vqa6"}));
    EXPECT_EQ(w_->TabPanel1()->currentIndex(), 0);
    EXPECT_EQ(List()->rowCount(), 13);
    EXPECT_EQ(builds, 1);
  }
  EXPECT_FALSE(w_->plaqueDirty);
}

// The leftmost glyph a field shows is a whole minus sign: a run of columns
// whose ink is one or two pixel rows high (a digit's is many), as wide as the
// font's minus, clear of the field's left edge.
bool ShowsLeadingMinus(QLineEdit* field) {
  field->repaint();
  const QImage image = field->grab().toImage();
  const QColor base = field->palette().color(QPalette::Base);
  auto inkRows = [&](int x) {
    int rows = 0;
    for (int y = 2; y < image.height() - 2; ++y) {
      rows += std::abs(image.pixelColor(x, y).lightness() - base.lightness()) > 100 ? 1 : 0;
    }
    return rows;
  };
  int x = 0;
  while (x < image.width() && inkRows(x) == 0) ++x;
  const int start = x;
  while (x < image.width() && inkRows(x) > 0 && inkRows(x) <= 2) ++x;
  const int minus = field->fontMetrics().boundingRect(QChar('-')).width();
  return start >= 2 && x - start >= minus - 1;
}

TEST_F(SourcesTab, ANegativeCoordinateWiderThanItsFieldKeepsItsSign) {
  Module1::gCalcPoint = {-123.456, -98.765, -7.5};
  Refresh();
  // Too wide for two decimals, the X field shows one: never a cut number.
  EXPECT_EQ(w_->CalcPointX()->text(), "-123.5");
  EXPECT_EQ(w_->CalcPointY()->text(), "-98.77");
  EXPECT_EQ(w_->CalcPointZ()->text(), "-7.50");
  ASSERT_GT(w_->CalcPointX()->fontMetrics().horizontalAdvance("-123.46"),
            w_->CalcPointX()->width() - 8)
      << "the case needs a value wider than the field";
  for (QLineEdit* field : {w_->CalcPointX(), w_->CalcPointY(), w_->CalcPointZ()}) {
    EXPECT_TRUE(ShowsLeadingMinus(field)) << field->objectName().toStdString();
  }
  // The same after the user's arrow step and typed value.
  w_->CalcPointXArrows_Down(w_->CalcPointXArrows());
  EXPECT_EQ(w_->CalcPointX()->text(), "-123.6");
  EXPECT_TRUE(ShowsLeadingMinus(w_->CalcPointX()));
  TypeAndCommit(w_->CalcPointX(), "-234.5");
  EXPECT_EQ(w_->CalcPointX()->text(), "-234.5");
  w_->ClearFocus();  // no text cursor in the way
  EXPECT_TRUE(ShowsLeadingMinus(w_->CalcPointX()));
}

// --- Table geometry --------------------------------------------------------------------------

// At the design size every cell of the demo case shows its whole text: the
// widest columns (the seed ends, the calibration date) are not cut.
TEST_F(SourcesTab, AtTheDesignSizeTheDemoCellsAreNotCut) {
  LoadDemo();
  ASSERT_EQ(w_->centralWidget()->size(), QSize(1024, 750));
  const QFontMetrics metrics(List()->font());
  for (int column : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
    for (int row = 0; row < List()->rowCount(); ++row) {
      // The text and the 3 pixels the cell keeps free on either side.
      EXPECT_LE(metrics.horizontalAdvance(Cell(row, column)) + 6, List()->columnWidth(column))
          << "row " << row << " column " << column << ": " << Cell(row, column).toStdString();
    }
  }
}

// The demo's 13 rows fit the table at the design size: rows as high as the
// list's font needs.
TEST_F(SourcesTab, TheDemosThirteenRowsFitAtTheDesignSize) {
  LoadDemo();
  ASSERT_EQ(List()->rowCount(), 13);
  const int line = QFontMetrics(List()->font()).height();
  for (int row = 0; row < 13; ++row) {
    EXPECT_GE(List()->rowHeight(row), line) << row;
    EXPECT_LE(List()->rowHeight(row), line + 10) << row;
  }
  const QRect last = List()->visualRect(List()->model()->index(12, 0));
  EXPECT_LE(last.bottom(), List()->viewport()->height() - 1);
  EXPECT_FALSE(List()->verticalScrollBar()->isVisible());
}

// The user's column widths stay (a wider column brings a scroll bar, whose
// room resizes the table's viewport); a new width of the table itself applies
// the shares again.
TEST_F(SourcesTab, TheUsersColumnWidthsStayUntilTheTableItselfIsResized) {
  LoadDemo();
  QHeaderView* header = List()->horizontalHeader();
  auto drag = [&](int column, int by) {
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + by, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + by, y));
    Settle();
  };
  const int left = List()->columnWidth(6);
  drag(6, 60);
  EXPECT_EQ(List()->columnWidth(6), left + 60);
  EXPECT_TRUE(List()->horizontalScrollBar()->isVisible());
  const int date = List()->columnWidth(11);
  drag(11, -20);
  EXPECT_EQ(List()->columnWidth(11), date - 20);
  Refresh();  // as after loading the next case
  EXPECT_EQ(List()->columnWidth(6), left + 60);
  EXPECT_EQ(List()->columnWidth(11), date - 20);

  // A wider window: the shares of the new width.
  tesqa::testing::ResizeContent(*w_, QSize(1224, 750), QSize(1024, 750), QSize(2048, 2048));
  const int viewport = List()->viewport()->width();
  EXPECT_EQ(List()->columnWidth(6), int(viewport * 0.14));
  EXPECT_EQ(List()->columnWidth(11), int(viewport * 0.08));
  tesqa::testing::ResizeContent(*w_, QSize(1024, 750), QSize(1024, 750), QSize(2048, 2048));
  EXPECT_EQ(List()->columnWidth(6), int(List()->viewport()->width() * 0.14));
}

// --- Screenshots
// -------------------------------------------------------------------------------------

TEST_F(SourcesTab, ScreenshotsOfTheDemoCaseInBothSchemes) {
  LoadDemo();
  Module1::gSelectedRow = 2;
  Refresh();
  for (bool dark : {false, true}) {
    QApplication::setPalette(dark ? DarkPalette() : LightPalette());
    w_->UpdateQADoseField();
    w_->raise();
    Settle();
    const QImage image = w_->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The demo passes: the verdict's fill of the scheme, beside the ratio.
    EXPECT_EQ(image.pixelColor(w_->QARatioRoundRect()->mapTo(w_, QPoint(20, 40))),
              dark ? QColor(0, 64, 0) : QColor(240, 255, 240));
    const QString path = QDir::current().absoluteFilePath(
        QString("sources-%1-%2.png").arg(dark ? "dark" : "light", QGuiApplication::platformName()));
    ASSERT_TRUE(image.save(path));
    std::cout << "screenshot: " << path.toStdString() << '\n';
  }
}

}  // namespace
