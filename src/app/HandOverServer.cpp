#include "app/HandOverServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <QSocketNotifier>
#include <QTimer>

#include "app/LocalSocket.h"
#include "model/Feedback.h"

namespace tesqa::gui {

namespace {

// What one read takes: all a served connection holds unread at a time.
constexpr size_t kReadChunk = 16 * 1024;
// Reads of one connection before the event loop runs again.
constexpr int kReadsAtOnce = 4;
// Launches that may wait in the system's queue while the program is busy.
constexpr int kBacklog = 64;
// How often the program checks that it still holds its name.
constexpr int kWatchMs = 1000;

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace

void LogHandOver(const std::string& what) {
  CurrentFeedback().SystemLog("Hand-over of a later launch: " + what);
}

// One later launch: its paths are taken as they come, within the bounds; what
// it may not send is dropped, counted, and logged once a connection.
class HandOverServer::Connection : public QObject {
 public:
  Connection(HandOverServer& server, Descriptor fd)
      : QObject(&server),
        server_(server),
        fd_(std::move(fd)),
        readable_(fd_.get(), QSocketNotifier::Read) {
    // One deadline for the whole connection: a sender that trickles its bytes
    // holds its place no longer than one that sends nothing.
    deadline_.setSingleShot(true);
    deadline_.setInterval(server.timeLimit_);
    connect(&deadline_, &QTimer::timeout, this, [this] {
      endings_(Ending::Late, "a connection not through within " +
                                 std::to_string(deadline_.interval()) + " ms was closed");
      End(false);
    });
    connect(&readable_, &QSocketNotifier::activated, this, [this] { Read(); });
    deadline_.start();
  }

  Documents TakeDocuments() { return reader_.TakeDocuments(); }
  const handover::Dropped& dropped() const { return reader_.dropped(); }

 private:
  // How a connection ends unserved, logged once a connection besides the rules
  // its message broke.
  enum class Ending { HungUp, Late };

  void Read() {
    char chunk[kReadChunk];
    for (int i = 0; i < kReadsAtOnce && !ended_; ++i) {
      const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        reader_.Take(chunk, chunk + n);
        LogBroken();
        if (reader_.complete()) Complete();
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return;
      } else {
        HungUp();
      }
    }
  }

  void LogBroken() {
    using handover::Reader;
    const unsigned broken = reader_.broken();
    if (broken & Reader::kTooLong) {
      rules_(Reader::kTooLong, "a path longer than " + std::to_string(handover::kMaxPathBytes) +
                                   " bytes was dropped");
    }
    if (broken & Reader::kRelative) rules_(Reader::kRelative, "a relative path was refused");
    if (broken & Reader::kTooMany) {
      rules_(Reader::kTooMany, "more than " + std::to_string(handover::kMaxPaths) +
                                   " paths from one launch: the rest was dropped");
    }
  }

  // The message has ended. A launch that has gone is not taken (it may have
  // given up waiting and told its user so); one that only said it sends no more
  // (a half-close) still waits for its answer.
  void Complete() {
    pollfd p{fd_.get(), 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) return HungUp();
    End(true);
  }

  // The launch has gone before its answer: nothing it sent is taken.
  void HungUp() {
    endings_(Ending::HungUp, "a launch hung up before its documents were taken");
    End(false);
  }

  // Ends the connection; a complete message is handed on, then acknowledged.
  void End(bool complete) {
    if (ended_) return;
    ended_ = true;
    deadline_.stop();
    readable_.setEnabled(false);
    if (server_.Ended(this, complete)) {
      ::send(fd_.get(), &handover::kAcknowledged, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    fd_.Reset();
  }

  HandOverServer& server_;
  Descriptor fd_;
  QSocketNotifier readable_;
  QTimer deadline_;
  handover::Reader reader_;
  OnceLog<handover::Reader::Broken> rules_;
  OnceLog<Ending> endings_;
  bool ended_ = false;
};

HandOverServer::HandOverServer(std::function<bool(Documents, handover::Dropped)> received,
                               QObject* parent)
    : QObject(parent), received_(std::move(received)), watch_(new QTimer(this)) {
  watch_->setInterval(kWatchMs);
  connect(watch_, &QTimer::timeout, this, [this] { KeepListening(); });
}

HandOverServer::~HandOverServer() {
  Close();
}

bool HandOverServer::Listen(const HandOverPlace& place, std::optional<ProgramLock> lock) {
  if (lock_ && place_ && place_->socket == place.socket) return true;
  Close();
  if (!lock) lock = ProgramLock::Take(place.lock);
  if (!lock) return false;  // another program runs
  lock_ = std::move(lock);
  place_ = place;
  log_.Clear();
  if (Bind() == Bound::HeldByAnother) {
    lock_.reset();
    place_.reset();
    return false;
  }
  // Listening or not, the watch keeps the name (and makes the socket it could not).
  watch_->start();
  return true;
}

void HandOverServer::WaitForRoom(std::function<size_t()> waiting, size_t mostWaiting) {
  waiting_ = std::move(waiting);
  mostWaiting_ = mostWaiting;
}

bool HandOverServer::HasRoom() const {
  return !waiting_ || waiting_() + connections_.size() < mostWaiting_;
}

void HandOverServer::DocumentOpened() {
  if (lock_) lock_->CountStep();
  if (incoming_ && HasRoom()) incoming_->setEnabled(true);
}

void HandOverServer::Close() {
  watch_->stop();
  for (Connection* connection : std::exchange(connections_, {})) delete connection;
  const bool ours = HoldsTheName();
  StopListening();
  if (ours) ::unlink(place_->socket.c_str());
  place_.reset();
  lock_.reset();
}

void HandOverServer::StopListening() {
  delete std::exchange(incoming_, nullptr);
  listener_.Reset();
  device_ = inode_ = 0;
}

HandOverServer::Bound HandOverServer::Bind() {
  const std::string& name = place_->socket;
  // A name that answers is a live program's, and stays. The lock is this
  // program's: a socket that does not answer, whatever keeps a launch from it
  // (refused, or a mode that lets no one in), was left behind by a program that
  // ended without closing it.
  int error = 0;
  if (ConnectTo(name, error).valid() || error == EAGAIN || error == EWOULDBLOCK) {
    log_(Event::NameHeld, "a live socket holds the name " + name);
    return Bound::HeldByAnother;
  }
  struct stat left {};
  if (error != ENOENT && ::lstat(name.c_str(), &left) == 0 && S_ISSOCK(left.st_mode)) {
    ::unlink(name.c_str());
  }
  sockaddr_un address;
  SocketAddress(name, address);
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  struct stat made {};
  if (!fd.valid() || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.get(), kBacklog) != 0 || ::lstat(name.c_str(), &made) != 0) {
    log_(Event::BindFailed,
         "the socket " + name + " cannot be made (" + Reason(errno) + "); it is tried again");
    return Bound::Failed;
  }
  log_.Again(Event::BindFailed);
  StopListening();
  listener_ = std::move(fd);
  device_ = made.st_dev;
  inode_ = made.st_ino;
  incoming_ = new QSocketNotifier(listener_.get(), QSocketNotifier::Read, this);
  connect(incoming_, &QSocketNotifier::activated, this, [this] { Accept(); });
  return Bound::Made;
}

bool HandOverServer::HoldsTheName() const {
  struct stat now {};
  return listener_.valid() && place_ && ::lstat(place_->socket.c_str(), &now) == 0 &&
         now.st_dev == device_ && now.st_ino == inode_;
}

void HandOverServer::Accept() {
  if (!incoming_) return;
  while (Connections() < kMaxConnections) {
    if (!HasRoom()) break;  // until a document has opened
    Descriptor fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd.valid()) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors, most likely: the launch waits in the system's queue
      // until one comes back.
      log_(Event::AcceptFailed,
           "a launch could not be taken (" + Reason(errno) + "); it waits until it can be");
      incoming_->setEnabled(false);
      return;
    }
    log_.Again(Event::AcceptFailed);
    if (!SameUser(fd.get())) {
      log_(Event::Stranger, "a connection of another user was refused");
      continue;
    }
    // The launch sends once it is served; the step tells the launches still
    // waiting that the program works through them.
    ::send(fd.get(), &handover::kServing, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    lock_->CountStep();
    connections_.push_back(new Connection(*this, std::move(fd)));
  }
  // Served the most, or no room for their documents: the rest wait, unread,
  // until one is through or a document has opened.
  incoming_->setEnabled(false);
}

bool HandOverServer::Ended(Connection* connection, bool complete) {
  std::erase(connections_, connection);
  Documents documents = connection->TakeDocuments();
  const handover::Dropped dropped = connection->dropped();
  connection->deleteLater();
  // A place and a descriptor have come back: a launch waiting may be served.
  if (incoming_) incoming_->setEnabled(true);
  return complete && received_(std::move(documents), dropped);
}

void HandOverServer::KeepListening() {
  if (!place_) return;
  if (!listener_.valid()) {
    Bind();  // the socket that could not be made at the start
  } else if (!HoldsTheName()) {
    log_(Event::NameLost, "the socket " + place_->socket + " was removed; it is made again");
    if (Bind() == Bound::Made) log_.Again(Event::NameLost);
  }
  // Launches that waited for a descriptor are taken now.
  if (incoming_) incoming_->setEnabled(true);
}

}  // namespace tesqa::gui
