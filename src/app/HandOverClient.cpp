#include "app/HandOverClient.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace tesqa::gui {

namespace {

using Clock = std::chrono::steady_clock;

// How long a launch waits between tries.
constexpr std::chrono::milliseconds kRetry{20};

// Waits until `fd` is ready for `events` or `deadline` has passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, int(std::min<long long>(left, 1000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// How the program answered a message.
enum class Answer {
  Acknowledged,
  Closed,  // it closed the connection without taking them: it may be ending
  Silent,  // nothing within the patience
};

// Sends `message` on the connection `fd` and waits for the acknowledgement.
Answer Exchange(int fd, const std::string& message, std::chrono::milliseconds patience) {
  const auto deadline = Clock::now() + patience;
  for (size_t sent = 0; sent < message.size();) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!WaitFor(fd, POLLOUT, deadline)) return Answer::Silent;
    } else {
      return Answer::Closed;
    }
  }
  for (;;) {
    char answer = 0;
    const ssize_t n = ::recv(fd, &answer, 1, 0);
    if (n == 1) return answer == handover::kAcknowledged ? Answer::Acknowledged : Answer::Closed;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      return Answer::Closed;
    }
    if (!WaitFor(fd, POLLIN, deadline)) return Answer::Silent;
  }
}

Delivery NotTaken(std::string why) {
  return {Delivery::Outcome::NotTaken, std::move(why), std::nullopt};
}

}  // namespace

Delivery Deliver(const HandOverPlace& place, const Documents& documents,
                 std::chrono::milliseconds patience) {
  const std::string message = handover::Message(documents);
  const auto deadline = Clock::now() + patience;
  for (;;) {
    int error = 0;
    Descriptor fd = ConnectTo(place.socket, error);
    if (fd.valid()) {
      if (!SameUser(fd.get())) {
        return {Delivery::Outcome::Alone, place.socket + " is held by a program of another user",
                std::nullopt};
      }
      switch (Exchange(fd.get(), message, patience)) {
        case Answer::Acknowledged:
          return {Delivery::Outcome::Taken, {}, std::nullopt};
        case Answer::Silent:
          return NotTaken("it did not answer within " +
                          std::to_string((patience.count() + 999) / 1000) + " s");
        case Answer::Closed:
          // A program that is ending takes nothing: the launch waits for it to go.
          if (Clock::now() >= deadline) {
            return NotTaken("it closed the connection without taking them");
          }
          break;
      }
      fd.Reset();
      std::this_thread::sleep_for(kRetry);
      continue;
    }
    const bool nobodyListens = error == ENOENT || error == ECONNREFUSED;
    if (nobodyListens) {
      // Nobody listens: no program runs unless one holds the lock, starting up
      // or taking its name back.
      ProgramLock::Taken taken;
      if (auto lock = ProgramLock::Take(place.lock, &taken)) {
        return {Delivery::Outcome::NoProgram, {}, std::move(lock)};
      }
      if (taken == ProgramLock::Taken::Failed) {
        return {Delivery::Outcome::Alone, place.lock + ": " + std::strerror(errno), std::nullopt};
      }
    }
    if (Clock::now() >= deadline) {
      return NotTaken(nobodyListens ? "it does not listen for later launches"
                      : error == EAGAIN || error == EWOULDBLOCK
                          ? "it is too busy to take more launches"
                          : "the connection failed: " + std::string(std::strerror(error)));
    }
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace tesqa::gui
