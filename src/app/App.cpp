#include "app/App.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileOpenEvent>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <QTimer>

#include "app/AtomicFile.h"
#include "app/BrachyAboutWndw.h"
#include "app/Documents.h"
#include "app/DocumentsGui.h"
#include "app/FileTypes.h"
#include "app/HandOverClient.h"
#include "app/HandOverServer.h"
#include "app/MenuBars.h"
#include "app/SystemEnd.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Guard.h"
#include "mainwindow/MenuRouter.h"
#include "mainwindow/Placement.h"
#include "mainwindow/QtFeedback.h"
#include "model/Feedback.h"
#include "model/Module1.h"

namespace {

App*& TheApp() {
  static App* app = nullptr;
  return app;
}

// While it lives, the messages the program would show go to `take`; everything
// else goes on to the feedback in use, which `take` is given too.
class RedirectedMessages final : public tesqa::Feedback {
 public:
  using Take = std::function<void(tesqa::Feedback& next, const std::string& text)>;
  explicit RedirectedMessages(Take take)
      : take_(std::move(take)), next_(tesqa::SetFeedback(this)) {}
  ~RedirectedMessages() override { tesqa::SetFeedback(next_); }
  RedirectedMessages(const RedirectedMessages&) = delete;
  RedirectedMessages& operator=(const RedirectedMessages&) = delete;

  void Message(const std::string& text) override { take_(*next_, text); }
  void Beep() override { next_->Beep(); }
  void SystemLog(const std::string& entry) override { next_->SystemLog(entry); }
  bool ShowURL(const std::string& url) override { return next_->ShowURL(url); }
  std::unique_ptr<tesqa::Sound> OpenSound(const std::string& name) override {
    return next_->OpenSound(name);
  }

 private:
  Take take_;
  tesqa::Feedback* next_;
};

// Holds back the messages shown while it lives, to be told later.
class HeldMessages {
 public:
  std::vector<std::string> held;

 private:
  RedirectedMessages redirect_{
      [this](tesqa::Feedback&, const std::string& text) { held.push_back(text); }};
};

// A launch's command line. The same reader reads it before the platform starts
// and, when it holds options for the platform, again once the platform has
// taken those out.
struct CommandLine {
  std::string display;  // the X display that `-display` names; empty: the session's
  std::vector<std::filesystem::path> documents;  // what is not an option, in order
  bool options = false;                          // options for the platform besides the display
};

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view item = argv[i];
    if ((item == "-display" || item == "--display") && i + 1 < argc) {
      line.display = argv[++i];
    } else if (item.starts_with('-')) {
      line.options = true;
    } else {
      line.documents.emplace_back(argv[i]);
    }
  }
  return line;
}

// The display the platform opens: the one named on the command line, else the
// session's for the platform chosen.
std::string DisplayToOpen(const CommandLine& line) {
  if (!line.display.empty()) return line.display;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const char* name = platform.startsWith("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY";
  const char* value = std::getenv(name);
  return value ? value : "";
}

// While it lives, a platform that cannot start (no display connection can be
// made, or the display takes no more clients) ends the launch with 1 rather
// than an abort, saying so in the program's own words: what the launch had to
// tell its user is on standard error already. What the platform says while it
// starts is held, and passed on once it has started.
class PlatformStart {
 public:
  explicit PlatformStart(std::string display) {
    display_ = std::move(display);
    previous_ = qInstallMessageHandler(&PlatformStart::Handle);
  }
  ~PlatformStart() {
    qInstallMessageHandler(previous_);
    for (const Held& held : std::exchange(held_, {})) {
      const QMessageLogContext context(held.file.constData(), held.line, held.function.constData(),
                                       held.category.constData());
      previous_(held.type, context, held.text);
    }
  }
  PlatformStart(const PlatformStart&) = delete;
  PlatformStart& operator=(const PlatformStart&) = delete;

 private:
  struct Held {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
  };

  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
      held_.push_back({type, context.file, context.function, context.category, context.line, text});
      return;
    }
    const std::string said =
        display_.empty()
            ? "TesQACheck needs a graphical display, and none is set.\n"
            : "TesQACheck needs a graphical display and could not open the display \"" + display_ +
                  "\".\n";
    std::fputs(said.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }

  static inline QtMessageHandler previous_ = nullptr;
  static inline std::string display_;
  static inline std::vector<Held> held_;
};

}  // namespace

int App::Main(int argc, char** argv) {
  tesqa::gui::QtFeedback feedback;
  tesqa::SetFeedback(&feedback);
  // A display named on the command line is the one the program runs on.
  const CommandLine line = ReadCommandLine(argc, argv);
  const Place place = tesqa::gui::FindHandOverPlace(
      line.display.empty() ? tesqa::gui::SessionDisplay() : line.display);
  // A program already running takes the documents over: its physics and
  // preferences stay the only ones. A later launch hands over before it opens a
  // display connection, so a display that takes no more clients loses no
  // documents; it opens one only to run the program or to tell its user. Other
  // options are the platform's to take out of the command line: with one there,
  // the documents are known once the platform has started.
  std::optional<Launched> launch;
  std::vector<std::string> toTell;
  if (!line.options) {
    HeldMessages hold;
    launch = HandToRunningProgram(place, line.documents);
    toTell = std::move(hold.held);
  }
  if (launch && launch->outcome == Launch::HandedOver) {
    tesqa::SetFeedback(nullptr);
    return 0;
  }

  std::optional<tesqa::gui::GuardedApplication> platform;
  {
    const PlatformStart start(DisplayToOpen(line));
    platform.emplace(argc, argv);
  }
  const std::vector<std::filesystem::path> documents =
      line.options ? ReadCommandLine(argc, argv).documents : line.documents;
  QApplication::setApplicationName("TesQACheck");
  QApplication::setApplicationVersion(QString::number(MajorVersion) + "." +
                                      QString::number(MinorVersion) + "." +
                                      QString::number(BugVersion));
  if (!launch) launch = HandToRunningProgram(place, documents);
  for (const std::string& text : toTell) tesqa::ShowMessage(text);
  switch (launch->outcome) {
    case Launch::First:
      break;
    case Launch::HandedOver:
      tesqa::SetFeedback(nullptr);
      return 0;
    case Launch::NotHandedOver:
      tesqa::SetFeedback(nullptr);
      return 1;
  }

  // From here this launch is the program: the system's signals end it as Quit does.
  tesqa::gui::ListenForSystemEnd([] {
    if (App* app = Instance()) app->EndedBySystem();
  });
  InitFileTypes();
  // What saves of the preferences cut short by a crash or a kill left behind.
  for (const char* name : {tesqa::kPreferencesFileName, tesqa::kPrinterSettingsFileName}) {
    tesqa::RemoveInterruptedSaves(tesqa::gui::PreferencesFolder() / name);
  }
  App& app = NewAppInstance();
  app.ApplicationAddMenuHandlers();
  app.ListenForLaterLaunches(place, std::move(launch->lock));
  app.QueueLaunch(documents);
  const int result = QApplication::exec();

  delete &app;
  tesqa::SetFeedback(nullptr);
  return result;
}

void App::InitFileTypes() {
  FileTypes::Initialize();
}

App& App::NewAppInstance() {
  auto* app = new App;
  AppMenuBar();  // the application's menu bar
  return *app;
}

void App::ApplicationAddMenuHandlers() {
  auto& router = tesqa::gui::MenuRouter::Instance();
  router.AddAppHandler("FileAbout", [this](int) { return FileAbout_Action(); });
  router.AddAppHandler("FileNew", [this](int) { return FileNew_Action(); });
}

void App::QueueLaunch(const std::vector<std::filesystem::path>& documents) {
  // The documents wait for the Open event, which opens them once the main window
  // is open: never inside a message box of the window's opening.
  for (const std::filesystem::path& item : documents) {
    if (!item.empty()) HandedOver(item);
  }
  QMetaObject::invokeMethod(
      this, [this] { tesqa::gui::Guarded([this] { Event_Open(); }); }, Qt::QueuedConnection);
}

// --- One running program ---------------------------------------------------------------

namespace {

// How soon a document handed over while a box is open is tried again.
constexpr int kHandOverRetryMs = 50;
// Documents named when they were not taken or not opened.
constexpr size_t kNamedNotTaken = 10;

// The documents named as the user knows them, the first few only; empty when
// there are none.
std::string NamesOf(const std::vector<std::filesystem::path>& documents) {
  std::string names;
  size_t named = 0, all = 0;
  for (const std::filesystem::path& item : documents) {
    if (item.empty()) continue;
    if (++all > kNamedNotTaken) continue;
    const std::filesystem::path name =
        item.has_filename() ? item.filename() : item.parent_path().filename();  // a bundle "x/"
    names += (named++ ? ", \"" : "\"") + name.string() + "\"";
  }
  if (all > named) names += " and " + std::to_string(all - named) + " more";
  return names;
}

// What a launch tells its user when the running program did not take its
// documents, or (`unanswered`) did not say whether it took them.
std::string NotTakenText(const std::vector<std::filesystem::path>& documents,
                         const std::string& why, bool unanswered) {
  const std::string names = NamesOf(documents);
  if (names.empty()) return "TesQACheck is running but did not come to the front: " + why + ".";
  if (unanswered) {
    return "TesQACheck is running but did not say whether it took " + names + ": " + why +
           ". Look for them there once it answers, and open them if they are not there.";
  }
  return "TesQACheck is running but did not take " + names + ": " + why +
         ". Open them there once it answers.";
}

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

App::Launched App::HandToRunningProgram(const Place& place,
                                        const std::vector<std::filesystem::path>& documents,
                                        std::chrono::milliseconds patience) {
  using Delivery = tesqa::gui::Delivery;
  if (!place) return {Launch::First, std::nullopt};  // logged: this launch runs on its own
  Delivery delivery = tesqa::gui::Deliver(*place, documents, patience);
  const std::string why = tesqa::gui::WhyOf(delivery, *place);
  switch (tesqa::gui::ThenOf(delivery.outcome)) {
    case Delivery::Then::RunAsTheProgram:
      return {Launch::First, std::move(delivery.lock)};
    case Delivery::Then::End:
      return {Launch::HandedOver, std::nullopt};
    case Delivery::Then::RunAlone:
      tesqa::CurrentFeedback().SystemLog("No hand-over of later launches: " + why);
      return {Launch::First, std::nullopt};
    case Delivery::Then::TellAndEnd:
      break;
  }
  const std::string text =
      NotTakenText(documents, why, delivery.outcome == Delivery::Outcome::Unanswered);
  tesqa::CurrentFeedback().SystemLog(text);
  tesqa::ShowMessage(text);
  return {Launch::NotHandedOver, std::nullopt};
}

bool App::ListenForLaterLaunches(const Place& place, std::optional<tesqa::gui::ProgramLock> lock) {
  if (!handOver_) {
    handOver_ = new tesqa::gui::HandOverServer(
        [this](tesqa::gui::Documents documents, tesqa::gui::handover::Dropped dropped) {
          // A program that is ending takes nothing: the launch then runs as the
          // program once this one has gone.
          if (quitting_) return false;
          // Nothing to open: the program wanted in front.
          if (documents.empty() && dropped.tooLong + dropped.tooMany == 0) HandedOver({});
          for (const std::filesystem::path& item : documents) HandedOver(item);
          unopened_.tooLong += dropped.tooLong;
          unopened_.tooMany += dropped.tooMany;
          if (unopened_.Total() > 0) handOverTimer_->start(0);
          return true;
        },
        this);
    handOver_->WaitForRoom([this] { return handedOver_.size(); }, kMaxWaitingDocuments);
  }
  return place && handOver_->Listen(*place, std::move(lock));
}

void App::HandedOver(const std::filesystem::path& item) {
  if (quitting_) return;  // nothing brings a main window back then
  if (item.empty()) {
    toFront_ = true;
  } else if (handedOver_.size() >= kMaxWaitingDocuments) {
    ++unopened_.queueFull;
  } else {
    handedOver_.push_back(item);
  }
  handOverTimer_->start(0);
}

std::string App::UnopenedText(const Unopened& unopened) {
  std::string why;
  auto add = [&](size_t n, const std::string& reason) {
    if (n == 0) return;
    why += (why.empty() ? "" : "; ") + std::to_string(n) + " " + reason;
  };
  add(unopened.tooLong,
      "with a path longer than " + std::to_string(tesqa::gui::handover::kMaxPathBytes) + " bytes");
  add(unopened.tooMany, "beyond the " + std::to_string(tesqa::gui::handover::kMaxPaths) +
                            " one launch may hand over");
  add(unopened.queueFull,
      "while " + std::to_string(kMaxWaitingDocuments) + " documents were already waiting to open");
  return Count(unopened.Total(), "document", "documents") +
         " handed over by a later launch could not be opened: " + why + ".";
}

void App::TellUnopened() {
  tesqa::ShowMessage(UnopenedText(std::exchange(unopened_, {})));
}

void App::ProgramEnds() {
  quitting_ = true;  // nothing more is taken
  const std::vector<std::filesystem::path> waiting(std::make_move_iterator(handedOver_.begin()),
                                                   std::make_move_iterator(handedOver_.end()));
  handedOver_.clear();
  toFront_ = false;
  const Unopened unopened = std::exchange(unopened_, {});
  std::string text;
  if (const std::string names = NamesOf(waiting); !names.empty()) {
    text = "TesQACheck ended before it opened " + names + ".";
  }
  if (unopened.Total() > 0) text += (text.empty() ? "" : " ") + UnopenedText(unopened);
  if (text.empty()) return;
  tesqa::CurrentFeedback().SystemLog(text);
  if (!unattended_) tesqa::ShowMessage(text);
}

void App::EndedBySystem() {
  // Nothing waits for the user from now on: what would be a box is logged, and a
  // box or dialog open goes as Quit closes it.
  unattended_ = std::make_unique<RedirectedMessages>(
      [](tesqa::Feedback& next, const std::string& text) { next.SystemLog(text); });
  tesqa::gui::Guarded(tesqa::gui::QuitCommand);
}

void App::WorkOffHandedOver() {
  // What waits once the program is ending is named when it has ended.
  if (quitting_) return;
  // The Open event starts the program state afresh: what came before waits for it.
  if (!opened_ || (handedOver_.empty() && !toFront_ && unopened_.Total() == 0)) return;
  // One at a time, and never from inside a message box, a dialog or a menu,
  // whatever arrives while one is open; a command the user chose runs first.
  // A chosen command says when it has run: nothing is tried again meanwhile.
  if (tesqa::gui::ChosenCommands::Instance().Waiting()) return;
  if (opening_ || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    handOverTimer_->start(kHandOverRetryMs);
    return;
  }
  {
    const QScopedValueRollback<bool> opening(opening_, true);
    if (unopened_.Total() > 0) {
      // What was dropped is told before the rest opens, however much waits.
      tesqa::gui::Guarded([&] { TellUnopened(); });
    } else {
      // Every document brings the main window to the front.
      toFront_ = false;
      std::optional<std::filesystem::path> item;
      if (!handedOver_.empty()) {
        item = std::move(handedOver_.front());
        handedOver_.pop_front();
      }
      tesqa::gui::Guarded([&] {
        BringMainWindowToFront();
        if (item) Event_OpenDocument(*item);
      });
      // Room for a launch waiting its turn, and a sign of life for those behind it.
      if (item && handOver_) handOver_->DocumentOpened();
    }
  }
  if (!handedOver_.empty() || toFront_ || unopened_.Total() > 0) handOverTimer_->start(0);
}

void App::BringMainWindowToFront() {
  tesqa::gui::BringToFront(BrachyWndw::Instance());
}

App* App::Instance() {
  return TheApp();
}

App::App() : handOverTimer_(new QTimer(this)) {
  TheApp() = this;
  handOverTimer_->setSingleShot(true);
  connect(handOverTimer_, &QTimer::timeout, this, [this] { WorkOffHandedOver(); });
  connect(&tesqa::gui::ChosenCommands::Instance(), &tesqa::gui::ChosenCommands::AllRun,
          handOverTimer_, [this] { handOverTimer_->start(0); });
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationInactive && opened_ && !quitting_) {
      tesqa::gui::Guarded([this] { Event_Deactivate(); });
    }
  });
  // Nothing handed over is lost in silence: what has not opened when the event
  // loop ends is named.
  connect(qApp, &QCoreApplication::aboutToQuit, this,
          [this] { tesqa::gui::Guarded([this] { ProgramEnds(); }); });
  // Once the last window is gone the program is ending: no event may bring a
  // main window back then.
  connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
    if (QApplication::quitOnLastWindowClosed()) quitting_ = true;
  });
}

App::~App() {
  if (TheApp() == this) TheApp() = nullptr;
}

// --- Application events ----------------------------------------------------------------

void App::Event_Open() {
  // Nothing handed over opens inside the Open event, a message box of it included.
  const QScopedValueRollback<bool> opening(opening_, true);
  Module1::InitGlobals();
  // The boxes of the window's opening ("Preferences file created") come over
  // the window once it is shown, never alone on an empty desktop before it.
  std::vector<std::string> messages;
  {
    HeldMessages hold;
    BrachyWndw::Instance();
    messages = std::move(hold.held);
  }
  tesqa::gui::BringToFront(BrachyWndw::Instance());
  for (const std::string& text : messages) tesqa::ShowMessage(text);
  // Should a box still close while no window is shown, for the platform that is
  // the last window closing: the program goes on all the same.
  quitting_ = false;
  opened_ = true;
  handOverTimer_->start(0);
}

bool App::Event_UnhandledException(std::exception_ptr error) {
  if (!error) return false;
  tesqa::gui::ReportUnhandled(error);
  return true;
}

void App::Event_OpenDocument(const std::filesystem::path& item) {
  Module1::HandleSystemFile(item);
}

void App::Event_AppearanceChanged() {
  BrachyWndw::Instance().UpdateTab(Module1::gCalcMode);
  BrachyWndw::Instance().UpdateWindow();
}

void App::Event_Deactivate() {
  BrachyWndw::Instance().ClearPhysicsListSelection();
}

bool App::eventFilter(QObject* watched, QEvent* event) {
  // Installed on the application object, so it sees every event of the program.
  const QEvent::Type type = event->type();
  if (type != QEvent::ApplicationPaletteChange && type != QEvent::FileOpen) return false;
  if (watched != qApp || quitting_) return false;
  if (type == QEvent::ApplicationPaletteChange) {
    // Before the Open event there is nothing to refresh.
    if (opened_) tesqa::gui::Guarded([this] { Event_AppearanceChanged(); });
  } else {
    HandedOver(QFile::encodeName(static_cast<QFileOpenEvent*>(event)->file()).toStdString());
    return true;
  }
  return false;
}

// --- Application-level menu commands ------------------------------------------------------

bool App::FileAbout_Action() {
  ShowAboutWindow();
  return false;
}

bool App::FileNew_Action() {
  BrachyWndw::Instance().show();
  BrachyWndw::Instance().DoNew();
  return true;
}
