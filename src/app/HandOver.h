#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include <QObject>
#include <QString>

class QLocalServer;
class QTimer;

namespace tesqa::gui {

// The running program's end of the hand-over: a later launch connects to the
// program's local socket, sends its documents' absolute paths, each ended by a
// zero byte, and hangs up. What a sender can make the program hold is bounded,
// so no sender grows or stalls it, and the socket outlives running out of file
// descriptors.
class HandOverServer : public QObject {
 public:
  static constexpr char kPathEnd = '\0';
  static constexpr qsizetype kMaxPathBytes = 4096;
  static constexpr size_t kMaxPaths = 256;  // of one launch; the rest is dropped
  static constexpr int kMaxConnections = 32;
  static constexpr std::chrono::milliseconds kSilenceLimit{5000};

  using Documents = std::vector<std::filesystem::path>;
  // `received` gets each launch's documents when it has hung up: none when it
  // only wants the program in front.
  HandOverServer(std::function<void(Documents)> received, QObject* parent);
  ~HandOverServer() override;
  HandOverServer(const HandOverServer&) = delete;
  HandOverServer& operator=(const HandOverServer&) = delete;

  // Listens on `name`, taking over a name that a program left behind when it
  // ended without closing it. False when another program listens there or no
  // socket can be made. Once listening, it listens again whenever the socket
  // stops (an accept that failed).
  bool Listen(const QString& name);
  // Stops listening and drops every connection unread.
  void Close();

  // How long a connection may stay silent before it is closed.
  void SetSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }
  // The connections served now.
  int Connections() const { return static_cast<int>(connections_.size()); }

 private:
  class Connection;
  enum class Listened { Yes, TakenByAnother, Failed };

  Listened TryListen();
  void Serve();
  void Ended(Connection* connection, bool hungUp);
  void KeepListening();

  std::function<void(Documents)> received_;
  QLocalServer* server_;
  QTimer* watch_;
  QString name_;
  std::vector<Connection*> connections_;
  std::chrono::milliseconds silenceLimit_ = kSilenceLimit;
  bool stopLogged_ = false;
};

}  // namespace tesqa::gui
