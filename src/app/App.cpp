#include "app/App.h"

#include <system_error>

#include <QApplication>
#include <QFile>
#include <QFileOpenEvent>
#include <QMetaObject>

#include "app/BrachyAboutWndw.h"
#include "app/DocumentsGui.h"
#include "app/FileTypes.h"
#include "app/MenuBars.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Guard.h"
#include "mainwindow/MenuRouter.h"
#include "mainwindow/QtFeedback.h"
#include "model/Feedback.h"
#include "model/Module1.h"

namespace {

App*& TheApp() {
  static App* app = nullptr;
  return app;
}

}  // namespace

int App::Main(int argc, char** argv) {
  tesqa::gui::GuardedApplication platform(argc, argv);
  QApplication::setApplicationName("TesQACheck");
  QApplication::setApplicationVersion(QString::number(MajorVersion) + "." +
                                      QString::number(MinorVersion) + "." +
                                      QString::number(BugVersion));
  tesqa::gui::QtFeedback feedback;
  tesqa::SetFeedback(&feedback);

  InitFileTypes();
  App& app = NewAppInstance();
  app.ApplicationAddMenuHandlers();
  // The platform has taken its own options out of argv; the rest are documents,
  // kept byte for byte.
  std::vector<std::filesystem::path> documents;
  for (int i = 1; i < argc; ++i) documents.emplace_back(argv[i]);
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
  earlyDocuments_.insert(earlyDocuments_.end(), documents.begin(), documents.end());
  QMetaObject::invokeMethod(
      this, [this] { tesqa::gui::Guarded([this] { Event_Open(); }); }, Qt::QueuedConnection);
}

App* App::Instance() {
  return TheApp();
}

App::App() {
  TheApp() = this;
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationInactive && opened_ && !quitting_) {
      tesqa::gui::Guarded([this] { Event_Deactivate(); });
    }
  });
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
  Module1::InitGlobals();
  BrachyWndw::Instance().show();
  opened_ = true;
  std::vector<std::filesystem::path> early;
  early.swap(earlyDocuments_);
  for (const std::filesystem::path& item : early) {
    tesqa::gui::Guarded([&] { Event_OpenDocument(item); });
  }
}

bool App::Event_UnhandledException(std::exception_ptr error) {
  if (!error) return false;
  tesqa::gui::ReportUnhandled(error);
  return true;
}

void App::Event_OpenDocument(const std::filesystem::path& item) {
  std::error_code ec;
  if (item.empty() || !std::filesystem::exists(item, ec)) return;
  Module1::HandleDroppedFile(item);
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
    const std::filesystem::path item =
        QFile::encodeName(static_cast<QFileOpenEvent*>(event)->file()).toStdString();
    // The system may hand over the documents of the launch before the Open
    // event, which starts the program state afresh: they wait for it.
    if (opened_) {
      tesqa::gui::Guarded([&] { Event_OpenDocument(item); });
    } else {
      earlyDocuments_.push_back(item);
    }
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
