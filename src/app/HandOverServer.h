#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/HandOverMessage.h"
#include "app/HandOverPlace.h"

class QSocketNotifier;
class QTimer;

namespace tesqa::gui {

// Logs each kind of event (a bit) once, until it is allowed again.
class OnceLog {
 public:
  void operator()(unsigned kind, const std::string& what);
  void Again(unsigned kind) { said_ &= ~kind; }
  void Clear() { said_ = 0; }

 private:
  unsigned said_ = 0;
};

// The running program's end of the hand-over, on the Qt event loop. What a
// sender can make the program hold is bounded, so no sender grows or stalls it:
// connections beyond those served wait, unread, in the system's queue, and the
// socket outlives running out of file descriptors.
class HandOverServer : public QObject {
 public:
  static constexpr int kMaxConnections = 32;
  // How long a connection is served, from accept to its last byte, whatever it sends.
  static constexpr std::chrono::milliseconds kTimeLimit{5000};

  // `received` gets each launch's documents (none: it only wants the program in
  // front) with what was dropped; the launch is acknowledged when it returns
  // true, and told nothing was taken when it returns false.
  HandOverServer(std::function<bool(Documents, handover::Dropped)> received, QObject* parent);
  ~HandOverServer() override;
  HandOverServer(const HandOverServer&) = delete;
  HandOverServer& operator=(const HandOverServer&) = delete;

  // Takes the program's lock (`lock`, when the launch holds it already) and
  // listens at `place`, taking over a name that a program left behind when it
  // ended without closing it. False when another program holds the lock or a
  // live socket holds the name, or no socket can be made. Once listening, it
  // takes its name back whenever the name is removed.
  bool Listen(const HandOverPlace& place, std::optional<ProgramLock> lock = std::nullopt);
  // Stops listening, lets the lock go and drops every connection unread.
  void Close();

  // How long connections accepted from now on are served.
  void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  // The connections served now.
  int Connections() const { return static_cast<int>(connections_.size()); }

 private:
  class Connection;

  bool Bind();
  void StopListening();
  void Accept();
  bool Ended(Connection* connection, bool complete);
  void KeepListening();
  bool HoldsTheName() const;

  std::function<bool(Documents, handover::Dropped)> received_;
  QTimer* watch_;
  std::optional<HandOverPlace> place_;
  std::optional<ProgramLock> lock_;
  Descriptor listener_;
  QSocketNotifier* incoming_ = nullptr;
  unsigned long long device_ = 0, inode_ = 0;  // of the socket file made
  std::vector<Connection*> connections_;
  std::chrono::milliseconds timeLimit_ = kTimeLimit;
  OnceLog log_;
};

}  // namespace tesqa::gui
