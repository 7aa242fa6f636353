#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QMediaDevices>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QUrl>

#include "app/BrachyAboutWndw.h"
#include "app/MenuBars.h"
#include "mainwindow/Controls.h"
#include "mainwindow/FittedCaption.h"
#include "mainwindow/QtFeedback.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"
#include "support/TextInk.h"

// Outside any namespace, as the resource macros require.
static void DropCompiledInResources() {
  Q_CLEANUP_RESOURCE(resources);
}
static void RestoreCompiledInResources() {
  Q_INIT_RESOURCE(resources);
}

namespace {

using tesqa::testing::Ink;
using tesqa::testing::InkOf;
using tesqa::testing::RecordingFeedback;

using tesqa::testing::Settle;

void CloseAboutWindow() {
  tesqa::testing::CloseLiveWindow<BrachyAboutWndw>();
}

// A fresh run as far as the About resources go: nothing loaded or tried yet.
void ForgetAboutResources() {
  AboutSoundModule::loaded = false;
  AboutSoundModule::permaSound.reset();
  TesQA_128Module::pic = QImage();
}

int AboutWindowCount() {
  return tesqa::testing::WindowCount<BrachyAboutWndw>();
}

void Click(QWidget* w, QPoint at = QPoint(64, 64)) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

class AboutWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseAboutWindow();
    ForgetAboutResources();
  }
  void TearDown() override {
    RestoreCompiledInResources();
    CloseAboutWindow();
    ForgetAboutResources();
  }
  RecordingFeedback feedback;
};

TEST_F(AboutWindow, EachCommandShowsTheOneWindow) {
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw* first = BrachyAboutWndw::Existing();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  ShowAboutWindow();
  Settle();
  EXPECT_EQ(BrachyAboutWndw::Existing(), first);
  EXPECT_EQ(AboutWindowCount(), 1);

  // Closed with its close button, the next command makes a new one.
  CloseAboutWindow();
  EXPECT_EQ(BrachyAboutWndw::Existing(), nullptr);
  EXPECT_EQ(AboutWindowCount(), 0);
  ShowAboutWindow();
  Settle();
  EXPECT_NE(BrachyAboutWndw::Existing(), nullptr);
  EXPECT_EQ(AboutWindowCount(), 1);
  EXPECT_TRUE(feedback.logEntries.empty());
  EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(AboutWindow, SizeTitleAndControls) {
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw& w = *BrachyAboutWndw::Existing();
  EXPECT_EQ(w.windowTitle(), "About TesQA");
  EXPECT_EQ(w.centralWidget()->size(), QSize(360, 360));
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "the About window is not resizable";
  // The application's menus, on a bar of the window's own.
  ASSERT_NE(w.menuBar(), nullptr);
  EXPECT_NE(w.menuBar()->findChild<QAction*>("FileNew"), nullptr);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(w.StaticText1()->geometry(), QRect(50, 197, 260, 101));
  EXPECT_EQ(w.URLBtn()->geometry(), QRect(80, 308, 200, 22));
  EXPECT_EQ(w.StaticText2()->geometry(), QRect(100, 165, 160, 24));
  EXPECT_EQ(w.Canvas1()->geometry(), QRect(116, 28, 128, 128));
  for (QWidget* c :
       std::initializer_list<QWidget*>{w.StaticText1(), w.URLBtn(), w.StaticText2(), w.Canvas1()}) {
    EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    // Symmetric about the window's vertical centre line.
    EXPECT_EQ(c->geometry().left() + c->geometry().right() + 1, 360)
        << c->objectName().toStdString();
  }

  EXPECT_EQ(w.StaticText2()->text(), "Tessaline QA");
  const QStringList credits = w.StaticText1()->text().split('\n');
  ASSERT_EQ(credits.size(), 5);
  EXPECT_TRUE(credits[3].endsWith("@example.org"));
  // Every line fits the label.
  const QFontMetrics metrics(tesqa::gui::DrawnFont(w.StaticText1()));
  for (const QString& line : credits) EXPECT_LE(metrics.horizontalAdvance(line), 260);
  EXPECT_LE(metrics.lineSpacing() * 5, 101);
  EXPECT_LE(QFontMetrics(w.URLBtn()->font()).horizontalAdvance(w.URLBtn()->text()), 200);

  EXPECT_EQ(w.URLBtn()->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(w.URLBtn()->toolTip().isEmpty());
}

// Each text of the About window shows whole at the user's font: one that its box
// cannot hold in that font is drawn just small enough to fit.
TEST_F(AboutWindow, EveryTextShowsWholeAtTheUsersFont) {
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw& w = *BrachyAboutWndw::Existing();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (QLabel* label : {w.StaticText1(), w.StaticText2()}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(label->font().pointSizeF(), QApplication::font().pointSizeF());
    const QFont drawn = tesqa::gui::DrawnFont(label);
    const QSizeF needed = QFontMetricsF(drawn, label).size(0, label->text());
    EXPECT_LE(needed.width(), label->width());
    EXPECT_LE(needed.height(), label->height());
    // On screen the text spans, across and down, what it spans where nothing
    // hinders it, and stays inside its box.
    QLabel plain(label->text());
    plain.setTextFormat(Qt::PlainText);
    plain.setAlignment(label->alignment());
    plain.setFont(drawn);
    plain.resize(label->size() + QSize(400, 400));
    const QImage shown = label->grab().toImage();
    const QImage whole = plain.grab().toImage();
    for (bool down : {false, true}) {
      const Ink onScreen = InkOf(shown, down);
      ASSERT_GT(InkOf(whole, down).Extent(), 0);
      EXPECT_NEAR(onScreen.Extent(), InkOf(whole, down).Extent(), 1.0) << "down: " << down;
      EXPECT_GT(onScreen.first, 0) << "down: " << down;
      EXPECT_LT(onScreen.last, (down ? shown.height() : shown.width()) - 1) << "down: " << down;
    }
  }
  // The web address in its button's own 10-point font, within the room the style
  // leaves it.
  QPushButton* url = w.URLBtn();
  QStyleOptionButton option;
  option.initFrom(url);
  option.text = url->text();
  const QRect room = url->style()->subElementRect(QStyle::SE_PushButtonContents, &option, url);
  EXPECT_LE(QFontMetrics(url->font()).horizontalAdvance(url->text()), room.width());
}

TEST_F(AboutWindow, TheWebButtonOpensOurAddressInTheBrowser) {
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw::Existing()->URLBtn()->click();
  ASSERT_EQ(feedback.urls.size(), 1u);
  const QUrl url(QString::fromStdString(feedback.urls[0]));
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_TRUE(url.host().endsWith(".example.org")) << feedback.urls[0];
  EXPECT_TRUE(BrachyAboutWndw::Existing()->URLBtn()->text().contains("example.org"));
  EXPECT_TRUE(feedback.messages.empty());
}

// Where no browser can be started, the user is told so in a box that names the
// address; the box comes once the click has been handled, never inside it, by the
// road of the commands the user chooses.
TEST_F(AboutWindow, WithoutABrowserTheUserIsToldTheAddress) {
  ShowAboutWindow();
  BrachyAboutWndw& w = *BrachyAboutWndw::Existing();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  feedback.browserAvailable = false;
  QPushButton* button = w.URLBtn();
  // Heard after the window's own handler of the click, as the click's last act.
  size_t boxesInTheClick = 0;
  bool waitsAsAChosenCommand = false;
  QObject::connect(button, &QPushButton::clicked, button, [&] {
    boxesInTheClick = feedback.messages.size();
    waitsAsAChosenCommand = tesqa::gui::ChosenCommands::Instance().Waiting();
  });
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                    button->mapTo(&w, button->rect().center()));
  ASSERT_EQ(feedback.urls.size(), 1u);
  EXPECT_EQ(boxesInTheClick, 0u) << "a box inside the click";
  // The box waits on the road of every command the user chose: a document
  // handed over meanwhile waits for it.
  EXPECT_TRUE(waitsAsAChosenCommand);
  ASSERT_TRUE(tesqa::testing::WaitUntil([&] { return !feedback.messages.empty(); }, 3000));
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(feedback.messages[0],
            "No web browser could be started to show " + std::string(kAboutURL) + ".");
  EXPECT_FALSE(tesqa::gui::ChosenCommands::Instance().Waiting());
}

TEST_F(AboutWindow, ThePictureIsTheCompiledInResource) {
  ShowAboutWindow();
  Settle();
  Canvas* canvas = BrachyAboutWndw::Existing()->Canvas1();
  const QImage picture = TesQA_128();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(128, 128));
  // What the canvas shows is the picture.
  const QImage shown = canvas->grab().toImage();
  EXPECT_EQ(shown.pixelColor(64, 64), picture.pixelColor(64, 64));
  EXPECT_EQ(shown.pixelColor(20, 100), picture.pixelColor(20, 100));
}

TEST_F(AboutWindow, ClicksOnThePictureStartAndStopTheOneSound) {
  ShowAboutWindow();
  Settle();
  Click(BrachyAboutWndw::Existing()->Canvas1());
  EXPECT_TRUE(feedback.sound->playing);
  EXPECT_EQ(feedback.soundsOpened, std::vector<std::string>{"AboutSound.mp3"});

  Click(BrachyAboutWndw::Existing()->Canvas1());
  EXPECT_FALSE(feedback.sound->playing);
  EXPECT_EQ(feedback.sound->stops, 1);

  Click(BrachyAboutWndw::Existing()->Canvas1());
  EXPECT_TRUE(feedback.sound->playing);
  feedback.sound->playing = false;  // ran to its end
  Click(BrachyAboutWndw::Existing()->Canvas1());
  EXPECT_TRUE(feedback.sound->playing);
  EXPECT_EQ(feedback.sound->plays, 3);

  // Closing the window leaves the sound playing; a new window stops that same sound.
  CloseAboutWindow();
  EXPECT_TRUE(feedback.sound->playing);
  ShowAboutWindow();
  Settle();
  Click(BrachyAboutWndw::Existing()->Canvas1());
  EXPECT_FALSE(feedback.sound->playing);
  EXPECT_EQ(feedback.sound->stops, 2);

  EXPECT_EQ(feedback.soundsOpened.size(), 1u) << "loading is tried once per run";
  EXPECT_TRUE(feedback.logEntries.empty());
  EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(AboutWindow, AMissingSoundLeavesOneLogEntryPerClick) {
  feedback.soundAvailable = false;
  ShowAboutWindow();
  Settle();
  for (int click = 1; click <= 3; ++click) {
    Click(BrachyAboutWndw::Existing()->Canvas1());
    ASSERT_EQ(feedback.logEntries.size(), size_t(click));
    EXPECT_EQ(feedback.logEntries.back().rfind("UnhandledException error: ", 0), 0u)
        << feedback.logEntries.back();
  }
  EXPECT_EQ(feedback.soundsOpened.size(), 1u) << "loading is tried once per run";
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(feedback.beeps, 0);
  EXPECT_EQ(feedback.sound->plays, 0);
  EXPECT_TRUE(BrachyAboutWndw::Existing()->isVisible());
}

TEST_F(AboutWindow, AMissingPictureLeavesTheRestInPlace) {
  DropCompiledInResources();
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw& w = *BrachyAboutWndw::Existing();
  EXPECT_TRUE(TesQA_128().isNull());
  EXPECT_TRUE(w.Canvas1()->property("Backdrop").value<QImage>().isNull());
  EXPECT_EQ(w.Canvas1()->geometry(), QRect(116, 28, 128, 128));
  EXPECT_TRUE(w.StaticText1()->isVisible());
  EXPECT_TRUE(w.URLBtn()->isVisible());
  EXPECT_EQ(w.StaticText2()->text(), "Tessaline QA");
  EXPECT_EQ(w.centralWidget()->size(), QSize(360, 360));
  // An empty area: one colour throughout.
  const QImage shown = w.Canvas1()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(64, 64), shown.pixelColor(2, 2));
  EXPECT_EQ(shown.pixelColor(100, 110), shown.pixelColor(2, 2));
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_TRUE(feedback.logEntries.empty());

  // Once the picture is there again, the next About window shows it.
  RestoreCompiledInResources();
  CloseAboutWindow();
  ShowAboutWindow();
  Settle();
  EXPECT_FALSE(
      BrachyAboutWndw::Existing()->Canvas1()->property("Backdrop").value<QImage>().isNull());
}

TEST(AboutResources, TheProgramsFeedbackOpensTheCompiledInSoundOnly) {
  InitAboutResources();
  tesqa::gui::QtFeedback feedback;
  std::unique_ptr<tesqa::Sound> sound = feedback.OpenSound("AboutSound.mp3");
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(feedback.OpenSound("NoSuchSound.mp3"), nullptr);
}

// The program's own feedback, with the log kept for the test: the sound is the
// real one, played by Qt Multimedia on whatever audio output the machine has.
class LoggedQtFeedback : public tesqa::gui::QtFeedback {
 public:
  LoggedQtFeedback() : previous_(tesqa::SetFeedback(this)) {}
  ~LoggedQtFeedback() override { tesqa::SetFeedback(previous_); }
  void Message(const std::string& text) override { messages.push_back(text); }
  void SystemLog(const std::string& entry) override { logEntries.push_back(entry); }
  std::vector<std::string> messages;
  std::vector<std::string> logEntries;

 private:
  tesqa::Feedback* previous_;
};

TEST(AboutResources, ClicksOnThePicturePlayTheRealSoundOrLogOnceWithoutAudioOutput) {
  CloseAboutWindow();
  ForgetAboutResources();
  LoggedQtFeedback feedback;
  const bool audio = !QMediaDevices::audioOutputs().isEmpty();
  ShowAboutWindow();
  Settle();
  for (int click = 0; click < 3; ++click) {
    Click(BrachyAboutWndw::Existing()->Canvas1());
    QTest::qWait(300);  // the media backend works on its own threads
  }
  // Still running: the window is there and answers.
  ASSERT_NE(BrachyAboutWndw::Existing(), nullptr);
  EXPECT_TRUE(BrachyAboutWndw::Existing()->isVisible());
  EXPECT_TRUE(feedback.messages.empty());
  if (audio) {
    EXPECT_TRUE(feedback.logEntries.empty());
  } else {
    ASSERT_EQ(feedback.logEntries.size(), 1u) << "logged once, not per click";
    EXPECT_NE(feedback.logEntries[0].find("audio"), std::string::npos) << feedback.logEntries[0];
    EXPECT_FALSE(AboutSound()->IsPlaying());
  }
  CloseAboutWindow();
  ForgetAboutResources();
}

TEST(AboutResources, ScreenshotOfTheAboutWindow) {
  RecordingFeedback feedback;
  ShowAboutWindow();
  Settle();
  BrachyAboutWndw& w = *BrachyAboutWndw::Existing();
  EXPECT_TRUE(tesqa::testing::SaveScreenshot(w, "about-window.png"));
  // The picture stands where the canvas is.
  const QImage shown = w.grab().toImage();
  const QPoint canvas = w.Canvas1()->mapTo(&w, QPoint(0, 0));
  const QImage picture = TesQA_128();
  for (QPoint at : {QPoint(64, 64), QPoint(20, 100), QPoint(100, 20)}) {
    EXPECT_EQ(shown.pixelColor(canvas + at), picture.pixelColor(at));
  }
  CloseAboutWindow();
}

}  // namespace
