/*
 * Builds and shows the single Help window, whose read-only field holds HelpText() and is anchored
 * to all four edges of a content area designed at 640 x 584. The QPointer clears itself when the
 * window, deleted on close, is destroyed, so Instance then builds a new one. The constructor
 * creates the content area and its AnchorLayout, CreateControls0 adds the field to it, and
 * CreateControls applies the anchors after that.
 */
#include "app/BrachyHelpWndw.h"

#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>

#include "app/LiveWindow.h"
#include "app/MenuBars.h"
#include "app/SecondaryWindow.h"
#include "mainwindow/AnchorLayout.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlTable.h"
#include "mainwindow/Placement.h"
#include "model/Errors.h"

namespace {

constexpr QSize kDesignSize(640, 584);
constexpr QSize kMinimumSize(400, 400);
constexpr QSize kMaximumSize(2048, 2048);

QPointer<BrachyHelpWndw>& TheWindow() {
  static QPointer<BrachyHelpWndw> window;
  return window;
}

}  // namespace

BrachyHelpWndw& BrachyHelpWndw::Instance() {
  return tesqa::gui::LiveOrNewWindow(
      TheWindow(), [] { return new BrachyHelpWndw; }, false);  // hidden when created
}

BrachyHelpWndw* BrachyHelpWndw::Existing() {
  return TheWindow().data();
}

BrachyHelpWndw::BrachyHelpWndw()
    : QMainWindow(nullptr), front_(new tesqa::gui::ReturnFocusOnClose(this)) {
  setObjectName("BrachyHelpWndw");
  tesqa::gui::CloseOnEscape(*this);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* content = new QWidget(this);
  content->setObjectName("BrachyHelpWndwContent");
  setCentralWidget(content);
  // Created in the constructor, before any control exists, because CreateControls0 adds the field
  // to it.
  anchors_ = new tesqa::gui::AnchorLayout(content, kDesignSize);
}

BrachyHelpWndw::~BrachyHelpWndw() = default;

void BrachyHelpWndw::Layout() {
  setMenuBar(tesqa::gui::CreateAppMenuBar(this));
  setWindowTitle("TesQA Help");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  tesqa::gui::SizeContent(*this, kDesignSize, kMinimumSize, kMaximumSize);
}

void BrachyHelpWndw::CreateControls() {
  CreateControls0();
  // Applied only after the field has been added, so the anchors cover it.
  anchors_->Apply();
}

void BrachyHelpWndw::CreateControls0() {
  auto* field = new QPlainTextEdit(centralWidget());
  field->setObjectName("HelpField");
  // The rectangle leaves a 20-pixel margin on every side of the design size: 20 + 600 + 20 = 640
  // and 20 + 544 + 20 = 584.
  const QRect design(20, 20, 600, 544);
  field->setGeometry(design);
  using namespace tesqa::gui;
  anchors_->Add(field, design, kL | kT | kR | kB, nullptr);

  field->setReadOnly(true);
  field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setTabChangesFocus(true);
  field->setFrameShape(QFrame::StyledPanel);
  QFont small = QApplication::font();  // "SmallSystem": two points below the system font
  // The test keeps the size positive. A font of 2 points or less stays as it is, and an 11-point
  // font becomes 9.
  if (small.pointSizeF() > 2) small.setPointSizeF(small.pointSizeF() - 2);
  field->setFont(small);
  // Black on white whatever the scheme, so the text stays readable.
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  field->setPalette(palette);
  field->setPlainText(QString::fromStdString(HelpText()));
}

QPlainTextEdit* BrachyHelpWndw::HelpField() const {
  auto* field = centralWidget()->findChild<QPlainTextEdit*>("HelpField");
  // A missing field throws instead of returning null, so callers need no check.
  if (!field) throw tesqa::NilObjectError("no control HelpField");
  return field;
}

void BrachyHelpWndw::Event_Open() {}

void BrachyHelpWndw::Show() {
  // The window is placed only while it is hidden, so a shown window the user has moved keeps its
  // place.
  if (!isVisible()) tesqa::gui::OpenOnScreen(*this, BrachyWndw::Existing());
  front_->ShowInFront();
}
