#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/HandOverMessage.h"
#include "app/HandOverPlace.h"
#include "app/ProgramLock.h"

class QSocketNotifier;
class QTimer;

namespace tesqa::gui {

// Writes `what` to the system log as an event of the hand-over.
void LogHandOver(const std::string& what);

// Logs each kind of event once, until it is allowed again. Each set of kinds
// (an enum) has a log of its own, so kinds of two sets never stand for each other.
template <class Kind>
class OnceLog {
 public:
  void operator()(Kind kind, const std::string& what) {
    if (std::find(said_.begin(), said_.end(), kind) != said_.end()) return;
    said_.push_back(kind);
    LogHandOver(what);
  }
  void Again(Kind kind) { std::erase(said_, kind); }
  void Clear() { said_.clear(); }

 private:
  std::vector<Kind> said_;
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
  // live socket holds the name. A socket that cannot be made is tried again
  // while the lock is kept, so no later launch becomes a second program; once
  // listening, it takes its name back whenever the name is removed.
  bool Listen(const HandOverPlace& place, std::optional<ProgramLock> lock = std::nullopt);
  // True while the socket is made and listened on.
  bool Listening() const { return listener_.valid(); }
  // Stops listening, lets the lock go and drops every connection unread.
  void Close();

  // No launch is taken while `mostWaiting` documents taken wait to be opened
  // (`waiting` tells how many), the launches being served counted as one each:
  // the others wait their turn in the system's queue.
  void WaitForRoom(std::function<size_t()> waiting, size_t mostWaiting);
  // A document handed over has opened: a step for the launches waiting their
  // turn, and maybe room for the next.
  void DocumentOpened();

  // How long connections accepted from now on are served.
  void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
  // The connections served now.
  int Connections() const { return static_cast<int>(connections_.size()); }

 private:
  class Connection;

  enum class Bound { Made, HeldByAnother, Failed };
  Bound Bind();
  void StopListening();
  void Accept();
  bool Ended(Connection* connection, bool complete);
  void KeepListening();
  bool HoldsTheName() const;
  bool HasRoom() const;

  std::function<bool(Documents, handover::Dropped)> received_;
  QTimer* watch_;
  std::optional<HandOverPlace> place_;
  std::optional<ProgramLock> lock_;
  Descriptor listener_;
  QSocketNotifier* incoming_ = nullptr;
  unsigned long long device_ = 0, inode_ = 0;  // of the socket file made
  std::vector<Connection*> connections_;
  std::chrono::milliseconds timeLimit_ = kTimeLimit;
  std::function<size_t()> waiting_;
  size_t mostWaiting_ = 0;
  // What the server logs once, until it is through it.
  enum class Event { AcceptFailed, Stranger, NameLost, NameHeld, BindFailed };
  OnceLog<Event> log_;
};

}  // namespace tesqa::gui
