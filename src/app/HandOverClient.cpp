#include "app/HandOverClient.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "app/LocalSocket.h"

namespace tesqa::gui {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long one wait lasts before a launch looks again for signs of the program's life.
constexpr milliseconds kLook{1000};
// The pauses between tries while nobody listens or the program asks again later.
constexpr milliseconds kFirstPause{10};
constexpr milliseconds kLongestPause{200};

// How long the running program has shown no sign of life to a launch: a step
// through its later launches (counted in its lock file), or a word to this launch.
class Silence {
 public:
  // `lockFile`: the program's lock file, whose count is watched; empty: only
  // words to this launch count.
  Silence(std::string lockFile, milliseconds allowed)
      : lockFile_(std::move(lockFile)), allowed_(allowed), steps_(Steps()) {}

  void Heard() { since_ = Clock::now(); }
  // True once the program has shown nothing for longer than allowed.
  bool TooLong() {
    if (const auto steps = Steps(); steps != steps_) {
      steps_ = steps;
      Heard();
    }
    return Clock::now() - since_ >= allowed_;
  }
  // How long to wait before looking again, at least 1 ms.
  milliseconds Look() const {
    const auto left = std::chrono::duration_cast<milliseconds>(since_ + allowed_ - Clock::now());
    return std::clamp(left, milliseconds(1), kLook);
  }
  // The silence allowed, as the user is told it.
  std::string Told() const {
    return "it did not answer within " + std::to_string((allowed_.count() + 999) / 1000) + " s";
  }

 private:
  std::optional<std::uint64_t> Steps() const {
    return lockFile_.empty() ? std::nullopt : StepsOf(lockFile_);
  }

  std::string lockFile_;
  milliseconds allowed_;
  std::optional<std::uint64_t> steps_;
  Clock::time_point since_ = Clock::now();
};

// Waits until `fd` is ready for `events` or it is time to look again for signs
// of life; false once the program has been silent too long.
bool Await(int fd, short events, Silence& silence) {
  if (silence.TooLong()) return false;
  pollfd p{fd, events, 0};
  ::poll(&p, 1, int(silence.Look().count()));
  return true;
}

// What the program said on a connection.
enum Word : int {
  kClosed = -1,  // it closed the connection, or it broke
  kSilent = -2,  // nothing before the silence grew too long
};

// The next byte the program sends on the connection `fd`, waiting while it
// shows signs of life. The connection is read once more just before the launch
// gives up, so an answer that came at the last moment is never missed.
int NextWord(int fd, Silence& silence) {
  for (;;) {
    char word = 0;
    const ssize_t n = ::recv(fd, &word, 1, MSG_DONTWAIT);
    if (n == 1) {
      silence.Heard();
      return static_cast<unsigned char>(word);
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return kClosed;
    if (!Await(fd, POLLIN, silence)) return kSilent;
  }
}

// Sends all of `message` on the connection `fd`: kClosed when the program closed
// it, kSilent when it stopped reading for too long, else 0.
int SendAll(int fd, const std::string& message, Silence& silence) {
  for (size_t sent = 0; sent < message.size();) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      silence.Heard();  // it reads
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!Await(fd, POLLOUT, silence)) return kSilent;
    } else {
      return kClosed;
    }
  }
  return 0;
}

// How the program answered one connection.
enum class Answer {
  Acknowledged,
  NotServed,   // it closed the connection before serving it: it has gone, or refused
  Refused,     // it served the connection and closed it without taking them: it is ending
  Silent,      // it fell silent before it could take them
  Unanswered,  // it was sent them and fell silent before it answered
};

Answer Exchange(int fd, const std::string& message, Silence& waiting, milliseconds allowedSilence) {
  // Nothing is sent before the program serves this connection: a launch that
  // gives up before has sent nothing it could take.
  switch (NextWord(fd, waiting)) {
    case handover::kServing:
      break;
    case kSilent:
      return Answer::Silent;
    default:
      return Answer::NotServed;
  }
  // Served, the program answers within its own time limit: from now on only its
  // words on this connection count.
  Silence answer({}, allowedSilence);
  switch (SendAll(fd, message, answer)) {
    case kSilent:
      return Answer::Silent;  // a message that did not end is never taken
    case kClosed:
      return Answer::Refused;
  }
  switch (NextWord(fd, answer)) {
    case handover::kAcknowledged:
      return Answer::Acknowledged;
    case kSilent:
      return Answer::Unanswered;
    default:
      return Answer::Refused;
  }
}

Delivery Told(Delivery::Outcome outcome, std::string why) {
  return {outcome, std::move(why), std::nullopt};
}

}  // namespace

Delivery Deliver(const HandOverPlace& place, const Documents& documents, milliseconds silence) {
  using Outcome = Delivery::Outcome;
  const std::string message = handover::Message(documents);
  Silence program(place.lock, silence);
  milliseconds pause = kFirstPause;
  auto rest = [&] {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  };
  for (;;) {
    int error = 0;
    // A full house is waited on in the system's queue, where the launches are
    // woken in turn as the program takes them.
    Descriptor fd = ConnectTo(place.socket, error, program.Look());
    if (fd.valid()) {
      if (!SameUser(fd.get())) {
        return Told(Outcome::Alone, place.socket + " is held by a program of another user");
      }
      switch (Exchange(fd.get(), message, program, silence)) {
        case Answer::Acknowledged:
          return Told(Outcome::Taken, {});
        case Answer::Silent:
          return Told(Outcome::NotTaken, program.Told());
        case Answer::Unanswered:
          return Told(Outcome::Unanswered, program.Told());
        case Answer::Refused:
          // A program that is ending takes nothing: the launch asks again until
          // it has gone, and then runs as the program.
          program.Heard();
          break;
        case Answer::NotServed:
          break;
      }
      fd.Reset();
      if (program.TooLong()) {
        return Told(Outcome::NotTaken, "it closed the connection without taking them");
      }
      rest();
      continue;
    }
    const bool nobodyListens = error == ENOENT || error == ECONNREFUSED;
    if (nobodyListens) {
      // Nobody listens: no program runs unless one holds the lock, starting up,
      // taking its name back or unable to make its socket.
      ProgramLock::Taken taken;
      if (auto lock = ProgramLock::Take(place.lock, &taken)) {
        return {Outcome::NoProgram, {}, std::move(lock)};
      }
      if (taken == ProgramLock::Taken::Failed) {
        return Told(Outcome::Alone, place.lock + ": " + std::strerror(errno));
      }
    }
    const bool fullHouse = error == EAGAIN || error == EWOULDBLOCK;
    if (program.TooLong()) {
      return Told(Outcome::NotTaken,
                  nobodyListens ? "it does not listen for later launches"
                  : fullHouse   ? "it is too busy to take more launches"
                                : "the connection failed: " + std::string(std::strerror(error)));
    }
    if (!fullHouse) rest();  // a full house was waited on already
  }
}

}  // namespace tesqa::gui
