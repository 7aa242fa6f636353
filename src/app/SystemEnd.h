#pragma once

#include <functional>

namespace tesqa::gui {

// The system asks the program to end by a signal: SIGTERM at a shutdown or a
// logout without a session manager (and `kill`), SIGHUP when the terminal or
// session it runs in goes, SIGINT for Ctrl+C in the terminal that started it.
//
// From this call on, such a signal only writes a byte to a pipe; the event loop
// reads it and calls `end`, once: a later signal changes nothing. Needs the
// application object. Without a pipe (logged) the signals end the program as
// they always do.
void ListenForSystemEnd(std::function<void()> end);

// Once the program has done what ending asks (its settings saved), ends the
// process by that signal with its default action, so that whoever sent it (a
// shell, a session) sees the program ended by it. Returns when no signal asked.
void EndBySystemSignal();

}  // namespace tesqa::gui
