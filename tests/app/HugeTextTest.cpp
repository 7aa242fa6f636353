// Documents whose texts run to many megabytes, as the user meets them in the
// running window: each control shows its text from the beginning, cut with "…"
// where its room ends, and lays out no more than that; a field the user did not
// change commits nothing, so the stored text stays whole, and one the user edits
// keeps the rest it could not show while its "…" stays; and once another
// document takes their place the program gives their memory back.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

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

// `document` with `text` (the huge text unless told) as the value of its element `name`.
std::string WithHugeText(std::string document, const std::string& name,
                         const std::string& text = HugeText()) {
  const size_t at = document.find("<" + name + ">") + name.size() + 2;
  const size_t end = document.find("</" + name + ">");
  EXPECT_LT(at, end) << name;
  return document.replace(at, end - at, text);
}

// Keys as the user presses them, through the window to its focused control.
void Press(QWindow* window, std::initializer_list<Qt::Key> keys,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (const Qt::Key key : keys) QTest::keyClick(window, key, modifiers);
}
void Type(QWindow* window, const std::string& letters) {
  for (const char letter : letters) QTest::keyClick(window, letter);
}

// Where a long text `got` first differs from `expected`, and what each holds there.
std::string Difference(const std::string& got, const std::string& expected) {
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const auto there = [at](const std::string& text) {
    return ::testing::PrintToString(text.substr(std::min(at, text.size()), 24));
  };
  return "byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " is " + there(got) +
         ", not " + there(expected) + " of " + std::to_string(expected.size());
}

// A name as a pretty-printed file holds it: on a line of its own, indented, each
// word on a line of its own, longer than its field shows.
namespace pretty {
const std::string kIndent = "\n\t\t";
const std::string kLine = "Wilhelmina\n\t\t";  // shown as "Wilhelmina "
constexpr int kLines = 78;
// The start of what the field shows: the indentation is not shown.
constexpr size_t kFirst = 3;
std::string Lines(int n) {
  std::string lines;
  for (int i = 0; i < n; ++i) lines += kLine;
  return lines;
}
// Where the field cuts the text: the last word shown, with line breaks after
// it that the field cannot show, then the rest.
std::string Text(const std::string& cut) {
  return kIndent + Lines(kLines) + cut + "REST" + Lines(200) + "\n\t";
}
QString Shown(const QString& lastWord) {
  QString shown;
  for (int i = 0; i < kLines; ++i) shown += "Wilhelmina ";
  return shown + lastWord + kEllipsis;
}
}  // namespace pretty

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

// A name from a pretty-printed file, shown on one line without its line breaks
// and indentation and cut with "…", and edited by the user: the edit changes
// the characters the user changed, and every other character, the line breaks
// and indentation a shown blank stands for and those where the field cut the
// text included, stays as the file held it.
TEST_F(HugeTexts, APrettyPrintedHugeTextEditedKeepsAllTheUserDidNotChange) {
  using namespace pretty;
  // The field cuts after "Rosamund": a blank and a line break at the cut.
  const std::string text = Text("Rosamund \n");
  const size_t afterRosamund = kFirst + kLine.size() * kLines + 8;
  ASSERT_EQ(text.substr(afterRosamund, 6), " \nREST");
  ASSERT_EQ(afterRosamund + 2, kFirst + 1024) << "the field cuts after the line break";
  const struct {
    const char* what;
    std::function<void(QWindow*)> keys;
    std::string stored;
  } edits[] = {
      {"none", [](QWindow*) {}, text},
      {"X typed at the start",
       [](QWindow* w) {
         Press(w, {Qt::Key_Home});
         Type(w, "X");
       },
       std::string(text).insert(kFirst, "X")},
      {"s typed before the \"…\"",
       [](QWindow* w) {
         Press(w, {Qt::Key_End, Qt::Key_Left});
         Type(w, "s");
       },
       std::string(text).insert(afterRosamund, "s")},
      {"the blank after the first word typed over",
       [](QWindow* w) {
         Press(w, {Qt::Key_Home});
         for (int i = 0; i < 10; ++i) Press(w, {Qt::Key_Right});
         Press(w, {Qt::Key_Delete});
         Type(w, "-");
       },
       std::string(text).replace(kFirst + 10, 3, "-")},
      {"the \"…\" deleted",
       [](QWindow* w) {
         Press(w, {Qt::Key_End, Qt::Key_Backspace});
       },
       text.substr(0, kFirst + 1024)},
      {"all typed over",
       [](QWindow* w) {
         Press(w, {Qt::Key_Home});
         Press(w, {Qt::Key_End}, Qt::ShiftModifier);
         Type(w, "Short");
       },
       "Short"},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    DropDocument("pretty.xml", WithHugeText(DemoPhysicsXml(), "menuName", text));
    ASSERT_EQ(Module1::gPhysics.menuName, text);
    QLineEdit* field = w_->PhysicsName();
    ASSERT_TRUE(field->text() == Shown("Rosamund")) << field->text().right(12).toStdString();
    ASSERT_TRUE(FocusOn(field));
    edit.keys(w_->windowHandle());
    Press(w_->windowHandle(), {Qt::Key_Return});
    Settle();
    EXPECT_TRUE(Module1::gPhysics.menuName == edit.stored)
        << Difference(Module1::gPhysics.menuName, edit.stored);
  }
}

// A text cut where a character of two bytes spans the field's limit is cut
// before that character, never within it; an edit keeps it after the cut.
TEST_F(HugeTexts, ACutNeverSplitsACharacter) {
  const std::string e = "\xC3\xA9";  // é
  const struct {
    const char* what;
    std::string text;
    size_t first;  // where the field's limit is counted from
    QString shown;
  } texts[] = {
      {"a text on one line", std::string(1023, 'a') + e + std::string(2000, 'b'), 0,
       QString(1023, QChar('a')) + kEllipsis},
      {"a pretty-printed text", pretty::Text("Rosamunda" + e), pretty::kFirst,
       pretty::Shown("Rosamunda")},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.what);
    ASSERT_EQ(t.text.substr(t.first + 1023, 2), e) << "the limit falls within the character";
    DropDocument("cut.xml", WithHugeText(DemoPhysicsXml(), "menuName", t.text));
    QLineEdit* field = w_->PhysicsName();
    EXPECT_FALSE(field->text().contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(field->text() == t.shown) << "ends " << field->text().right(12).toStdString();
    ASSERT_TRUE(FocusOn(field));
    Press(w_->windowHandle(), {Qt::Key_Home});
    Type(w_->windowHandle(), "X");
    Press(w_->windowHandle(), {Qt::Key_Return});
    Settle();
    const std::string edited = std::string(t.text).insert(t.first, "X");
    EXPECT_TRUE(Module1::gPhysics.menuName == edited)
        << Difference(Module1::gPhysics.menuName, edited);
  }
}

// A character of two UTF-16 units pasted over another that shares one of its
// units is that character: the change is never taken from within a character.
TEST_F(HugeTexts, ACharacterPastedOverAnotherIsThatCharacter) {
  const std::string grinning = "\xF0\x9F\x98\x80";  // U+1F600
  const std::string name = "\n\t\tRosamund " + grinning + "\n\t\tWilhelmina\n\t";
  const struct {
    const char* what;
    std::string pasted;
  } pastes[] = {
      {"the same first unit", "\xF0\x9F\x98\x81"},   // U+1F601
      {"the same second unit", "\xF0\x9F\xA8\x80"},  // U+1FA00
  };
  for (const auto& paste : pastes) {
    SCOPED_TRACE(paste.what);
    DropDocument("paste.xml", WithHugeText(DemoPhysicsXml(), "menuName", name));
    QLineEdit* field = w_->PhysicsName();
    ASSERT_EQ(field->text().toStdString(), "Rosamund " + grinning + " Wilhelmina");
    ASSERT_TRUE(FocusOn(field));
    QApplication::clipboard()->setText(QString::fromStdString(paste.pasted));
    Press(w_->windowHandle(), {Qt::Key_Home});
    for (int i = 0; i < 9; ++i) Press(w_->windowHandle(), {Qt::Key_Right});
    Press(w_->windowHandle(), {Qt::Key_Right}, Qt::ShiftModifier);
    ASSERT_EQ(field->selectedText().toStdString(), grinning);
    Press(w_->windowHandle(), {Qt::Key_V}, Qt::ControlModifier);
    Press(w_->windowHandle(), {Qt::Key_Return});
    Settle();
    EXPECT_EQ(Module1::gPhysics.menuName,
              "\n\t\tRosamund " + paste.pasted + "\n\t\tWilhelmina\n\t");
  }
}

}  // namespace
}  // namespace tesqa::testing
