// The demo export edited as a physicist makes a case of their own, dropped on the
// running window: a decimal comma in a strength, the check point or the planning
// product's dose once read as another number, a strength in mCi as one in U, a
// NUL by reference cut the planning product's dose short, half a seed slot and
// an empty strength took a seed out of the sum, and the verdict stayed green. The
// box names the element, its text, its unit and the line, and the doses and the
// verdict on screen stay those of the case loaded.

#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "app/ShellFixture.h"
#include "mainwindow/Controls.h"
#include "mainwindow/QtFeedback.h"
#include "support/DemoCase.h"

namespace tesqa::testing {
namespace {

// Shows every message in the program's own box and keeps what the box shows: its
// text as the user reads it on screen. A timer closes each box once it is shown.
class ShownBoxes : public tesqa::gui::QtFeedback {
 public:
  ShownBoxes() : previous_(tesqa::SetFeedback(this)) {
    closer_.setInterval(10);
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
      shown.push_back(label != nullptr && label->textFormat() == Qt::PlainText
                          ? label->text().toStdString()
                          : "(no text shown as plain text)");
      box->accept();
    });
    closer_.start();
  }
  ~ShownBoxes() override { tesqa::SetFeedback(previous_); }
  ShownBoxes(const ShownBoxes&) = delete;
  ShownBoxes& operator=(const ShownBoxes&) = delete;

  void Beep() override {}
  void SystemLog(const std::string& /*entry*/) override {}

  std::vector<std::string> shown;

 private:
  tesqa::Feedback* previous_;
  QTimer closer_;
};

// What the Sources tab shows of the doses and the verdict.
struct OnScreen {
  QString qaDose;
  QString tesDose;
  QString ratio;
  QColor verdict;
  QString pointX;

  static OnScreen Of(BrachyWndw& w) {
    return {w.QADoseField()->text(), w.TesDoseField()->text(), w.QARatioField()->text(),
            w.QARatioRoundRect()->FillColor, w.CalcPointX()->text()};
  }
  bool operator==(const OnScreen&) const = default;
};

void PrintTo(const OnScreen& s, std::ostream* os) {
  *os << s.qaDose.toStdString() << " Gy, planned " << s.tesDose.toStdString() << " Gy, ratio "
      << s.ratio.toStdString() << " on " << s.verdict.name().toStdString() << ", x "
      << s.pointX.toStdString();
}

class FileNumberWindow : public ShellTest {
 protected:
  TempFolder folder_;
};

TEST_F(FileNumberWindow, AnExportEditedByHandIsRefusedAndTheCaseOnScreenStays) {
  ASSERT_NO_FATAL_FAILURE(LoadDemoCase());
  BrachyWndw& w = OpenWindow();
  const std::string demo = DemoExportXml();
  WriteBytes(folder_ / "Demo.vqa6", demo);
  ASSERT_TRUE(DropFiles(&w, {folder_ / "Demo.vqa6"}));
  ASSERT_TRUE(feedback.messages.empty()) << feedback.messages.front();
  const OnScreen loaded = OnScreen::Of(w);
  ASSERT_EQ(loaded.qaDose, "84.9018");
  ASSERT_EQ(loaded.tesDose, "86.0280");

  struct Edit {
    const char* file;
    std::string from;
    std::string to;
    std::string box;
  };
  auto hint = [](const std::string& unit, const std::string& symbol) {
    return " is not a number in " + unit +
           " (write one number, with \".\" for a decimal point, optionally followed by \"" +
           symbol + "\")";
  };
  const Edit edits[] = {
      {"Strength.vqa6", "<calibStrength>3.10</calibStrength>\n      <dkdStrength>2.9507",
       "<calibStrength>3,10</calibStrength>\n      <dkdStrength>2.9507",
       "\"Strength.vqa6\" is not opened: \"calibStrength\" of \"seed.13\": \"3,10\"" +
           hint("U", "U") + ", line 289"},
      {"Point.vqa6", "<qaCoord_X>7</qaCoord_X>", "<qaCoord_X>7,5</qaCoord_X>",
       "\"Point.vqa6\" is not opened: \"qaCoord_X\" of \"QACheckPoint\": \"7,5\"" +
           hint("mm", "mm") + ", line 14"},
      {"Dose.vqa6", "<tesDose_Gy>86.028</tesDose_Gy>", "<tesDose_Gy>86,028</tesDose_Gy>",
       "\"Dose.vqa6\" is not opened: \"tesDose_Gy\" of \"QACheckPoint\": \"86,028\"" +
           hint("Gy", "Gy") + ", line 18"},
      // Pasted with a zero-width space: the box shows it.
      {"Pasted.vqa6", "<tesDose_Gy>86.028</tesDose_Gy>",
       "<tesDose_Gy>86.028\xE2\x80\x8B</tesDose_Gy>",
       "\"Pasted.vqa6\" is not opened: \"tesDose_Gy\" of \"QACheckPoint\": \"86.028<U+200B>\"" +
           hint("Gy", "Gy") + ", line 18"},
      // A strength in another unit: read as U it gave 84.90 Gy, green.
      {"Millicurie.vqa6", "<calibStrength>3.10</calibStrength>\n      <dkdStrength>2.9507",
       "<calibStrength>3.10 mCi</calibStrength>\n      <dkdStrength>2.9507",
       "\"Millicurie.vqa6\" is not opened: \"calibStrength\" of \"seed.13\": \"3.10 mCi\"" +
           hint("U", "U") + ", line 289"},
      {"Nul.vqa6", "<tesDose_Gy>86.028</tesDose_Gy>", "<tesDose_Gy>8&#0;6.028</tesDose_Gy>",
       "\"Nul.vqa6\" is not opened: the document is damaged: it holds \"&#0;\", a reference to "
       "the character <U+0000>, which XML does not allow, line 18"},
      {"HalfSlot.vqa6", "<numSeedSlots>13</numSeedSlots>", "<numSeedSlots>12.5</numSeedSlots>",
       "\"HalfSlot.vqa6\" is not opened: \"numSeedSlots\" of \"header\": \"12.5\" is not a whole "
       "number (write one number without a fraction, and no unit), line 11"},
      {"NoStrength.vqa6", "<calibStrength>3.10</calibStrength>\n      <dkdStrength>2.9507",
       "<calibStrength></calibStrength>\n      <dkdStrength>2.9507",
       "\"NoStrength.vqa6\" is not opened: seed.13 names source \"6711\" but no calibration "
       "strength, line 272"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.file);
    std::string text = demo;
    const size_t at = text.rfind(e.from);
    ASSERT_NE(at, std::string::npos);
    WriteBytes(folder_ / e.file, text.replace(at, e.from.size(), e.to));
    ShownBoxes boxes;
    DropFiles(&w, {folder_ / e.file});
    Settle();
    // The read error first; the drop road may then say it opened nothing.
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.front(), e.box);
    EXPECT_EQ(OnScreen::Of(w), loaded);
  }
}

}  // namespace
}  // namespace tesqa::testing
