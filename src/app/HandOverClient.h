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
    NoProgram,   // no program runs: this launch holds the lock and is the program
    Taken,       // the running program has queued them
    NotTaken,    // a program runs but did not take them; `why` says why
    Unanswered,  // the program was sent them, then fell silent before it said whether it took them
    Alone,       // no private place, or a stranger at it: run without the hand-over
  };
  Outcome outcome = Outcome::NoProgram;
  std::string why;
  std::optional<ProgramLock> lock;  // NoProgram: the lock, held
};

// Hands `documents` (none: the wish to see the program) to the program of
// `place`, for as long as that program shows it lives: while it takes launches
// (this one or others) or opens what they handed over, and while it answers
// this one. A launch refused for a full house waits its turn in the system's
// queue; one that finds the lock held and nobody listening waits for the program
// to listen; one that is closed without an answer (the program is ending) asks
// again. It gives up once the program has shown nothing for `silence`. Only a
// program of the same user is sent anything. Needs no application object and no
// display.
Delivery Deliver(const HandOverPlace& place, const Documents& documents,
                 std::chrono::milliseconds silence);

}  // namespace tesqa::gui
