#include "app/App.h"

#include <memory>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include <QApplication>
#include <QFile>
#include <QFileOpenEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QStandardPaths>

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
  // The platform has taken its own options out of argv; the rest are documents,
  // kept byte for byte.
  std::vector<std::filesystem::path> documents;
  for (int i = 1; i < argc; ++i) documents.emplace_back(argv[i]);
  // A program already running takes them over: its physics and preferences
  // stay the only ones.
  if (HandToRunningProgram(documents)) return 0;
  QApplication::setApplicationName("TesQACheck");
  QApplication::setApplicationVersion(QString::number(MajorVersion) + "." +
                                      QString::number(MinorVersion) + "." +
                                      QString::number(BugVersion));
  tesqa::gui::QtFeedback feedback;
  tesqa::SetFeedback(&feedback);

  InitFileTypes();
  App& app = NewAppInstance();
  app.ApplicationAddMenuHandlers();
  app.ListenForLaterLaunches();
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

// --- One running program ---------------------------------------------------------------

namespace {

// Documents go over the socket as their absolute paths, each ended by a zero byte.
constexpr char kPathEnd = '\0';
constexpr int kHandOverWaitMs = 3000;

}  // namespace

QString App::ProgramSocketName() {
  // The runtime folder is the user's own (mode 0700), so no other user can take
  // the name or read what is handed over.
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
  for (QChar& c : display) {
    if (!c.isLetterOrNumber() && c != '.' && c != '-') c = '_';
  }
#if defined(Q_OS_UNIX)
  const QString user = QString::number(getuid());
#else
  const QString user = qEnvironmentVariable("USERNAME");
#endif
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString name = "TesQACheck-" + user + "-" + display;
  return folder.isEmpty() ? name : folder + "/" + name;
}

bool App::HandToRunningProgram(const std::vector<std::filesystem::path>& documents) {
  QLocalSocket socket;
  socket.connectToServer(ProgramSocketName());
  if (!socket.waitForConnected(kHandOverWaitMs)) return false;
  QByteArray message;
  for (const std::filesystem::path& item : documents) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(item, ec);
    const std::string bytes = (ec ? item : absolute).string();
    message.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    message.append(kPathEnd);
  }
  socket.write(message);
  socket.flush();
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kHandOverWaitMs)) {
  }
  const bool delivered = socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) {
    socket.waitForDisconnected(kHandOverWaitMs);
  }
  return delivered;
}

bool App::ListenForLaterLaunches() {
  if (server_) return server_->isListening();
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = ProgramSocketName();
  if (!server_->listen(name)) {
    // A program started at the same moment may have taken the name: it stays
    // its. Otherwise the name was left behind by a program that ended without
    // closing it, and is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kHandOverWaitMs)) return false;
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto received = std::make_shared<QByteArray>();
      connect(socket, &QLocalSocket::readyRead, socket,
              [socket, received] { received->append(socket->readAll()); });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
        received->append(socket->readAll());
        socket->deleteLater();
        tesqa::gui::Guarded([&] {
          if (BrachyWndw* w = BrachyWndw::Existing()) {
            w->raise();
            w->activateWindow();
          }
          for (const QByteArray& bytes : received->split(kPathEnd)) {
            if (!bytes.isEmpty()) HandedOver(bytes.toStdString());
          }
        });
      });
    }
  });
  return true;
}

void App::HandedOver(const std::filesystem::path& item) {
  if (quitting_) return;  // nothing brings a main window back then
  // The Open event starts the program state afresh: a document handed over
  // before it waits for it.
  if (opened_) {
    tesqa::gui::Guarded([&] { Event_OpenDocument(item); });
  } else {
    earlyDocuments_.push_back(item);
  }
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
  // The first-launch box closes before the main window is shown, which the platform
  // takes for the last window closing: the program goes on all the same.
  quitting_ = false;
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
