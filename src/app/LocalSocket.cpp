#include "app/LocalSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tesqa::gui {

bool SocketAddress(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.data(), name.size());
  return true;
}

Descriptor ConnectTo(const std::string& name, int& error, std::chrono::milliseconds wait) {
  sockaddr_un address;
  if (!SocketAddress(name, address)) {
    error = ENAMETOOLONG;
    return Descriptor();
  }
  // A blocking connect to a full listener sleeps in the system's queue and is
  // woken in turn as the listener accepts; the send time-out bounds that sleep.
  const bool waits = wait.count() > 0;
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (waits ? 0 : SOCK_NONBLOCK), 0));
  if (!fd.valid()) {
    error = errno;
    return fd;
  }
  if (waits) {
    const timeval limit{time_t(wait.count() / 1000), suseconds_t(wait.count() % 1000 * 1000)};
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
      error = errno;
      return Descriptor();
    }
  }
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A wait cut short by a signal is a full house still.
    error = errno == EINTR ? EAGAIN : errno;
    return Descriptor();
  }
  if (waits && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK) != 0) {
    error = errno;
    return Descriptor();
  }
  return fd;
}

bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

}  // namespace tesqa::gui
