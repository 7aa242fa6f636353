#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/HandOverMessage.h"
#include "app/HandOverPlace.h"
#include "app/ProgramLock.h"

namespace tesqa::gui {

// What became of a launch's documents.
struct Delivery {
  enum class Outcome {
    NoProgram,  // no program runs: this launch holds the lock and is the program
    Taken,      // the running program has queued them
    // A program runs and did not take them; nothing sent could have been taken:
    Silent,        // it showed no sign of life for the silence allowed
    Closed,        // it closed the connection without taking them, and lives on
    NotListening,  // it holds the lock and does not listen
    TooBusy,       // its queue of waiting launches stayed full
    Unreachable,   // the connection failed otherwise (`error`)
    // A program runs and was sent them, then fell silent before it said whether it took them.
    Unanswered,
    // No hand-over: the launch runs as a program of its own.
    Stranger,  // a program of another user holds the socket
    NoLock,    // the lock file cannot be had (`error`)
  };
  // What the launch does next.
  enum class Then {
    RunAsTheProgram,  // this launch is the program
    End,              // handed over
    TellAndEnd,       // the user is told which documents were not handed over, and why
    RunAlone,         // the reason is logged; the launch runs without the hand-over
  };

  Outcome outcome = Outcome::NoProgram;
  std::chrono::milliseconds silence{0};  // the silence allowed
  int error = 0;                         // the system's error, where the outcome names one
  std::optional<ProgramLock> lock;       // NoProgram: the lock, held
};

// What the launch does after `outcome`.
Delivery::Then ThenOf(Delivery::Outcome outcome);
// Why the documents were not handed over, in the user's words, for the place
// `place`; empty for an outcome that needs no reason.
std::string WhyOf(const Delivery& delivery, const HandOverPlace& place);

// Hands `documents` (none: the wish to see the program) to the program of
// `place`, for as long as that program shows it lives: while it takes launches
// (this one or others) or opens what they handed over, and while it answers
// this one. A launch refused for a full house waits its turn in the system's
// queue; one that finds the lock held and nobody listening waits for the program
// to listen; one that is closed without an answer (the program is ending) asks
// again. It gives up once the program has shown nothing for `silence`. A socket
// that does not answer while nobody holds the lock was left behind: the launch
// is the program. Only a program of the same user is sent anything. Needs no
// application object and no display.
Delivery Deliver(const HandOverPlace& place, const Documents& documents,
                 std::chrono::milliseconds silence);

}  // namespace tesqa::gui
