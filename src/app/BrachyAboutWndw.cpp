#include "app/BrachyAboutWndw.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "app/LiveWindow.h"
#include "app/MenuBars.h"
#include "app/SecondaryWindow.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/ControlEvents.h"
#include "mainwindow/Controls.h"
#include "mainwindow/FittedCaption.h"
#include "mainwindow/Guard.h"
#include "mainwindow/Placement.h"
#include "model/Errors.h"

namespace {

constexpr QSize kContentSize(360, 360);

// By-line, author, maker, e-mail and year: all of our own.
constexpr const char* kCredits =
    "Written by\n"
    "The TesQACheck team, physicists\n"
    "TesQA Example Workshop\n"
    "tesqa@example.org\n"
    "2026";

QPointer<BrachyAboutWndw>& TheWindow() {
  static QPointer<BrachyAboutWndw> window;
  return window;
}

// Places a control directly on the content area and names it, so it can be found.
template <class T>
T* Place(QWidget* content, T* control, const char* name, QRect rect) {
  control->setParent(content);
  control->setObjectName(name);
  control->setGeometry(rect);
  return control;
}

}  // namespace

// --- Resources ----------------------------------------------------------------------------

// The compiled-in resources live in a static library: registering them by name
// also keeps the linker from dropping them.
void InitAboutResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)registered;
}

namespace TesQA_128Module {
QImage pic;
}

QImage TesQA_128() {
  using TesQA_128Module::pic;
  InitAboutResources();
  if (pic.isNull()) pic = QImage(":/TesQA_128s.png");
  return pic;
}

namespace AboutSoundModule {
bool loaded = false;
std::unique_ptr<tesqa::Sound> permaSound;
}  // namespace AboutSoundModule

tesqa::Sound* AboutSound() {
  using namespace AboutSoundModule;
  if (!loaded) {
    loaded = true;
    InitAboutResources();
    permaSound = tesqa::CurrentFeedback().OpenSound("AboutSound.mp3");
  }
  return permaSound.get();
}

// --- The window --------------------------------------------------------------------------

BrachyAboutWndw& BrachyAboutWndw::Instance() {
  return tesqa::gui::LiveOrNewWindow(
      TheWindow(), [] { return new BrachyAboutWndw; }, true);  // visible when created
}

BrachyAboutWndw* BrachyAboutWndw::Existing() {
  return TheWindow().data();
}

void ShowAboutWindow() {
  BrachyAboutWndw::Instance().Show();
}

BrachyAboutWndw::BrachyAboutWndw()
    : QMainWindow(nullptr), front_(new tesqa::gui::ReturnFocusOnClose(this)) {
  setObjectName("BrachyAboutWndw");
  tesqa::gui::CloseOnEscape(*this);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* content = new QWidget(this);
  content->setObjectName("BrachyAboutWndwContent");
  setCentralWidget(content);
}

void BrachyAboutWndw::Layout() {
  setMenuBar(tesqa::gui::CreateAppMenuBar(this));
  setWindowTitle("About TesQA");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  centralWidget()->setFixedSize(kContentSize);
  // Not resizable: the size is the content area's, with any menu bar on top.
  const QSize bar(0, menuWidget() ? menuWidget()->sizeHint().height() : 0);
  setFixedSize(kContentSize + bar);
  tesqa::gui::OpenOnScreen(*this, BrachyWndw::Existing());
}

void BrachyAboutWndw::CreateControls() {
  CreateControls0();
}

void BrachyAboutWndw::CreateControls0() {
  QWidget* content = centralWidget();

  // At the user's font the texts may be wider than their boxes: they are drawn
  // just small enough to show whole.
  auto* credits =
      Place(content, new FittedLabel(kCredits), "StaticText1", QRect(50, 197, 260, 101));
  credits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  credits->setTextFormat(Qt::PlainText);
  credits->setTextInteractionFlags(Qt::NoTextInteraction);
  credits->setProperty("TabIndex", 1);

  auto* url = Place(content, new QPushButton(kAboutURL), "URLBtn", QRect(80, 308, 200, 22));
  QFont small = QApplication::font();
  small.setPointSize(10);
  url->setFont(small);
  url->setFocusPolicy(Qt::NoFocus);
  url->setAutoDefault(false);
  url->setToolTip("Click to connect to the TesQACheck web site.");
  url->setProperty("TabIndex", 2);
  connect(url, &QPushButton::clicked, this,
          [this] { tesqa::gui::Guarded([this] { URLBtn_Action(); }); });

  auto* title =
      Place(content, new FittedLabel("Tessaline QA"), "StaticText2", QRect(100, 165, 160, 24));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setTextInteractionFlags(Qt::NoTextInteraction);
  title->setProperty("TabIndex", 3);

  auto* canvas = new Canvas;
  canvas->setProperty("Backdrop", TesQA_128());
  Place(content, canvas, "Canvas1", QRect(116, 28, 128, 128));
  canvas->setProperty("TabIndex", 0);
  canvas->onPaint = [canvas](QPainter& p, const QList<QRect>&) {
    const QImage backdrop = canvas->property("Backdrop").value<QImage>();
    if (!backdrop.isNull()) p.drawImage(0, 0, backdrop);
  };
  tesqa::gui::ControlEvents::Instance().OnMouseDown(
      canvas, [this](int x, int y) { return Canvas1_MouseDown(x, y); });
}

template <class T>
T* BrachyAboutWndw::Control(const char* name) const {
  auto* control = centralWidget()->findChild<T*>(name, Qt::FindDirectChildrenOnly);
  if (!control) throw tesqa::NilObjectError(std::string("no control ") + name);
  return control;
}

QLabel* BrachyAboutWndw::StaticText1() const {
  return Control<QLabel>("StaticText1");
}
QPushButton* BrachyAboutWndw::URLBtn() const {
  return Control<QPushButton>("URLBtn");
}
QLabel* BrachyAboutWndw::StaticText2() const {
  return Control<QLabel>("StaticText2");
}
Canvas* BrachyAboutWndw::Canvas1() const {
  return Control<Canvas>("Canvas1");
}

void BrachyAboutWndw::Show() {
  front_->ShowInFront();
}

void BrachyAboutWndw::URLBtn_Action() {
  if (tesqa::CurrentFeedback().ShowURL(kAboutURL)) return;
  // Told once the click has been handled, never from inside it; a document handed
  // over meanwhile waits for the box. The box is the user's whether or not the
  // window is still open then.
  tesqa::gui::RunWhenChosenHandlingEnds(nullptr, [] {
    tesqa::gui::Guarded([] {
      tesqa::ShowMessage(std::string("No web browser could be started to show ") + kAboutURL + ".");
    });
  });
}

bool BrachyAboutWndw::Canvas1_MouseDown(int, int) {
  // Without a sound this throws a nil-object error, which the guard logs once.
  if (!AboutSound()) throw tesqa::NilObjectError("AboutSound");
  if (AboutSound()->IsPlaying()) {
    AboutSound()->Stop();
  } else {
    AboutSound()->Play();
  }
  return false;
}

void BrachyAboutWndw::Event_Open() {
  Init();
  UpdateWindow();
}

void BrachyAboutWndw::Event_Activate() {
  UpdateWindow();
}

// The sound goes on after the window closes.
void BrachyAboutWndw::Event_Close() {}

void BrachyAboutWndw::UpdateWindow() {
  update();
  repaint();
}

void BrachyAboutWndw::Init() {}

void BrachyAboutWndw::closeEvent(QCloseEvent* event) {
  tesqa::gui::Guarded([this] { Event_Close(); });
  event->accept();
}

void BrachyAboutWndw::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    tesqa::gui::Guarded([this] { Event_Activate(); });
  }
  QMainWindow::changeEvent(event);
}
