#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/Descriptor.h"

namespace tesqa::gui {

// The lock of the running program: held while the object lives, and let go by
// the system however the program ends. The lock file also counts the program's
// steps through its later launches (a launch taken, a document it handed over
// opened), so that a launch waiting its turn can tell a program working through
// its queue from one that has fallen silent.
class ProgramLock {
 public:
  enum class Taken { Yes, HeldByAnother, Failed };
  // Takes the lock in `file` (made when missing) unless a running program holds it.
  // A file found there is the lock: a program that ended, by a crash too, left it
  // behind, and nothing tells it from any other file. Only its first 8 bytes,
  // the count, are ever written.
  static std::optional<ProgramLock> Take(const std::string& file, Taken* taken = nullptr);

  // Counts one more step through the later launches.
  void CountStep();

 private:
  explicit ProgramLock(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;
  std::uint64_t steps_ = 0;
};

// True while a running program holds the lock of the lock file `file`.
bool LockHeld(const std::string& file);

// The count of steps of the program of the lock file `file`; none while the
// file cannot be read.
std::optional<std::uint64_t> StepsOf(const std::string& file);

}  // namespace tesqa::gui
