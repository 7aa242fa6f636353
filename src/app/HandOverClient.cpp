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
using Outcome = Delivery::Outcome;
using Then = Delivery::Then;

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

  void SignOfLife() { since_ = Clock::now(); }
  // Takes in the steps the program counted in its lock file since it was last read.
  void ReadTheLock() {
    if (const auto steps = Steps(); steps != steps_) {
      steps_ = steps;
      SignOfLife();
    }
  }
  // True once the program has shown nothing for longer than allowed.
  bool TooLong() const { return Clock::now() - since_ >= allowed_; }
  // How long to wait before looking again, at least 1 ms.
  milliseconds Look() const {
    const auto left = std::chrono::duration_cast<milliseconds>(since_ + allowed_ - Clock::now());
    return std::clamp(left, milliseconds(1), kLook);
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
  silence.ReadTheLock();
  if (silence.TooLong()) return false;
  pollfd p{fd, events, 0};
  ::poll(&p, 1, int(silence.Look().count()));
  return true;
}

// What a launch heard from the program on its connection.
enum class Heard {
  Serving,       // it serves the connection
  Acknowledged,  // it took the documents
  Read,          // it read all that was sent
  Closed,        // it closed the connection, broke it, or said what it may not
  Silent,        // nothing before the silence grew too long
};

// What the program says next on the connection `fd`, waiting while it shows
// signs of life. The connection is read once more just before the launch gives
// up, so an answer that came at the last moment is never missed.
Heard NextWord(int fd, Silence& silence) {
  for (;;) {
    char word = 0;
    const ssize_t n = ::recv(fd, &word, 1, MSG_DONTWAIT);
    if (n == 1) {
      silence.SignOfLife();
      if (word == handover::kServing) return Heard::Serving;
      return word == handover::kAcknowledged ? Heard::Acknowledged : Heard::Closed;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Heard::Closed;
    if (!Await(fd, POLLIN, silence)) return Heard::Silent;
  }
}

// Sends all of `message` on the connection `fd`.
Heard SendAll(int fd, const std::string& message, Silence& silence) {
  for (size_t sent = 0; sent < message.size();) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
      silence.SignOfLife();  // it reads
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!Await(fd, POLLOUT, silence)) return Heard::Silent;
    } else {
      return Heard::Closed;
    }
  }
  return Heard::Read;
}

// How one exchange ended: what the launch heard at which step, and what it does then.
enum class Step { Served, Sent, Answered };
struct Exchanged {
  std::optional<Outcome> outcome;  // none: the launch asks again
  bool signOfLife;                 // when it asks again
};

// The end of an exchange in which the launch heard `heard` at `step`. A switch
// over each, so that no pair goes without its end.
constexpr Exchanged EndOf(Step step, Heard heard) {
  // The words that carry an exchange on (Serving once connected, Read once sent)
  // end none; out of their turn, as every other word out of its turn, they break
  // the exchange as a close does.
  switch (step) {
    case Step::Served:
    case Step::Sent:
      switch (heard) {
        // Nothing is sent before the program serves the connection, and a
        // message that did not end is never taken: a launch that gives up now
        // has sent nothing the program could have taken.
        case Heard::Silent:
          return {Outcome::Silent, false};
        // Closed before it was served: the program has gone, or had no room.
        // Closed once served, without an answer: a program that is ending takes
        // nothing, and the launch asks again until it has gone and then runs as
        // the program.
        case Heard::Closed:
        case Heard::Serving:
        case Heard::Acknowledged:
        case Heard::Read:
          return {std::nullopt, step == Step::Sent};
      }
      break;
    case Step::Answered:
      switch (heard) {
        case Heard::Acknowledged:
          return {Outcome::Taken, true};
        case Heard::Silent:
          return {Outcome::Unanswered, false};
        case Heard::Closed:
        case Heard::Serving:
        case Heard::Read:
          return {std::nullopt, true};
      }
      break;
  }
  // Only values cast from outside the enums: the launch asks again.
  return {std::nullopt, false};
}

Exchanged Exchange(int fd, const std::string& message, Silence& waiting,
                   milliseconds allowedSilence) {
  if (const Heard heard = NextWord(fd, waiting); heard != Heard::Serving) {
    return EndOf(Step::Served, heard);
  }
  // Served, the program answers within its own time limit: from now on only its
  // words on this connection count.
  Silence answer({}, allowedSilence);
  if (const Heard heard = SendAll(fd, message, answer); heard != Heard::Read) {
    return EndOf(Step::Sent, heard);
  }
  return EndOf(Step::Answered, NextWord(fd, answer));
}

// What a connection that could not be made tells, once the program has been
// silent too long.
Outcome NotConnected(int error) {
  switch (error) {
    case ENOENT:
    case ECONNREFUSED:
      return Outcome::NotListening;
    case EAGAIN:
      return Outcome::TooBusy;
    default:
      return Outcome::Unreachable;
  }
}

}  // namespace

Then ThenOf(Outcome outcome) {
  // A switch, so that the compiler names an outcome left out.
  switch (outcome) {
    case Outcome::NoProgram:
      return Then::RunAsTheProgram;
    case Outcome::Taken:
      return Then::End;
    case Outcome::Silent:
    case Outcome::Closed:
    case Outcome::NotListening:
    case Outcome::TooBusy:
    case Outcome::Unreachable:
    case Outcome::Unanswered:
      return Then::TellAndEnd;
    case Outcome::Stranger:
    case Outcome::NoLock:
      return Then::RunAlone;
  }
  // Only a value cast from outside the enum: the user is told.
  return Then::TellAndEnd;
}

std::string WhyOf(const Delivery& delivery, const HandOverPlace& place) {
  const auto waited = [&] {
    return std::to_string((delivery.silence.count() + 999) / 1000) + " s";
  };
  switch (delivery.outcome) {
    case Outcome::NoProgram:
    case Outcome::Taken:
      return "";
    case Outcome::Silent:
    case Outcome::Unanswered:
      return "it did not answer within " + waited();
    case Outcome::Closed:
      return "it closed the connection without taking them";
    case Outcome::NotListening:
      return "it does not listen for later launches";
    case Outcome::TooBusy:
      return "it is too busy to take more launches";
    case Outcome::Unreachable:
      return std::string("the connection failed: ") + std::strerror(delivery.error);
    case Outcome::Stranger:
      return place.socket + " is held by a program of another user";
    case Outcome::NoLock:
      return place.lock + ": " + std::strerror(delivery.error);
  }
  return "";
}

Delivery Deliver(const HandOverPlace& place, const Documents& documents, milliseconds silence) {
  const std::string message = handover::Message(documents);
  Silence program(place.lock, silence);
  auto ended = [&](Outcome outcome, int error = 0) {
    return Delivery{outcome, silence, error, std::nullopt};
  };
  milliseconds pause = kFirstPause;
  for (;;) {
    int error = 0;
    // A full house is waited on in the system's queue, where the launches are
    // woken in turn as the program takes them.
    Descriptor fd = ConnectTo(place.socket, error, program.Look());
    const bool fullHouse = error == EAGAIN || error == EWOULDBLOCK;
    Outcome givenUp = Outcome::Closed;
    if (fd.valid()) {
      if (!SameUser(fd.get())) return ended(Outcome::Stranger);
      const Exchanged exchanged = Exchange(fd.get(), message, program, silence);
      if (exchanged.outcome) return ended(*exchanged.outcome);
      if (exchanged.signOfLife) program.SignOfLife();
    } else if (fullHouse) {
      givenUp = Outcome::TooBusy;
    } else {
      // Nobody answers: no program runs unless one holds the lock, starting up,
      // taking its name back or unable to make its socket. A socket nobody
      // answers at, whatever keeps a launch from it, was left behind.
      ProgramLock::Taken taken;
      if (auto lock = ProgramLock::Take(place.lock, &taken)) {
        return {Outcome::NoProgram, silence, 0, std::move(lock)};
      }
      if (taken == ProgramLock::Taken::Failed) return ended(Outcome::NoLock, errno);
      givenUp = NotConnected(error);
    }
    program.ReadTheLock();
    if (program.TooLong()) return ended(givenUp, error);
    if (!fullHouse) {  // a full house was waited on already
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, kLongestPause);
    }
  }
}

}  // namespace tesqa::gui
