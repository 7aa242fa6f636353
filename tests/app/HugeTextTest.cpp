// Documents whose texts run to many megabytes, as the user meets them in the
// running window: each control shows its text from the beginning, cut with "…"
// where its room ends, and lays out no more than that; a field the user did not
// change commits nothing, so the stored text stays whole, and one the user edits
// keeps the rest it could not show while its "…" stays; and once another
// document takes their place the program gives their memory back.

#include <string>
#include <vector>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/ShellFixture.h"
#include "support/ResidentMemory.h"

namespace tesqa::testing {
namespace {

const QString kEllipsis = QString(QChar(0x2026));
// With the rest of the document just under the 64 MB a document may have.
constexpr size_t kHugeBytes = 63'000'000;
// What the program may hold once the document has been replaced.
constexpr double kHeldAfterwardsMB = 50.0;

// Words of a name, kHugeBytes of them.
const std::string& HugeText() {
  static const std::string text = [] {
    const std::string word = "Wilhelmina ";
    std::string words;
    words.reserve(kHugeBytes + word.size());
    while (words.size() < kHugeBytes) words += word;
    words.resize(kHugeBytes);
    return words;
  }();
  return text;
}

// `document` with the huge text as the value of its element `name`.
std::string WithHugeText(std::string document, const std::string& name) {
  const size_t at = document.find("<" + name + ">") + name.size() + 2;
  const size_t end = document.find("</" + name + ">");
  EXPECT_LT(at, end) << name;
  return document.replace(at, end - at, HugeText());
}

QString TextOf(const QWidget* control) {
  if (const auto* box = qobject_cast<const QGroupBox*>(control)) return box->title();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  return qobject_cast<const QLineEdit*>(control)->text();
}

class HugeTexts : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    w_ = &OpenWindow();
    Drop(SampleFile("I125-6711.vphys6"));
    Drop(SampleFile("Demo-COMS16.vqa6"));
    HugeText();  // the test's own text is made before any memory is measured
  }

  void Drop(const fs::path& file) {
    EXPECT_TRUE(DropFiles(w_, {file})) << file;
    EXPECT_EQ(feedback.messages, std::vector<std::string>{}) << file;
    feedback.messages.clear();
  }

  // Drops `bytes` as a document named `name`.
  void DropDocument(const std::string& name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    WriteBytes(file, bytes);
    Drop(file);
    fs::remove(file);
  }

  BrachyWndw* w_ = nullptr;
  TempFolder folder_;
};

// A control that shows the start of the huge text after `caption`, cut with "…"
// where its box ends.
void ExpectShownToItsRoom(const QWidget* control, const QString& caption) {
  const QString shown = TextOf(control);
  EXPECT_TRUE(shown.startsWith(caption + "Wilhelmina")) << shown.left(80).toStdString();
  EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.right(20).toStdString();
  EXPECT_LE(QFontMetrics(control->font()).horizontalAdvance(shown), control->width());
}

// The patient name and the plaque model show as far as their boxes show them,
// the check point's description is shown nowhere, and each is held whole. Once
// the demo export has replaced the plan, their memory is given back.
TEST_F(HugeTexts, APlansHugeTextShowsAsFarAsItsBoxAndIsGivenBack) {
  const struct {
    const char* what;
    const char* element;
    const std::string* stored;
    QWidget* shownIn;
    QString caption;
  } texts[] = {
      {"the patient name", "patientName", &Module1::gPlaque.patientName, w_->RxGroupBox(),
       "Prescription (Rx) for "},
      {"the plaque model", "plaqueModel", &Module1::gPlaque.model, w_->PlaqueModel(), ""},
      {"the check point's description", "qaDescription", &Module1::gCalcPointDescription, nullptr,
       ""},
  };
  const QString description = w_->CalcPointDescription()->text();
  for (const auto& text : texts) {
    SCOPED_TRACE(text.what);
    const std::string huge = WithHugeText(DemoExportXml(), text.element);
    const double before = ResidentMB();
    DropDocument("huge.vqa6", huge);
    EXPECT_TRUE(*text.stored == HugeText()) << "held whole";
    if (text.shownIn != nullptr) ExpectShownToItsRoom(text.shownIn, text.caption);
    EXPECT_EQ(w_->CalcPointDescription()->text(), description);

    Drop(SampleFile("Demo-COMS16.vqa6"));
    EXPECT_EQ(w_->RxGroupBox()->title(), "Prescription (Rx) for Demo Patient");
    EXPECT_EQ(w_->PlaqueModel()->text(), "COMS 16mm");
    if (!kMemoryKeptByTheSanitizer) {
      EXPECT_LT(ResidentMB() - before, kHeldAfterwardsMB);
    }
  }
}

// The physics identifier and menu name show in their fields from the start, cut
// with "…" beyond what the field can show; Return, or leaving the field, without
// a change commits nothing, so the stored text stays whole. Once the demo
// physics has replaced it, as a bundle or as the program's own XML or binary
// file, its memory is given back.
TEST_F(HugeTexts, APhysicsHugeTextShowsAsFarAsItsFieldAndIsGivenBack) {
  const struct {
    const char* what;
    const char* element;
    const std::string* stored;
    QLineEdit* field;
  } texts[] = {
      {"the menu name", "menuName", &Module1::gPhysics.menuName, w_->PhysicsName()},
      {"the identifier", "uniqueID", &Module1::gPhysics.uniqueID, w_->PhysicsID()},
  };
  const fs::path demos[] = {SampleFile("I125-6711.vphys6"), folder_ / "demo.xml",
                            folder_ / "demo.tesqa"};
  ASSERT_TRUE(tesqa::SavePhysicsFile(demos[1], tesqa::kSaveXml));
  ASSERT_TRUE(tesqa::SavePhysicsFile(demos[2], tesqa::kSaveBinary));
  for (const auto& text : texts) {
    for (const fs::path& demo : demos) {
      SCOPED_TRACE(std::string(text.what) + ", then " + demo.filename().string());
      const std::string huge = WithHugeText(DemoPhysicsXml(), text.element);
      const double before = ResidentMB();
      DropDocument("huge.xml", huge);
      ASSERT_EQ(w_->TabPanel1()->currentIndex(), 1);
      EXPECT_TRUE(*text.stored == HugeText()) << "held whole";

      QLineEdit* field = text.field;
      const QString shown = field->text();
      ASSERT_TRUE(shown.endsWith(kEllipsis)) << shown.right(20).toStdString();
      const QString start = shown.chopped(1);
      EXPECT_TRUE(QString::fromStdString(HugeText().substr(0, 4096)).startsWith(start));
      EXPECT_GT(QFontMetrics(field->font()).horizontalAdvance(start), 4 * field->width())
          << "cut within what the field shows";
      EXPECT_EQ(field->cursorPosition(), 0);
      ASSERT_TRUE(FocusOn(field));
      QTest::keyClick(field, Qt::Key_End);
      QTest::keyClick(field, Qt::Key_Return);
      Settle();
      EXPECT_TRUE(*text.stored == HugeText()) << "Return committed the cut text";
      ASSERT_TRUE(FocusOn(w_->PhysicsHalfLifeField()));
      EXPECT_TRUE(*text.stored == HugeText()) << "leaving the field committed the cut text";

      Drop(demo);
      EXPECT_EQ(w_->PhysicsID()->text(), "6711");
      EXPECT_EQ(w_->PhysicsName()->text(), "I-125 model 6711 (TG-43U1 consensus)");
      if (!kMemoryKeptByTheSanitizer) {
        EXPECT_LT(ResidentMB() - before, kHeldAfterwardsMB);
      }
    }
  }
}

// A name or identifier the user edits keeps what its field could not show while
// the "…" that stands for it stays at the end; without the "…" the field holds
// all the user wants.
TEST_F(HugeTexts, AnEditedHugeTextKeepsTheRestItsFieldCouldNotShow) {
  DropDocument("huge.xml", WithHugeText(DemoPhysicsXml(), "menuName"));
  QLineEdit* field = w_->PhysicsName();
  ASSERT_TRUE(FocusOn(field));
  QTest::keyClick(field, Qt::Key_Home);
  QTest::keyClicks(field, "X");
  QTest::keyClick(field, Qt::Key_Return);
  Settle();
  EXPECT_TRUE(Module1::gPhysics.menuName == "X" + HugeText()) << "the rest kept";

  // The "…" taken away: the rest with it.
  ASSERT_TRUE(field->text().endsWith(kEllipsis));
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Backspace);
  const std::string shown = field->text().toStdString();
  QTest::keyClick(field, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Module1::gPhysics.menuName, shown);
  EXPECT_EQ(shown.substr(0, 12), "XWilhelmina ");
  EXPECT_LT(shown.size(), 4096u);

  // A name the user types over the whole field is that name.
  field->selectAll();
  QTest::keyClicks(field, "Short");
  QTest::keyClick(field, Qt::Key_Return);
  Settle();
  EXPECT_EQ(Module1::gPhysics.menuName, "Short");
  EXPECT_EQ(field->text(), "Short");
}

}  // namespace
}  // namespace tesqa::testing
