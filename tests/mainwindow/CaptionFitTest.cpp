// Captions, labels, check boxes, radio buttons and group-box titles keep the boxes
// of the layout at the font sizes desktops use: a text that does not fit its box
// in the user's font is drawn just small enough to fit, and a text that fits keeps
// the font. The window is built at the application font size that
// TESQA_TEST_FONT_POINTS names (11 points without it); ctest runs it at 9, 11 and
// 12 points, and at 12 points on a screen scaled by 1.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "mainwindow/BrachyWndw.h"
#include "mainwindow/FittedCaption.h"
#include "model/Module1.h"
#include "support/MainWindowTestSupport.h"
#include "support/TextInk.h"
#include "support/SourceTree.h"

namespace {

using tesqa::gui::DrawnFont;
using tesqa::testing::Ink;
using tesqa::testing::InkOf;
using tesqa::testing::Settle;

double Points() {
  const QByteArray given = qgetenv("TESQA_TEST_FONT_POINTS");
  return given.isEmpty() ? 11.0 : given.toDouble();
}

bool IsCaption(const QWidget* c) {
  return qobject_cast<const QLabel*>(c) || qobject_cast<const QCheckBox*>(c) ||
         qobject_cast<const QRadioButton*>(c) || qobject_cast<const QGroupBox*>(c);
}

QString TextOf(const QWidget* c) {
  if (auto* l = qobject_cast<const QLabel*>(c)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(c)) return g->title();
  return {};
}

bool Wraps(const QWidget* c) {
  auto* l = qobject_cast<const QLabel*>(c);
  return l && l->wordWrap();
}

// The room the control's box leaves its text, from the style's measures: a label's
// whole box; a check box's or radio button's box less its indicator and the gap
// after it; a group box's width.
QSize Room(const QWidget* c) {
  const QStyle* style = c->style();
  if (qobject_cast<const QCheckBox*>(c)) {
    return {c->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c) -
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c),
            c->height()};
  }
  if (qobject_cast<const QRadioButton*>(c)) {
    return {c->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, c) -
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, c),
            c->height()};
  }
  if (qobject_cast<const QGroupBox*>(c)) return c->size();
  return c->contentsRect().size();
}

// Whether the control's text, in `font`, fits its room: one line no wider, or
// wrapped lines no wider and together no higher.
bool Fits(const QWidget* c, const QFont& font) {
  const QFontMetricsF metrics(font, c);
  const QSize room = Room(c);
  if (Wraps(c)) {
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, room.width(), 1e6), Qt::TextWordWrap, TextOf(c));
    return needed.width() <= room.width() && needed.height() <= room.height();
  }
  return metrics.horizontalAdvance(TextOf(c)) <= room.width();
}

double SizeOf(const QFont& f) {
  return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
}

QFont Larger(const QFont& f) {
  QFont larger = f;
  if (f.pixelSize() > 0) {
    larger.setPixelSize(f.pixelSize() + 1);
  } else {
    larger.setPointSizeF(f.pointSizeF() + 0.5);
  }
  return larger;
}


// A plain control of Qt's own, of the same kind, text and font as `c`, with room to
// spare: what the whole text looks like when nothing cuts it. For a group box its
// title alone, as a label shows it.
std::unique_ptr<QWidget> Unhindered(const QWidget* c, const QFont& font) {
  std::unique_ptr<QWidget> plain;
  QSize size = c->size() + QSize(400, 0);
  if (auto* l = qobject_cast<const QLabel*>(c)) {
    auto* copy = new QLabel(l->text());
    copy->setTextFormat(Qt::PlainText);
    copy->setAlignment(l->alignment());
    copy->setWordWrap(l->wordWrap());
    if (l->wordWrap()) size = c->size() + QSize(0, 400);
    plain.reset(copy);
  } else if (qobject_cast<const QCheckBox*>(c)) {
    plain = std::make_unique<QCheckBox>(TextOf(c));
  } else if (qobject_cast<const QRadioButton*>(c)) {
    plain = std::make_unique<QRadioButton>(TextOf(c));
  } else {
    plain = std::make_unique<QLabel>(TextOf(c));
    size = QSize(c->width() + 400, QFontMetrics(font, c).height());
  }
  plain->setFont(font);
  plain->setEnabled(c->isEnabled());
  plain->resize(size);
  return plain;
}

// What the control shows of its text: for a group box the rows of its title.
QImage Shown(QWidget* c, const QFont& font) {
  if (qobject_cast<QGroupBox*>(c)) {
    return c->grab(QRect(0, 0, c->width(), QFontMetrics(font, c).height())).toImage();
  }
  return c->grab().toImage();
}

std::string Name(const QWidget* c) {
  return c->objectName().toStdString() + " \"" + TextOf(c).toStdString() + "\"";
}

// A caption shown whole: on screen its text spans what it spans where nothing
// hinders it, and ends inside its box.
void ExpectShownWhole(QWidget* c) {
  SCOPED_TRACE(Name(c));
  const QFont drawn = DrawnFont(c);
  const bool vertical = Wraps(c);
  const Ink onScreen = InkOf(Shown(c, drawn), vertical);
  const std::unique_ptr<QWidget> plain = Unhindered(c, drawn);
  const Ink whole = InkOf(plain->grab().toImage(), vertical);
  ASSERT_GT(whole.Extent(), 0);
  EXPECT_NEAR(onScreen.Extent(), whole.Extent(), 1.0);
  const qreal ratio = c->devicePixelRatioF();
  const int end = qRound((vertical ? c->height() : c->width()) * ratio);
  EXPECT_LT(onScreen.last, end - 1) << "the text runs into the edge of its box";
}

class Captions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The user's font comes before the window does.
    QFont font = QApplication::font();
    font.setPointSizeF(Points());
    QApplication::setFont(font);
    window_ = &tesqa::testing::ShownWindow();
    ASSERT_TRUE(tesqa::testing::ShowExposed(window_));
    tesqa::testing::ResizeContent(*window_, QSize(1024, 750), QSize(1024, 750), QSize(2048, 2048));
  }

  void TearDown() override { ShowPage(0); }

  // Types into a field as the user does: a click into it, the old text erased,
  // the new one typed, Return, all through the window.
  void TypeAndCommit(QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    QWindow* window = w()->windowHandle();
    QTest::keyClick(window, Qt::Key_End);
    for (qsizetype i = field->text().size(); i > 0; --i) QTest::keyClick(window, Qt::Key_Backspace);
    for (QChar ch : text) QTest::keyClick(window, ch.toLatin1());
    ASSERT_EQ(field->text(), text);
    QTest::keyClick(window, Qt::Key_Return);
    Settle();
  }

  // Shows a page of the tab panel as the user does: a click on its tab.
  void ShowPage(int page) {
    QTabBar* bar = w()->TabPanel1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    Settle();
    ASSERT_EQ(w()->TabPanel1()->currentIndex(), page);
  }

  // The captions shown on the window with text in them.
  std::vector<QWidget*> ShownCaptions() const {
    std::vector<QWidget*> shown;
    for (QWidget* c : w()->ContentArea()->findChildren<QWidget*>()) {
      if (IsCaption(c) && c->isVisible() && !TextOf(c).isEmpty()) shown.push_back(c);
    }
    return shown;
  }

  static BrachyWndw* w() { return window_; }

 private:
  static inline BrachyWndw* window_ = nullptr;
};

TEST_F(Captions, EveryCaptionFitsItsBoxAndOnlyACutOneIsShrunk) {
  std::vector<std::string> shrunk;
  for (int page : {0, 1}) {
    ShowPage(page);
    for (QWidget* c : ShownCaptions()) {
      SCOPED_TRACE(Name(c));
      const QFont drawn = DrawnFont(c);
      EXPECT_TRUE(Fits(c, drawn));
      if (Fits(c, c->font())) {
        EXPECT_EQ(drawn, c->font()) << "a text that fits keeps its font";
        continue;
      }
      shrunk.push_back(Name(c));
      EXPECT_LT(SizeOf(drawn), SizeOf(c->font()));
      EXPECT_EQ(drawn.family(), c->font().family());
      EXPECT_EQ(drawn.bold(), c->font().bold());
      EXPECT_FALSE(Fits(c, Larger(drawn))) << "just small enough: " << SizeOf(drawn);
    }
  }
  std::sort(shrunk.begin(), shrunk.end());
  shrunk.erase(std::unique(shrunk.begin(), shrunk.end()), shrunk.end());
  for (const std::string& name : shrunk) std::cout << "  drawn smaller: " << name << "\n";

  if (Points() <= 9) {
    EXPECT_TRUE(shrunk.empty()) << "at 9 points every caption fits its box";
  } else {
    // The user's font would cut these.
    std::vector<QWidget*> cut = {w()->RxLabel1(), w()->RxLabel7(), w()->StaticText20()};
    if (Points() >= 12) cut.push_back(w()->GeometryGroupBox());
    for (QWidget* c : cut) EXPECT_FALSE(Fits(c, c->font())) << Name(c);
  }
}

TEST_F(Captions, NothingOfACaptionIsCutOnScreen) {
  for (int page : {0, 1}) {
    ShowPage(page);
    for (QWidget* c : ShownCaptions()) ExpectShownWhole(c);
  }
}

TEST_F(Captions, ACaptionFollowsItsText) {
  ShowPage(0);
  QLabel* at = w()->QADoseAtLabel();
  // A far check point: the label's text grows past its box, and comes back.
  for (QLineEdit* field : {w()->CalcPointX(), w()->CalcPointY(), w()->CalcPointZ()}) {
    TypeAndCommit(field, "-8888.888");
  }
  ASSERT_EQ(at->text(), "at (-8888.888,-8888.888,-8888.888)");
  EXPECT_FALSE(Fits(at, at->font()));
  EXPECT_TRUE(Fits(at, DrawnFont(at)));
  ExpectShownWhole(at);

  for (QLineEdit* field : {w()->CalcPointX(), w()->CalcPointY(), w()->CalcPointZ()}) {
    TypeAndCommit(field, "0");
  }
  ASSERT_EQ(at->text(), "at (0.000,0.000,0.000)");
  EXPECT_EQ(DrawnFont(at), at->font()) << "back in the font once it fits again";
  ExpectShownWhole(at);
}

TEST_F(Captions, TextFromAFileIsShortenedInTheFontNotShrunk) {
  // A plan whose patient name and plaque model run far past their boxes.
  std::ifstream in(tesqa::testing::Samples() / "Demo-COMS16.vqa6");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name(300, 'W');
  const std::string model = "COMS " + std::string(200, 'M');
  text.replace(text.find("Demo Patient"), 12, name);
  text.replace(text.find("COMS 16mm"), 9, model);
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath("Long.vqa6").toStdString();
  std::ofstream(file) << text;

  ShowPage(0);
  ASSERT_TRUE(tesqa::testing::DropFiles(w(), {file}));
  ASSERT_EQ(Module1::gPlaque.patientName, name);
  for (QWidget* c : std::vector<QWidget*>{w()->RxGroupBox(), w()->PlaqueModel()}) {
    SCOPED_TRACE(Name(c));
    EXPECT_TRUE(TextOf(c).endsWith(QChar(0x2026)));
    EXPECT_EQ(DrawnFont(c), c->font());
    ExpectShownWhole(c);
  }
}

// What a text looks like where nothing hinders it: a plain label of Qt's own, with
// room to spare, showing it in `font`.
QImage ShownPlainly(const QString& text, const QFont& font, int height) {
  QLabel plain(text);
  plain.setTextFormat(Qt::PlainText);
  plain.setFont(font);
  plain.resize(QFontMetrics(font).horizontalAdvance(text) + 400, height);
  return plain.grab().toImage();
}

// The headings of `list` show whole in their columns, all in one font: the list's
// bold font where every heading fits it, else the largest size of it at which each
// heading fits. Each heading's text spans on screen what it spans where nothing
// hinders it, inside its column. A list whose headings were drawn smaller is
// counted in `shrunk`.
template <class List>
void ExpectHeadingsWhole(List* list, const std::string& what, int* shrunk) {
  SCOPED_TRACE(what);
  QHeaderView* header = list->horizontalHeader();
  QFont font = header->font();
  font.setBold(true);
  header->viewport()->repaint();
  const QFont drawn = list->DrawnHeadingFont(0);
  bool allFitTheFont = true;
  bool allFitLarger = true;
  for (int c = 0; c < list->model()->columnCount(); ++c) {
    const QString text = list->model()->headerData(c, Qt::Horizontal).toString();
    SCOPED_TRACE("column " + std::to_string(c) + " \"" + text.toStdString() + "\"");
    const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c),
                        header->height());
    const QImage shown = header->viewport()->grab(section).toImage();  // painted now
    EXPECT_EQ(list->DrawnHeadingFont(c).toString().toStdString(), drawn.toString().toStdString())
        << "one size for the list's headings";
    const int room = section.width() - 4;  // the heading's margins
    const auto fits = [&](const QFont& f) {
      return QFontMetricsF(f, header).horizontalAdvance(text) <= room;
    };
    EXPECT_TRUE(fits(drawn)) << SizeOf(drawn);
    allFitTheFont = allFitTheFont && fits(font);
    allFitLarger = allFitLarger && fits(Larger(drawn));
    const Ink onScreen = InkOf(shown, false);
    const QImage plain = ShownPlainly(text, drawn, header->height());
    const Ink whole = InkOf(plain, false);
    ASSERT_GT(whole.Extent(), 0);
    EXPECT_NEAR(onScreen.Extent(), whole.Extent(), 1.0) << "the heading is cut";
    EXPECT_NEAR(InkOf(shown, true).Extent(), InkOf(plain, true).Extent(), 1.0)
        << "the heading is drawn in another font";
    EXPECT_GT(onScreen.first, 0);
    EXPECT_LT(onScreen.last, shown.width() - 1) << "the heading runs into the next column";
  }
  if (allFitTheFont) {
    EXPECT_EQ(drawn, font) << "headings that fit keep the list's font";
  } else {
    ++*shrunk;
    EXPECT_EQ(drawn.family(), font.family());
    EXPECT_TRUE(drawn.bold());
    EXPECT_LT(SizeOf(drawn), SizeOf(font));
    EXPECT_FALSE(allFitLarger) << "the largest size at which all fit: " << SizeOf(drawn);
  }
}

// The headings of the Sources table and of the Physics table in both list modes,
// with the demo case: "r=0.5cm" to "r=5.0cm" each name their column's radius.
TEST_F(Captions, EveryHeadingShowsWholeInItsColumn) {
  ShowPage(0);
  ASSERT_TRUE(tesqa::testing::DropFiles(w(), {tesqa::testing::Samples() / "I125-6711.vphys6"}));
  ASSERT_TRUE(tesqa::testing::DropFiles(w(), {tesqa::testing::Samples() / "Demo-COMS16.vqa6"}));
  Settle();
  ASSERT_EQ(w()->TabPanel1()->currentIndex(), 0);
  int shrunk = 0;
  ExpectHeadingsWhole(w()->CalcPointList(), "Sources", &shrunk);

  ShowPage(1);
  OnDemandListbox* physics = w()->PhysicsList();
  for (QAbstractButton* mode : {static_cast<QAbstractButton*>(w()->PhysicsFrtBtn()),
                                static_cast<QAbstractButton*>(w()->PhysicsGrBtn())}) {
    QTest::mouseClick(w()->windowHandle(), Qt::LeftButton, {},
                      mode->mapTo(w(), QPoint(6, mode->height() / 2)));
    Settle();
    ASSERT_TRUE(mode->isChecked());
    const int before = shrunk;
    ExpectHeadingsWhole(physics, mode->text().toStdString(), &shrunk);
    if (Module1::gTG43ListMode == 1) {
      ASSERT_EQ(physics->columnCount(), 12);
      EXPECT_EQ(physics->model()->headerData(1, Qt::Horizontal).toString(), "r=0.5cm");
      // The user's font would cut the radii of F(r,theta) at 11 points and more.
      if (Points() >= 11) {
        EXPECT_GT(shrunk, before);
      }
    }
  }

  // A Sources column the user narrows with the mouse: its heading follows.
  ShowPage(0);
  Listbox* sources = w()->CalcPointList();
  QHeaderView* header = sources->horizontalHeader();
  // The widths are put back at the end, for the tests that follow.
  struct Widths {
    QHeaderView* header;
    std::vector<int> sizes;
    ~Widths() {
      for (int c = 0; c < int(sizes.size()); ++c) header->resizeSection(c, sizes[size_t(c)]);
    }
  } widths{header, {}};
  for (int c = 0; c < header->count(); ++c) widths.sizes.push_back(header->sectionSize(c));
  const int column = 12;  // "Cal.Strength"
  const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
  const QPoint from = header->viewport()->mapTo(w(), QPoint(edge, header->height() / 2));
  QFont bold = header->font();
  bold.setBold(true);
  const QString heading = sources->model()->headerData(column, Qt::Horizontal).toString();
  const int narrower = QFontMetrics(bold).horizontalAdvance(heading) * 3 / 4 + 4;
  const QPoint to = from - QPoint(header->sectionSize(column) - narrower, 0);
  QWindow* window = w()->windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  QTest::mouseMove(window, to);
  QTest::mouseRelease(window, Qt::LeftButton, {}, to);
  Settle();
  ASSERT_LE(std::abs(header->sectionSize(column) - narrower), 2);
  const int before = shrunk;
  ExpectHeadingsWhole(sources, "Sources, a column narrowed", &shrunk);
  EXPECT_GT(shrunk, before);

  // A column made so narrow that its heading cannot show even at half the size is
  // cut; the other headings keep the size they share.
  const QFont shared = sources->DrawnHeadingFont(0);
  const int thin = 3;  // "Cen.z"
  const int thinEdge = header->sectionViewportPosition(thin) + header->sectionSize(thin) - 1;
  const QPoint grip = header->viewport()->mapTo(w(), QPoint(thinEdge, header->height() / 2));
  const QPoint left = grip - QPoint(header->sectionSize(thin) - 8, 0);
  QTest::mousePress(window, Qt::LeftButton, {}, grip);
  QTest::mouseMove(window, left);
  QTest::mouseRelease(window, Qt::LeftButton, {}, left);
  Settle();
  ASSERT_LE(header->sectionSize(thin), 10);
  header->viewport()->repaint();
  for (int c : {0, thin, column}) {
    EXPECT_EQ(sources->DrawnHeadingFont(c).toString().toStdString(),
              shared.toString().toStdString())
        << c;
  }
}

// Each kind of caption on its own, whose font follows the application's.
struct Kind {
  const char* name;
  std::function<QWidget*(QWidget* parent)> make;
};

void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.name;
}

class CaptionKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(CaptionKinds, FollowTheApplicationFontAndTheirOwn) {
  const QFont original = QApplication::font();
  QWidget window;
  QWidget* c = GetParam().make(&window);
  c->setGeometry(10, 10, 150, 40);
  window.resize(200, 60);
  ASSERT_TRUE(tesqa::testing::ShowExposed(&window));

  QFont font = original;
  for (double points : {9.0, 16.0, 9.0}) {
    SCOPED_TRACE(points);
    font.setPointSizeF(points);
    QApplication::setFont(font);
    Settle();
    ASSERT_EQ(c->font().pointSizeF(), points);
    EXPECT_TRUE(Fits(c, DrawnFont(c)));
    if (points < 10) {
      EXPECT_EQ(DrawnFont(c), c->font());
    } else {
      EXPECT_LT(DrawnFont(c).pointSizeF(), points);
    }
    ExpectShownWhole(c);
  }

  // A font of its own, in design pixels.
  QFont own = c->font();
  own.setPixelSize(24);
  c->setFont(own);
  Settle();
  EXPECT_LT(DrawnFont(c).pixelSize(), 24);
  EXPECT_TRUE(Fits(c, DrawnFont(c)));
  own.setPixelSize(12);
  c->setFont(own);
  Settle();
  EXPECT_EQ(DrawnFont(c), c->font());

  QApplication::setFont(original);
}

// The fit is worked out again when the box changes after the caption was painted:
// narrower, the caption is drawn smaller; wide again, in its font.
TEST_P(CaptionKinds, FollowTheirBoxWhenResizedAfterTheFirstPaint) {
  QWidget window;
  QWidget* c = GetParam().make(&window);
  QFont own = c->font();
  own.setPixelSize(14);
  c->setFont(own);
  c->setGeometry(10, 10, 400, 40);
  window.resize(420, 60);
  ASSERT_TRUE(tesqa::testing::ShowExposed(&window));
  (void)c->grab();  // its first paint
  ASSERT_EQ(DrawnFont(c), own);

  c->resize(100, 40);
  (void)c->grab();
  EXPECT_LT(DrawnFont(c).pixelSize(), 14);
  EXPECT_TRUE(Fits(c, DrawnFont(c)));
  ExpectShownWhole(c);

  c->resize(400, 40);
  (void)c->grab();
  EXPECT_EQ(DrawnFont(c), own);
}

// A label's text is fitted to what its margin, its indent on the side it is
// aligned to and its word wrap leave of its box, as Qt's label lays the text out.
TEST(LabelCaption, FitsWhatItsMarginIndentAlignmentAndWrapLeave) {
  QWidget window;
  auto* label = new FittedLabel("Plaque insertion date:", &window);
  QFont font = label->font();
  font.setPixelSize(14);
  label->setFont(font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const int needed = QFontMetrics(font).horizontalAdvance(label->text());
  label->setGeometry(10, 10, needed + 12, 40);
  window.resize(needed + 40, 60);
  ASSERT_TRUE(tesqa::testing::ShowExposed(&window));
  (void)label->grab();
  ASSERT_EQ(DrawnFont(label), font);

  // The room the label leaves its text, worked out here from its settings.
  const auto room = [label] {
    const int m = label->margin();
    QRect r = label->contentsRect().adjusted(m, m, -m, -m);
    if (label->alignment() & Qt::AlignLeft) r.setLeft(r.left() + std::max(0, label->indent()));
    return r.size();
  };
  const auto fits = [&](const QFont& f) {
    const QFontMetricsF metrics(f, label);
    if (!label->wordWrap()) return metrics.horizontalAdvance(label->text()) <= room().width();
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, room().width(), 1e6), Qt::TextWordWrap, label->text());
    return needed.width() <= room().width() && needed.height() <= room().height();
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool shrunk;
  };
  const Step steps[] = {
      {"a margin of 20", [&] { label->setMargin(20); }, true},
      {"no margin", [&] { label->setMargin(0); }, false},
      {"an indent of 30", [&] { label->setIndent(30); }, true},
      {"centred, where no indent applies",
       [&] { label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); }, false},
      {"on the left again", [&] { label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }, true},
      {"no indent, narrower",
       [&] {
         label->setIndent(0);
         label->resize(needed * 8 / 10, 40);
       },
       true},
      {"wrapped on two lines", [&] { label->setWordWrap(true); }, false},
      {"on one line again", [&] { label->setWordWrap(false); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    (void)label->grab();
    const QFont drawn = DrawnFont(label);
    EXPECT_EQ(drawn != font, step.shrunk) << SizeOf(drawn);
    EXPECT_TRUE(fits(drawn));
    if (step.shrunk) {
      EXPECT_FALSE(fits(Larger(drawn))) << "just small enough";
    }
  }
}

// A group box's title is fitted to the place its kind leaves it: made checkable
// after its first paint, its indicator takes room and the title is drawn smaller.
TEST(GroupBoxCaption, FollowsWhetherItCanBeChecked) {
  QWidget window;
  auto* box = new FittedGroupBox("Source geometry here", &window);
  QFont own = box->font();
  own.setPixelSize(14);
  box->setFont(own);
  window.resize(600, 80);
  ASSERT_TRUE(tesqa::testing::ShowExposed(&window));
  // The narrowest box in which the title keeps its font.
  int width = QFontMetrics(own).horizontalAdvance(box->title());
  do {
    box->setGeometry(10, 10, ++width, 60);
    (void)box->grab();
  } while (DrawnFont(box) != own && width < 600);
  ASSERT_LT(width, 600);
  for (bool checkable : {true, false}) {
    box->setCheckable(checkable);
    (void)box->grab();
    EXPECT_EQ(DrawnFont(box) == own, !checkable) << checkable;
    EXPECT_TRUE(Fits(box, DrawnFont(box)) || checkable);
  }
}

TEST(DrawnFontOf, NoControlIsTheApplicationsFont) {
  EXPECT_EQ(DrawnFont(nullptr), QApplication::font());
}

INSTANTIATE_TEST_SUITE_P(
    , CaptionKinds,
    ::testing::Values(
        Kind{"Label", [](QWidget* p) { return new FittedLabel("Plaque insertion date:", p); }},
        Kind{"CheckBox", [](QWidget* p) { return new FittedCheckBox("Use the coefficients", p); }},
        Kind{"RadioButton", [](QWidget* p) { return new FittedRadioButton("Sk (U) strength", p); }},
        Kind{"GroupBox", [](QWidget* p) { return new FittedGroupBox("Source geometry here", p); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
