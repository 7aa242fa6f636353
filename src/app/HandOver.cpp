#include "app/HandOver.h"

#include <cstring>
#include <string>
#include <utility>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "model/Feedback.h"

namespace tesqa::gui {

namespace {

// What one read takes, and all a connection may have buffered unread.
constexpr qint64 kReadChunk = 16 * 1024;
constexpr int kProbeWaitMs = 1000;
// How often a socket that stopped listening is tried again.
constexpr int kWatchMs = 1000;

void Log(const std::string& what) {
  CurrentFeedback().SystemLog("Hand-over of a later launch: " + what);
}

}  // namespace

// One later launch: its paths are taken as they come, within the bounds; what
// it may not send is dropped and logged once a connection.
class HandOverServer::Connection : public QObject {
 public:
  Connection(HandOverServer& server, QLocalSocket* socket)
      : QObject(&server), server_(server), socket_(socket) {
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadChunk);
    silence_.setSingleShot(true);
    silence_.setInterval(server.silenceLimit_);
    connect(&silence_, &QTimer::timeout, this, [this] {
      LogOnce(kSilent,
              "a connection silent for " + std::to_string(silence_.interval()) + " ms was closed");
      End(false);
    });
    connect(socket_, &QLocalSocket::readyRead, this, [this] { Read(); });
    connect(socket_, &QLocalSocket::disconnected, this, [this] { HungUp(); });
    silence_.start();
  }

  // Reads what came before the signals were connected; a launch that has hung
  // up already ends here.
  void Start() {
    Read();
    if (!ended_ && socket_->state() != QLocalSocket::ConnectedState) HungUp();
  }

  Documents TakeDocuments() { return std::move(documents_); }

 private:
  enum Drop : unsigned { kTooLong = 1, kRelative = 2, kTooMany = 4, kUnfinished = 8, kSilent = 16 };

  void Read() {
    char chunk[kReadChunk];
    for (;;) {
      const qint64 n = socket_->read(chunk, sizeof chunk);
      if (n <= 0) break;
      Take(chunk, chunk + n);
      silence_.start();
    }
  }

  void Take(const char* data, const char* end) {
    while (data < end) {
      const auto* zero = static_cast<const char*>(std::memchr(data, kPathEnd, size_t(end - data)));
      const char* stop = zero ? zero : end;
      if (!tooLong_ && item_.size() + (stop - data) <= kMaxPathBytes) {
        item_.append(data, stop - data);
      } else {
        tooLong_ = true;
        item_.clear();
      }
      if (!zero) return;
      FinishItem();
      data = zero + 1;
    }
  }

  void FinishItem() {
    if (tooLong_) {
      LogOnce(kTooLong,
              "a path longer than " + std::to_string(kMaxPathBytes) + " bytes was dropped");
    } else if (item_.isEmpty()) {
      // nothing
    } else if (documents_.size() >= kMaxPaths) {
      LogOnce(kTooMany, "more than " + std::to_string(kMaxPaths) +
                            " paths from one launch: the rest was dropped");
    } else if (std::filesystem::path path(item_.toStdString()); !path.is_absolute()) {
      LogOnce(kRelative, "a relative path was refused");
    } else {
      documents_.push_back(std::move(path));
    }
    item_.clear();
    tooLong_ = false;
  }

  void HungUp() {
    Read();
    if (tooLong_ || !item_.isEmpty()) LogOnce(kUnfinished, "an unfinished path was dropped");
    End(true);
  }

  void End(bool hungUp) {
    if (ended_) return;
    ended_ = true;
    silence_.stop();
    socket_->disconnect(this);
    socket_->abort();
    server_.Ended(this, hungUp);
  }

  void LogOnce(Drop drop, const std::string& what) {
    if (logged_ & drop) return;
    logged_ |= drop;
    Log(what);
  }

  HandOverServer& server_;
  QLocalSocket* socket_;
  QTimer silence_;
  QByteArray item_;       // the path being received
  bool tooLong_ = false;  // the path being received is dropped
  Documents documents_;
  unsigned logged_ = 0;
  bool ended_ = false;
};

HandOverServer::HandOverServer(std::function<void(Documents)> received, QObject* parent)
    : QObject(parent),
      received_(std::move(received)),
      server_(new QLocalServer(this)),
      watch_(new QTimer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Connections beyond those served wait in the system's queue, not in ours.
  server_->setMaxPendingConnections(1);
  connect(server_, &QLocalServer::newConnection, this, [this] { Serve(); });
  watch_->setInterval(kWatchMs);
  connect(watch_, &QTimer::timeout, this, [this] { KeepListening(); });
}

HandOverServer::~HandOverServer() = default;

bool HandOverServer::Listen(const QString& name) {
  if (server_->isListening() && name == name_) return true;
  Close();
  name_ = name;
  if (TryListen() != Listened::Yes) {
    name_.clear();
    return false;
  }
  watch_->start();
  return true;
}

void HandOverServer::Close() {
  watch_->stop();
  name_.clear();
  server_->close();
  for (Connection* connection : std::exchange(connections_, {})) delete connection;
}

HandOverServer::Listened HandOverServer::TryListen() {
  // A program that answers on the name keeps it; a name that nobody answers
  // on was left behind by a program that ended without closing it.
  QLocalSocket probe;
  probe.connectToServer(name_);
  if (probe.waitForConnected(kProbeWaitMs)) return Listened::TakenByAnother;
  if (server_->listen(name_)) return Listened::Yes;
  QLocalServer::removeServer(name_);
  return server_->listen(name_) ? Listened::Yes : Listened::Failed;
}

void HandOverServer::Serve() {
  while (Connections() < kMaxConnections) {
    QLocalSocket* socket = server_->nextPendingConnection();
    if (!socket) return;
    auto* connection = new Connection(*this, socket);
    connections_.push_back(connection);
    connection->Start();
  }
}

void HandOverServer::Ended(Connection* connection, bool hungUp) {
  std::erase(connections_, connection);
  Documents documents = connection->TakeDocuments();
  connection->deleteLater();
  if (hungUp) received_(std::move(documents));
  // A descriptor has come back: a launch waiting may be served, and a socket
  // that stopped for want of one may listen again.
  Serve();
  KeepListening();
}

void HandOverServer::KeepListening() {
  if (name_.isEmpty() || server_->isListening()) return;
  if (!stopLogged_) {
    stopLogged_ = true;
    Log("the socket stopped listening (" + server_->errorString().toStdString() +
        "); it listens again");
  }
  switch (TryListen()) {
    case Listened::Yes:
      stopLogged_ = false;
      break;
    case Listened::TakenByAnother:
      Log("another program took the socket's name; later launches go to it");
      watch_->stop();
      name_.clear();
      break;
    case Listened::Failed:
      break;  // the watch tries again
  }
}

}  // namespace tesqa::gui
