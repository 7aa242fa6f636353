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

// Every outcome: what the launch does next, and why its documents were not
// handed over, in the user's words ("%s": the silence allowed, the system's
// error or the socket, as the outcome names).
struct OutcomeRow {
  Outcome outcome;
  Then then;
  const char* why;
};
constexpr OutcomeRow kOutcomes[] = {
    {Outcome::NoProgram, Then::RunAsTheProgram, ""},
    {Outcome::Taken, Then::End, ""},
    {Outcome::Silent, Then::TellAndEnd, "it did not answer within %s"},
    {Outcome::Closed, Then::TellAndEnd, "it closed the connection without taking them"},
    {Outcome::NotListening, Then::TellAndEnd, "it does not listen for later launches"},
    {Outcome::TooBusy, Then::TellAndEnd, "it is too busy to take more launches"},
    {Outcome::Unreachable, Then::TellAndEnd, "the connection failed: %s"},
    {Outcome::Unanswered, Then::TellAndEnd, "it did not answer within %s"},
    {Outcome::Stranger, Then::RunAlone, "%s is held by a program of another user"},
    {Outcome::NoLock, Then::RunAlone, "%s"},
};

const OutcomeRow& RowOf(Outcome outcome) {
  return *std::find_if(std::begin(kOutcomes), std::end(kOutcomes),
                       [&](const OutcomeRow& row) { return row.outcome == outcome; });
}

// How long the running program has shown no sign of life to a launch: a step
// through its later launches (counted in its lock file), or a word to this launch.
class Silence {
 public:
  // `lockFile`: the program's lock file, whose count is watched; empty: only
  // words to this launch count.
  Silence(std::string lockFile, milliseconds allowed)
      : lockFile_(std::move(lockFile)), allowed_(allowed), steps_(Steps()) {}

  void Heard() { since_ = Clock::now(); }
  // Takes in the steps the program counted in its lock file since it was last read.
  void ReadTheLock() {
    if (const auto steps = Steps(); steps != steps_) {
      steps_ = steps;
      Heard();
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
      silence.Heard();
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
      silence.Heard();  // it reads
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!Await(fd, POLLOUT, silence)) return Heard::Silent;
    } else {
      return Heard::Closed;
    }
  }
  return Heard::Read;
}

// How one exchange ended: at which step the launch heard what.
enum class Step { Served, Sent, Answered };
struct ExchangeRow {
  Step step;
  Heard heard;
  std::optional<Outcome> outcome;  // none: the launch asks again
  bool signOfLife;                 // when it asks again
};
constexpr ExchangeRow kExchanges[] = {
    // Nothing is sent before the program serves the connection: a launch that
    // gives up before has sent nothing it could take.
    {Step::Served, Heard::Silent, Outcome::Silent, false},
    // Closed before it was served: the program has gone, or had no room.
    {Step::Served, Heard::Closed, std::nullopt, false},
    // A message that did not end is never taken.
    {Step::Sent, Heard::Silent, Outcome::Silent, false},
    // Closed once served, without an answer: a program that is ending takes
    // nothing, and the launch asks again until it has gone and then runs as the program.
    {Step::Sent, Heard::Closed, std::nullopt, true},
    {Step::Answered, Heard::Closed, std::nullopt, true},
    {Step::Answered, Heard::Acknowledged, Outcome::Taken, true},
    {Step::Answered, Heard::Silent, Outcome::Unanswered, false},
};

const ExchangeRow& RowOf(Step step, Heard heard) {
  const auto* found = std::find_if(std::begin(kExchanges), std::end(kExchanges), [&](auto& row) {
    return row.step == step && row.heard == heard;
  });
  // A word out of its turn breaks the exchange, as a close does.
  return found != std::end(kExchanges) ? *found : RowOf(step, Heard::Closed);
}

const ExchangeRow& Exchange(int fd, const std::string& message, Silence& waiting,
                            milliseconds allowedSilence) {
  if (const Heard heard = NextWord(fd, waiting); heard != Heard::Serving) {
    return RowOf(Step::Served, heard);
  }
  // Served, the program answers within its own time limit: from now on only its
  // words on this connection count.
  Silence answer({}, allowedSilence);
  if (const Heard heard = SendAll(fd, message, answer); heard != Heard::Read) {
    return RowOf(Step::Sent, heard);
  }
  return RowOf(Step::Answered, NextWord(fd, answer));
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
  return RowOf(outcome).then;
}

std::string WhyOf(const Delivery& delivery, const HandOverPlace& place) {
  std::string why = RowOf(delivery.outcome).why;
  if (const size_t at = why.find("%s"); at != std::string::npos) {
    std::string detail;
    switch (delivery.outcome) {
      case Outcome::Silent:
      case Outcome::Unanswered:
        detail = std::to_string((delivery.silence.count() + 999) / 1000) + " s";
        break;
      case Outcome::Stranger:
        detail = place.socket;
        break;
      case Outcome::NoLock:
        detail = place.lock + ": " + std::strerror(delivery.error);
        break;
      default:
        detail = std::strerror(delivery.error);
        break;
    }
    why.replace(at, 2, detail);
  }
  return why;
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
      const ExchangeRow& exchanged = Exchange(fd.get(), message, program, silence);
      if (exchanged.outcome) return ended(*exchanged.outcome);
      if (exchanged.signOfLife) program.Heard();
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
