#pragma once

#include <optional>
#include <string>

namespace tesqa::gui {

// One running program per user and display. The program that runs holds a lock
// file for its whole life (ProgramLock.h) and listens on a local socket beside it
// (LocalSocket.h), both in a folder that only the user may enter; a later launch
// hands its documents over there (HandOverClient.h, HandOverServer.h, in the form
// of HandOverMessage.h).
//
// Built on POSIX local sockets rather than QLocalServer: Qt 6.4's local server
// stops listening and deletes its name when one accept fails (as it does when the
// program runs out of file descriptors), and it cannot tell the user of the
// process at the other end, so it would take paths from, or send them to, a
// program of another user.

// The display of this session as the environment names it: the Wayland display
// when there is one, else the X display.
std::string SessionDisplay();

// The one name of `display` however it is spelt: an X display loses its screen
// number, and a local host ("unix", "localhost", this machine's own name) is
// dropped, so ":0.0", "localhost:0" and "unix:0" are all ":0"; a remote host
// stays ("otherhost:10"). Anything else (a Wayland display) stays as it is.
std::string NormalDisplayName(const std::string& display);

// The socket and the lock file of the running program.
struct HandOverPlace {
  std::string socket;
  std::string lock;
};

// The place for this user and `display` (in any spelling): the place of the
// program that runs, wherever it is; else in the runtime folder when it is the
// user's own with no access for others and can hold the lock and the socket (it
// takes the user's files, and nothing other than a socket stands at the socket's
// name), else in a folder the program makes for the user in the temporary folder
// and checks alike. None when neither can be had; the reason is logged once, and
// the program then runs without the hand-over rather than talk to another user.
// Needs no application object.
std::optional<HandOverPlace> FindHandOverPlace(const std::string& display);

}  // namespace tesqa::gui
