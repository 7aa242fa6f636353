/*
 * Tests the help window as it behaves in the running program. Each test reaches the window through
 * the main window's Help button or through `Instance()` and `Show()`, then runs pending events
 * with `Settle()` before checking anything. The checks cover that only one window is live at a
 * time, how the window and its field follow resizing, where the window opens relative to the main
 * window's screen, that Escape closes it and gives focus back, how the text lays out, that the
 * field is read-only, what the help text's paragraphs contain, and a screenshot. The `HelpWindow`
 * fixture closes any live help window before and after each test and records feedback, so a test
 * can check that nothing was logged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "app/BrachyAboutWndw.h"
#include "app/BrachyHelpWndw.h"
#include "app/SecondaryWindows.h"
#include "mainwindow/BrachyWndw.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingFeedback.h"

// Declaring these `PrintTo` overloads in Qt's namespace lets gtest find them by argument-dependent
// lookup, so a failed comparison of a `QRect` or `QSize` prints readable numbers.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
  *os << s.width() << " x " << s.height();
}
QT_END_NAMESPACE

namespace {

using tesqa::testing::Settle;

void CloseHelpWindow() {
  tesqa::testing::CloseLiveWindow<BrachyHelpWndw>();
}

int HelpWindowCount() {
  return tesqa::testing::WindowCount<BrachyHelpWndw>();
}

// Resizes the window so that its content area gets `content` (within the
// window's limits), and waits for the window system to follow.
void ResizeContent(BrachyHelpWndw& w, QSize content) {
  // 400 x 400 and 2048 x 2048 are the smallest and largest content sizes the window is expected to
  // allow; the size test checks both limits.
  tesqa::testing::ResizeContent(w, content, QSize(400, 400), QSize(2048, 2048));
}

class HelpWindow : public ::testing::Test {
 protected:
  // `Instance()` hands back a live window if one exists, so closing it here makes every test start
  // with no help window.
  void SetUp() override { CloseHelpWindow(); }
  void TearDown() override { CloseHelpWindow(); }
  tesqa::testing::RecordingFeedback feedback;
};

TEST_F(HelpWindow, CreatedHiddenAndShownByTheHelpButtonOnce) {
  // The window made here has not been shown yet, so it must still be hidden.
  BrachyHelpWndw& created = BrachyHelpWndw::Instance();
  EXPECT_FALSE(created.isVisible());

  QPushButton* help = BrachyWndw::Instance().HelpBtn();
  help->click();
  Settle();
  ASSERT_EQ(BrachyHelpWndw::Existing(), &created);
  EXPECT_TRUE(created.isVisible());
  // A second press must bring back the same window, not open another one, which is why the count
  // stays at 1.
  help->click();
  Settle();
  EXPECT_EQ(BrachyHelpWndw::Existing(), &created);
  EXPECT_EQ(HelpWindowCount(), 1);

  // Closed, the next press makes a new one.
  CloseHelpWindow();
  EXPECT_EQ(HelpWindowCount(), 0);
  help->click();
  Settle();
  ASSERT_NE(BrachyHelpWndw::Existing(), nullptr);
  EXPECT_TRUE(BrachyHelpWndw::Existing()->isVisible());
  EXPECT_EQ(HelpWindowCount(), 1);
  // An empty log means the presses and the close reported nothing to the user.
  EXPECT_TRUE(feedback.logEntries.empty());
}

TEST_F(HelpWindow, SizeTitleAndAReadOnlyFieldThatFollowsTheWindow) {
  BrachyHelpWndw& w = BrachyHelpWndw::Instance();
  w.Show();
  Settle();
  EXPECT_EQ(w.windowTitle(), "TesQA Help");
  // 640 x 584 is the design content size; the field sits 20 pixels in on every side, so its size
  // is 600 x 544.
  EXPECT_EQ(w.centralWidget()->size(), QSize(640, 584));
  ASSERT_NE(w.menuBar(), nullptr);
  EXPECT_NE(w.menuBar()->findChild<QAction*>("FileAbout"), nullptr);
  QPlainTextEdit* field = w.HelpField();
  EXPECT_EQ(field->geometry(), QRect(20, 20, 600, 544));
  EXPECT_TRUE(field->isReadOnly());
  EXPECT_EQ(field->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(field->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(field->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_TRUE(field->tabChangesFocus());

  struct Case {
    QSize content;
    QRect field;
  };
  // Each expected field size is the content size less 40 in each direction, at offset (20, 20);
  // for example 900 x 700 gives 860 x 660.
  const Case cases[] = {
      {{400, 400}, {20, 20, 360, 360}},  // the minimum
      {{900, 700}, {20, 20, 860, 660}},  // in between
      {{640, 584}, {20, 20, 600, 544}},  // back to the design size
  };
  for (const Case& c : cases) {
    ResizeContent(w, c.content);
    EXPECT_EQ(w.centralWidget()->size(), c.content);
    EXPECT_EQ(field->geometry(), c.field);
  }
  // The window's limits are the content area's.
  ResizeContent(w, QSize(300, 300));
  // A request for 300 x 300 is held at the 400 x 400 minimum.
  EXPECT_EQ(w.centralWidget()->size(), QSize(400, 400));
  EXPECT_EQ(w.centralWidget()->maximumSize(), QSize(2048, 2048));
  // The frame and menu bar add the same amount to both the window's minimum and maximum, so the
  // window's range matches the content's range of 1648 x 1648.
  EXPECT_EQ(w.maximumSize() - w.minimumSize(), QSize(2048 - 400, 2048 - 400));
}

// Opened from a main window at the edge of the screen, the whole window, frame
// and all, is on that screen, over the main window as far as the screen allows.
TEST_F(HelpWindow, HelpAndAboutOpenWhollyOnTheScreenOfTheMainWindow) {
  BrachyWndw& main = BrachyWndw::Instance();
  ASSERT_TRUE(tesqa::testing::ShowExposed(&main));
  // Every pairing of window and main-window position is checked, with the position named in any
  // failure.
  for (const tesqa::testing::SecondaryWindow& window : tesqa::testing::HelpAndAbout()) {
    for (QPoint place : tesqa::testing::PlacesNearTheBottomRight(main)) {
      SCOPED_TRACE("at " + std::to_string(place.x()));
      tesqa::testing::MoveFrameTo(main, place);
      tesqa::testing::ExpectOpensOnScreenOverMain(main, window);
    }
  }
  // After the loops neither window may still be live, so each opening checked above must also have
  // been closed.
  EXPECT_EQ(BrachyHelpWndw::Existing(), nullptr);
  EXPECT_EQ(BrachyAboutWndw::Existing(), nullptr);
  main.close();
  // Running the deferred deletions now removes any widgets closed with `deleteLater`, so they are
  // gone before the next test starts.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Escape closes the Help and the About window, as it closes a box; the main window
// is active again with the focus where it was, so the next key typed goes there.
TEST_F(HelpWindow, EscapeClosesHelpAndAboutAndTheFocusGoesBackWhereItWas) {
  BrachyWndw& main = BrachyWndw::Instance();
  ASSERT_TRUE(tesqa::testing::ShowExposed(&main));
  QLineEdit* field = main.CalcPointX();
  for (const tesqa::testing::SecondaryWindow& window : tesqa::testing::HelpAndAbout()) {
    SCOPED_TRACE(window.name);
    // Each call activates the main window again and sets the focus again, and reports whether the
    // focus landed on the field.
    ASSERT_TRUE(tesqa::testing::WaitUntil([&] {
      main.activateWindow();
      QApplication::setActiveWindow(&main);
      field->setFocus(Qt::OtherFocusReason);
      return QApplication::focusWidget() == field;
    }));
    // A `QPointer` turns null once its widget is deleted, which is how the test tells that Escape
    // really closed the window.
    const QPointer<QWidget> opened = window.open(main);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    ASSERT_TRUE(tesqa::testing::WaitUntil([&] { return QApplication::activeWindow() == opened; }))
        << "never active";
    QTest::keyClick(opened->windowHandle(), Qt::Key_Escape);
    // The closed window may only be scheduled for deletion; flushing those deletions makes
    // `opened` reflect it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    EXPECT_TRUE(opened.isNull()) << "Escape did not close it";
    EXPECT_TRUE(tesqa::testing::WaitUntil([&] { return QApplication::activeWindow() == &main; }))
        << "the main window is not active again";
    EXPECT_EQ(QApplication::focusWidget(), field);
    const QString before = field->text();
    // End puts the cursor after the existing text, so the typed 5 should make the text `before +
    // "5"`.
    QTest::keyClick(main.windowHandle(), Qt::Key_End);
    QTest::keyClick(main.windowHandle(), '5');
    Settle();
    EXPECT_EQ(field->text(), before + "5") << "the key went elsewhere";
    field->setText(before);  // typed, never committed
  }
  main.close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The help text shows whole at the user's font, in the field's own font two points
// smaller: wrapped within the field's width at the design size and the smallest,
// and all of it scrolled into view at the end.
TEST_F(HelpWindow, TheTextShowsWholeAtTheUsersFont) {
  BrachyHelpWndw& w = BrachyHelpWndw::Instance();
  w.Show();
  Settle();
  QPlainTextEdit* field = w.HelpField();
  // The field's font is expected to be exactly two points smaller than the application font.
  EXPECT_EQ(field->font().pointSizeF(), QApplication::font().pointSizeF() - 2);
  for (QSize content : {QSize(640, 584), QSize(400, 400)}) {
    SCOPED_TRACE(content.width());
    ResizeContent(w, content);
    QTextDocument* text = field->document();
    // The width available to a line is the viewport's width less the document margin on both
    // sides.
    const qreal room = field->viewport()->width() - 2 * text->documentMargin();
    int lines = 0;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
      (void)text->documentLayout()->blockBoundingRect(block);  // laid out now
      // `lines` counts every laid-out line across all blocks, and each line's natural width must
      // fit within `room`.
      for (int i = 0; i < block.layout()->lineCount(); ++i, ++lines) {
        EXPECT_LE(block.layout()->lineAt(i).naturalTextWidth(), room) << block.text().toStdString();
      }
    }
    // A count above 7 keeps the test from passing on an empty text or one that was never laid out.
    EXPECT_GT(lines, 7);
    // A horizontal range of 0 means no line reaches past the field's width.
    EXPECT_EQ(field->horizontalScrollBar()->maximum(), 0);
    field->moveCursor(QTextCursor::End);
    field->ensureCursorVisible();
    // Once scrolled to the end, the cursor's bottom edge must lie inside the viewport, so the last
    // line can be seen.
    EXPECT_LE(field->cursorRect().bottom(), field->viewport()->height());
    // The cursor goes back to the start so the next size is checked from the top of the text.
    field->moveCursor(QTextCursor::Start);
  }
}

TEST_F(HelpWindow, TypingChangesNothing) {
  BrachyHelpWndw& w = BrachyHelpWndw::Instance();
  w.Show();
  Settle();
  QPlainTextEdit* field = w.HelpField();
  const QString before = field->toPlainText();
  field->setFocus();
  for (int key :
       {int(Qt::Key_X), int(Qt::Key_Backspace), int(Qt::Key_Return), int(Qt::Key_Delete)}) {
    // Only X carries text ("x"), so it is the one key that would insert a character if the field
    // could be edited; the other keys would delete text or break the line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_X ? "x" : "");
    QApplication::sendEvent(field, &press);
  }
  EXPECT_EQ(field->toPlainText(), before);
  // The field must show `HelpText()` exactly, with nothing added or dropped.
  EXPECT_EQ(before.toStdString(), HelpText());
}

TEST(HelpTextTest, SevenParagraphsInTheirOrder) {
  // A blank line separates paragraphs, so splitting on "\n\n" must give exactly seven.
  const QStringList paragraphs = QString::fromStdString(HelpText()).split("\n\n");
  ASSERT_EQ(paragraphs.size(), 7);
  // What each paragraph must tell, in order.
  const std::vector<std::vector<const char*>> musts = {
      {"Getting started", ".vphys6", ".vqa6", "\"Patient_Name_QA.vqa6\"", "I-125", "XML",
       "Tessaline", "Tes6"},
      {"macOS", "bundle", "package", "\"Physics.xml\""},
      {"Windows", "folder"},
      {"AAPM TG-43", "line sources and point sources", "collimation", "scatter", "fluorescence",
       "silicone", "10 % attenuation", "\"Is a COMS plaque\"", "Sources tab"},
      {"rotate", "3D", "preferences file", "\"File / Save Physics\"", ".tesqa", "XML",
       "\"File / Open\""},
      {"Print button", "\"File / Print...\"", "scaled screen capture", "one page",
       "the print dialog prints it to a printer or to a PDF file"},
      {"Sources table", "pale yellow", "Green text", "1 %", ".vqa6"},
  };
  // Printing works the same on every system: the paragraph names none.
  for (const char* platform : {"macOS", "Mac", "Windows", "Linux"}) {
    // Index 5 is the sixth paragraph, the one about printing.
    EXPECT_FALSE(paragraphs[5].contains(QString::fromUtf8(platform))) << platform;
  }
  for (int i = 0; i < 7; ++i) {
    // A paragraph holds no single line break of its own; the field does all wrapping.
    EXPECT_FALSE(paragraphs[i].contains('\n')) << "paragraph " << i + 1;
    for (const char* must : musts[i]) {
      EXPECT_TRUE(paragraphs[i].contains(QString::fromUtf8(must)))
          << "paragraph " << i + 1 << " lacks " << must;
    }
  }
}

TEST(HelpScreenshot, OfTheHelpWindow) {
  tesqa::testing::RecordingFeedback feedback;
  BrachyHelpWndw& w = BrachyHelpWndw::Instance();
  w.Show();
  Settle();
  // The screenshot is saved as help-window.png.
  EXPECT_TRUE(tesqa::testing::SaveScreenshot(w, "help-window.png"));
  // Black text on white, whatever the scheme: the first line's ink is black.
  const QImage shown = w.grab().toImage();
  // The viewport's top-left corner is mapped into window coordinates so that it indexes the
  // grabbed image.
  const QRect field(w.HelpField()->viewport()->mapTo(&w, QPoint(0, 0)),
                    w.HelpField()->viewport()->size());
  // A pixel 2 in from the viewport's bottom-right corner shows the background, which must be
  // white.
  EXPECT_EQ(shown.pixelColor(field.right() - 2, field.bottom() - 2), QColor(Qt::white));
  int black = 0;
  // This scans a 200 x 20 patch at the top-left of the viewport and counts pixels with lightness
  // below 60 as ink; more than 20 such pixels means the first line is drawn dark.
  for (int x = field.left(); x < field.left() + 200; ++x) {
    for (int y = field.top(); y < field.top() + 20; ++y) {
      black += shown.pixelColor(x, y).lightness() < 60;
    }
  }
  EXPECT_GT(black, 20);
  // This test has no fixture, so it closes the window itself.
  CloseHelpWindow();
}

}  // namespace
