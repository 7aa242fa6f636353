#pragma once

#include <sys/un.h>

#include <chrono>
#include <string>

#include "model/Descriptor.h"

namespace tesqa::gui {

// The address of the local socket `name`; false when the name does not fit.
bool SocketAddress(const std::string& name, sockaddr_un& address);

// A connection to the local socket `name`, which never blocks once made. A
// listener whose queue is full is waited on, in the system's own queue, for at
// most `wait`; `error` says why there is no connection (EAGAIN: still full).
Descriptor ConnectTo(const std::string& name, int& error,
                     std::chrono::milliseconds wait = std::chrono::milliseconds(0));

// True when the process at the other end of the local socket `fd` runs as this user.
bool SameUser(int fd);

}  // namespace tesqa::gui
