#include "app/SystemEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "model/Feedback.h"

namespace tesqa::gui {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's end the handler writes to; set before any handler is installed and
// never closed, so that no handler ever writes to a descriptor that meanwhile
// names another file.
int gSignalled = -1;
int gEndedBy = 0;

// Async-signal-safe: one write, errno as it was.
void OnSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(gSignalled, &byte, 1);
  errno = saved;
}

}  // namespace

void ListenForSystemEnd(std::function<void()> end) {
  int ends[2];
  // Neither end blocks: a handler never waits on a full pipe, the reader never
  // on an empty one.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    CurrentFeedback().SystemLog(
        std::string("The system's signals end TesQACheck without saving: no pipe: ") +
        std::strerror(errno));
    return;
  }
  gSignalled = ends[1];
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, fd = ends[0], end = std::move(end)] {
                     unsigned char byte = 0;
                     while (::read(fd, &byte, 1) == 1) {
                       if (gEndedBy == 0) gEndedBy = byte;
                     }
                     // Ending is asked once: later signals stay unread.
                     notifier->setEnabled(false);
                     end();
                   });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  // A read or write the signal interrupts goes on: a document being read is not
  // refused for it.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

void EndBySystemSignal() {
  if (gEndedBy == 0) return;
  std::signal(gEndedBy, SIG_DFL);
  std::raise(gEndedBy);
}

}  // namespace tesqa::gui
