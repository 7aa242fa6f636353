#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/HandOverMessage.h"
#include "app/HandOverPlace.h"

namespace tesqa::gui {

// What became of a launch's documents.
struct Delivery {
  enum class Outcome {
    NoProgram,  // no program runs: this launch holds the lock and is the program
    Taken,      // the running program has queued them
    NotTaken,   // a program runs but did not take them; `why` says why
    Alone,      // no private place, or a stranger at it: run without the hand-over
  };
  Outcome outcome = Outcome::NoProgram;
  std::string why;
  std::optional<ProgramLock> lock;  // NoProgram: the lock, held
};

// Hands `documents` (none: the wish to see the program) to the program of
// `place`. A live program that is busy, has not listened yet, or is ending and
// closes without taking them, is tried again until `patience` has passed; it then
// has as long again to acknowledge. Only a program of the same user is sent
// anything. Needs no application object and no display.
Delivery Deliver(const HandOverPlace& place, const Documents& documents,
                 std::chrono::milliseconds patience);

}  // namespace tesqa::gui
