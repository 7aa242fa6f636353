#include "app/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tesqa::gui {

std::optional<ProgramLock> ProgramLock::Take(const std::string& file, Taken* taken) {
  Taken ignored;
  Taken& result = taken ? *taken : ignored;
  Descriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
  if (!fd.valid()) {
    result = Taken::Failed;
    return std::nullopt;
  }
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    result = errno == EWOULDBLOCK ? Taken::HeldByAnother : Taken::Failed;
    return std::nullopt;
  }
  result = Taken::Yes;
  return ProgramLock(std::move(fd));
}

void ProgramLock::CountStep() {
  ++steps_;
  // Only a sign of life: a write that fails makes waiting launches give up sooner.
  (void)!::pwrite(fd_.get(), &steps_, sizeof steps_, 0);
}

bool LockHeld(const std::string& file) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return false;
  // A shared lock for a moment, let go as the descriptor closes: a launch that
  // takes the lock meanwhile finds it held and tries again.
  while (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
    if (errno != EINTR) return errno == EWOULDBLOCK;
  }
  return false;
}

std::optional<std::uint64_t> StepsOf(const std::string& file) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  std::uint64_t count = 0;  // no step while the file is empty
  if (::pread(fd.get(), &count, sizeof count, 0) < 0) return std::nullopt;
  return count;
}

}  // namespace tesqa::gui
