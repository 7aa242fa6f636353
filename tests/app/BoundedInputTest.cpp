// Numbers beyond any plan, typed, pasted or read, and damaged binary files, as the
// user meets them in the running window: refused with a beep or a message, the
// case kept, and nothing on the window reads "nan" or "inf".

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "app/ShellFixture.h"
#include "dose/QACheck.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "support/DemoCase.h"

namespace tesqa::testing {
namespace {

const char* const kFarValues[] = {"1e308", "-1.7976931348623157e308", "1e200"};

std::string PhysicsBytes() {
  std::ostringstream out;
  Module1::gPhysics.WriteBinaryFile(out);
  return out.str();
}

std::string PlanBytes() {
  const Point3D& p = Module1::gCalcPoint;
  const Point3D& t = Module1::gTesCalcPoint;
  std::ostringstream out;
  out.precision(17);
  out << p.x << ',' << p.y << ',' << p.z << ';' << t.x << ',' << t.y << ',' << t.z << ';'
      << Module1::gCalcPointTesDose << ';' << Module1::gPlaque.slots.size();
  for (const Seed& s : Module1::gPlaque.slots) out << ';' << s.center.x << ',' << s.calibStrength;
  return out.str();
}

// Every text the window shows in a field, a label, the formula or a table.
std::vector<QString> ShownTexts(BrachyWndw& w) {
  std::vector<QString> texts;
  for (const QLineEdit* field : w.findChildren<QLineEdit*>()) texts.push_back(field->text());
  for (const QLabel* label : w.findChildren<QLabel*>()) texts.push_back(label->text());
  for (const QPlainTextEdit* text : w.findChildren<QPlainTextEdit*>()) {
    texts.push_back(text->toPlainText());
  }
  for (const QTableView* table : w.findChildren<QTableView*>()) {
    const QAbstractItemModel* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < model->columnCount(); ++c) {
        texts.push_back(model->data(model->index(r, c)).toString());
      }
    }
  }
  return texts;
}

void ExpectNoNonFinite(BrachyWndw& w, const std::string& what) {
  for (const QString& text : ShownTexts(w)) {
    const QString lower = text.toLower();
    // Words may hold the letters; a number never does.
    const bool number = !text.isEmpty() && (text[0].isDigit() || text[0] == '-');
    EXPECT_FALSE(number && (lower.contains("nan") || lower.contains("inf")))
        << what << ": \"" << text.toStdString() << "\"";
    EXPECT_FALSE(lower == "nan" || lower == "inf" || lower == "-inf")
        << what << ": \"" << text.toStdString() << "\"";
  }
}

class BoundedInput : public ShellTest {
 protected:
  // The demo case in the open window.
  BrachyWndw& OpenDemo() {
    LoadDemoCase();
    BrachyWndw& w = OpenWindow();
    w.plaqueDirty = true;
    w.grListDirty = true;
    w.UpdateTab(Module1::gCalcMode);
    Settle();
    return w;
  }

  // Pastes `text` over what the field holds and presses Return, as the user does.
  void PasteAndCommit(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(FocusOn(field));
    field->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(field->text(), text);
    QTest::keyClick(field, Qt::Key_Return);
    Settle();
  }

  // Pastes each far value into `field`: refused with one beep, the stored values
  // and the field's text as they were.
  void ExpectRefused(BrachyWndw& w, QLineEdit* field) {
    const std::string name = field->objectName().toStdString();
    for (const char* value : kFarValues) {
      const std::string physics = PhysicsBytes();
      const std::string plan = PlanBytes();
      const QString shown = field->text();
      const int beeps = feedback.beeps;
      PasteAndCommit(field, value);
      EXPECT_EQ(feedback.beeps, beeps + 1) << name << " " << value;
      EXPECT_EQ(PhysicsBytes(), physics) << name << " " << value;
      EXPECT_EQ(PlanBytes(), plan) << name << " " << value;
      EXPECT_EQ(field->text(), shown) << name << " " << value;
      EXPECT_TRUE(feedback.messages.empty()) << name << " " << value;
      ExpectNoNonFinite(w, name + " " + value);
    }
  }

  TempFolder folder_;
};

TEST_F(BoundedInput, FarNumbersInTheCheckPointAreRefusedWithABeep) {
  BrachyWndw& w = OpenDemo();
  for (QLineEdit* field : {w.CalcPointX(), w.CalcPointY(), w.CalcPointZ()}) {
    ExpectRefused(w, field);
  }
  // The bound itself is a place the point may be; one step beyond it is not.
  PasteAndCommit(w.CalcPointX(), "-10000");
  EXPECT_EQ(Module1::gCalcPoint.x, -10000.0);
  const int beeps = feedback.beeps;
  w.CalcPointXArrows_Down(w.CalcPointXArrows());
  EXPECT_EQ(Module1::gCalcPoint.x, -10000.0);
  EXPECT_EQ(feedback.beeps, beeps + 1);
  ExpectNoNonFinite(w, "at the bound");
}

TEST_F(BoundedInput, FarNumbersInThePhysicsFieldsAndTableAreRefusedWithABeep) {
  BrachyWndw& w = OpenDemo();
  ClickTab(w, 1);
  for (QLineEdit* field :
       {w.PhysicsHalfLifeField(), w.PhysicsLengthField(), w.TG43SkFactorField(),
        w.TG43DoseRateField(), w.a0LineField(), w.a1LineField(), w.a2LineField(), w.a3LineField(),
        w.a4LineField(), w.a5LineField(), w.a0PointField(), w.a1PointField(), w.a2PointField(),
        w.a3PointField(), w.a4PointField(), w.a5PointField()}) {
    ExpectRefused(w, field);
  }

  // A cell of the table, through its editor.
  OnDemandListbox* list = w.PhysicsList();
  for (const char* value : kFarValues) {
    const std::string physics = PhysicsBytes();
    const int beeps = feedback.beeps;
    const QRect cell = list->visualRect(list->model()->index(2, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor != nullptr && list->isAncestorOf(editor)) << value;
    editor->selectAll();
    QApplication::clipboard()->setText(value);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(feedback.beeps, beeps + 1) << value;
    EXPECT_EQ(PhysicsBytes(), physics) << value;
    ExpectNoNonFinite(w, std::string("cell ") + value);
  }
}

// What a field shows reads as the value it holds, never as the cut beginning of a
// longer number.
TEST_F(BoundedInput, AFieldShowsItsValueWhole) {
  BrachyWndw& w = OpenDemo();
  Module1::gCalcPoint = {-9999.996, 1234.567, -10000};
  Module1::gPhysics.halfLife = 9999999.99;
  Module1::gPhysics.length = -9876.54321;
  Module1::gPhysics.gr_line.a3 = -987654.321;
  ClickTab(w, 1);
  struct Shown {
    QLineEdit* field;
    double value;
  };
  const Shown cases[] = {
      {w.CalcPointX(), Module1::gCalcPoint.x},
      {w.CalcPointY(), Module1::gCalcPoint.y},
      {w.CalcPointZ(), Module1::gCalcPoint.z},
      {w.PhysicsHalfLifeField(), Module1::gPhysics.halfLife},
      {w.PhysicsLengthField(), Module1::gPhysics.length},
      {w.a3LineField(), Module1::gPhysics.gr_line.a3},
  };
  for (const Shown& c : cases) {
    const std::string name = c.field->objectName().toStdString();
    const QString text = c.field->text();
    // Whole: the text fits the field.
    EXPECT_LT(QFontMetrics(c.field->font()).horizontalAdvance(text), c.field->width() - 4)
        << name << " \"" << text.toStdString() << "\"";
    // And reads as the value, rounded to what the field has room for.
    const double read = tesqa::ReadTypedNumber(text.toStdString(), 1e300).value_or(NAN);
    EXPECT_NEAR(read, c.value, std::fabs(c.value) * 0.01) << name << " \"" << text.toStdString();
  }
}

// The doses and the ratio the window computes from far but accepted numbers fit
// their fields and read as what they are.
TEST_F(BoundedInput, FarDosesAndTheRatioAreShownWhole) {
  BrachyWndw& w = OpenDemo();
  // Every strength far up (doses of the order of 1e14 Gy, far wider than the
  // fields' "####.0000"), then far down (a ratio of the order of 1e10).
  for (const double strength : {1e6, 1e-9}) {
    Module1::gPhysics.doseRateConstant = strength > 1 ? 1e6 : 1.0;
    for (Seed& s : Module1::gPlaque.slots) {
      if (s.calibStrength > 0) s.calibStrength = strength;
    }
    w.plaqueDirty = true;
    w.UpdateTab(Module1::gCalcMode);
    Settle();
    const QAResult qa =
        EvaluateQA(Module1::gPlaque, Module1::gCalcPointTesDose, Module1::gPassTolerance);
    ASSERT_TRUE(strength < 1 ? qa.ratio > 1e8 : qa.sum > 1e12) << qa.sum << " " << qa.ratio;
    struct Shown {
      QLineEdit* field;
      double value;
    };
    const Shown cases[] = {
        {w.QADoseField(), qa.sum},
        {w.QARatioField(), qa.ratio},
        {w.TesDoseField(), Module1::gCalcPointTesDose},
    };
    for (const Shown& c : cases) {
      const std::string name =
          c.field->objectName().toStdString() + " at " + std::to_string(strength);
      const QString text = c.field->text();
      EXPECT_LT(QFontMetrics(c.field->font()).horizontalAdvance(text), c.field->width() - 4)
          << name << " \"" << text.toStdString() << "\"";
      // Reads as the value to the field's last digit.
      const double read = tesqa::ReadTypedNumber(text.toStdString(), 1e300).value_or(NAN);
      EXPECT_NEAR(read, c.value, std::max(std::fabs(c.value) * 0.01, 1e-4))
          << name << " \"" << text.toStdString();
    }
    ExpectNoNonFinite(w, "far doses");
  }
}

TEST_F(BoundedInput, ZeroFilledPreferencesAreADamagedFile) {
  WriteBytes(PreferencesFile(), std::string(539, '\0'));
  TheApp().Event_Open();
  Settle();
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(feedback.messages.size(), 1u);
  const std::string& message = feedback.messages[0];
  EXPECT_NE(message.find("the version number is 0, not 1: this is no physics record the program "
                         "wrote"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("moved aside to \"TesQAPrefs.damaged\""), std::string::npos) << message;
  const std::filesystem::path damaged =
      tesqa::gui::PreferencesFolder() / tesqa::kDamagedPreferencesFileName;
  EXPECT_EQ(ReadBytes(damaged), std::string(539, '\0'));
  // The defaults stay: no dose of a physics of zeros.
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  EXPECT_EQ(Module1::gPhysics.halfLife, 60.0);
  // Closing writes real preferences, which read back; the zeros stay aside.
  CloseMainWindow();
  Module1::InitGlobals();
  EXPECT_EQ(tesqa::ReadPreferences(tesqa::gui::PreferencesFolder()), PreferencesRead::Loaded);
  EXPECT_EQ(ReadBytes(damaged), std::string(539, '\0'));
  std::error_code ec;
  std::filesystem::remove(damaged, ec);
}

TEST_F(BoundedInput, DamagedOrFarFilesAreRefusedWithAMessageAndTheCaseStays) {
  BrachyWndw& w = OpenDemo();
  std::string export1 = DemoExportXml();
  export1.replace(export1.find("<qaCoord_X>7<"), 13, "<qaCoord_X>1e308<");
  std::string export2 = DemoExportXml();
  export2.replace(export2.find("<srceCenter_X>10.1766<"), 22, "<srceCenter_X>1e308<");
  struct File {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const File files[] = {
      {"zeros.tesqa", std::string(539, '\0'),
       "error: the version number is 0, not 1: this is no physics record the program wrote in "
       "\"zeros.tesqa\""},
      {"far-point.vqa6", export1,
       "\"far-point.vqa6\" is not opened: \"qaCoord_X\" of \"QACheckPoint\": \"1e308\" is out of "
       "range (more than 10000 either side of 0), line 14"},
      {"far-seed.vqa6", export2,
       "\"far-seed.vqa6\" is not opened: \"srceCenter_X\" of \"seed.1\": \"1e308\" is out of "
       "range (more than 10000 either side of 0), line 22"},
  };
  for (const File& f : files) {
    const std::filesystem::path file = folder_ / f.name;
    WriteBytes(file, f.bytes);
    const std::string physics = PhysicsBytes();
    const std::string plan = PlanBytes();
    feedback.messages.clear();
    EXPECT_TRUE(DropFiles(&w, {file})) << f.name;
    // The read error first; the drop road then says it opened nothing.
    ASSERT_FALSE(feedback.messages.empty()) << f.name;
    EXPECT_EQ(feedback.messages.front(), f.message) << f.name;
    EXPECT_EQ(PhysicsBytes(), physics) << f.name;
    EXPECT_EQ(PlanBytes(), plan) << f.name;
    ExpectNoNonFinite(w, f.name);
  }
}

// The planning product's bundle without its second anisotropy curve: refused with a
// message that names the curve and the file; the physics stays as it was.
TEST_F(BoundedInput, ABundleThatLacksAnAnisotropyCurveIsRefused) {
  BrachyWndw& w = OpenDemo();
  std::string xml = DemoPhysicsXml();
  const size_t from = xml.find("<curveRecord.1>");
  xml.erase(from, xml.find("</curveRecord.1>") + 16 - from);
  WriteBytes(folder_ / "Lacking.vphys6" / "Physics.xml", xml);
  const std::string physics = PhysicsBytes();
  feedback.messages.clear();
  EXPECT_TRUE(DropFiles(&w, {folder_ / "Lacking.vphys6"}));
  ASSERT_FALSE(feedback.messages.empty());
  EXPECT_EQ(feedback.messages.front(),
            "\"Lacking.vphys6/Physics.xml\" is not opened: \"numAnisoCurves\" is 6 but "
            "\"curveRecord.1\" is missing, line 54");
  EXPECT_EQ(PhysicsBytes(), physics);
  ExpectNoNonFinite(w, "lacking bundle");
}

// Preferences whose physics holds an anisotropy curve without points are a damaged
// file, as the zeros are.
TEST_F(BoundedInput, PreferencesWithAnEmptyAnisotropyCurveAreADamagedFile) {
  Physics empty;
  empty.Init();
  empty.uniqueID = "empty curve";
  empty.anisotropy.resize(2);
  empty.anisotropy[0].dataPts = {{0, 1}};
  empty.anisotropy[0].numPoints = 1;
  empty.numAnisoCurves = 2;
  std::ostringstream bytes;
  empty.WriteBinaryFile(bytes);
  WriteBytes(PreferencesFile(), bytes.str());
  TheApp().Event_Open();
  Settle();
  ASSERT_NE(BrachyWndw::Existing(), nullptr);
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_NE(feedback.messages[0].find("anisotropy curve 1 holds no points"), std::string::npos)
      << feedback.messages[0];
  EXPECT_NE(feedback.messages[0].find("moved aside"), std::string::npos) << feedback.messages[0];
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  std::error_code ec;
  std::filesystem::remove(tesqa::gui::PreferencesFolder() / tesqa::kDamagedPreferencesFileName, ec);
}

}  // namespace
}  // namespace tesqa::testing
