#include "app/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <system_error>

#include "app/ByteDigest.h"
#include "model/Descriptor.h"
#include "model/Errors.h"
#include "model/Feedback.h"

namespace tesqa {
namespace {

std::string Quoted(const std::filesystem::path& path) {
  return "\"" + path.string() + "\"";
}

[[noreturn]] void Fail(const std::string& what, int error) {
  throw IOError(what + ": " + std::strerror(error));
}

// The temporary files of `target` are named "." + its name + ".tesqa-save-" +
// six letters or digits (mkstemp's XXXXXX): a name no user gives a file of
// their own (".TesQAPrefs.backup" is one), so only saves' leftovers are swept.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".tesqa-save-";
}

bool IsTemporaryOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Whether `fd` is the file that `path` names.
bool IsNamedBy(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the temporary `path` unless a running save holds it: a save keeps its
// temporary locked from its creation to its rename, and the lock goes with the
// process, so a temporary that can be locked was left by a save that ended
// without its rename (a crash, a kill, a power loss).
void RemoveUnlessHeld(const std::string& path) {
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return;  // gone, a link, or not ours to read: it stays
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && IsNamedBy(fd.get(), path)) {
    ::unlink(path.c_str());  // one that cannot go stays; the save goes on
  }
}

constexpr long kNanosecondsPerMillisecond = 1'000'000;

// The nanoseconds of the modification time that mark a save of the file `inode`
// made in the millisecond `millisecond` of the second `second`.
long SavedMark(ino_t inode, time_t second, long millisecond) {
  const int64_t fields[] = {static_cast<int64_t>(inode), second, millisecond};
  ByteDigest digest;
  digest.Add(reinterpret_cast<const char*>(fields), sizeof fields);
  return static_cast<long>(digest.Value() % 1'000'000'000);
}

// Marks the file `fd` as saved now, by the system's clock as it stood at its last
// tick: no later change is given an earlier change time, however fine the times
// the system gives (as it does within the tick of a change it was asked about).
void Mark(int fd) {
  struct stat st {};
  struct timespec now {};
  if (::fstat(fd, &st) != 0 || ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return;
  const struct timespec times[2] = {
      {0, UTIME_OMIT},
      {now.tv_sec, SavedMark(st.st_ino, now.tv_sec, now.tv_nsec / kNanosecondsPerMillisecond)}};
  ::futimens(fd, times);  // a file left unmarked is only read twice
}

// Owns the temporary file until it has been renamed over the target, and holds
// its lock all that time.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    // A cleaner that took the new file for a leftover before it was locked has
    // removed it: another name is tried.
    for (int attempt = 0; !fd_.valid(); ++attempt) {
      std::string pattern = (target.parent_path() / (TemporaryPrefix(target) + "XXXXXX")).string();
      Descriptor fd(::mkstemp(pattern.data()));
      if (!fd.valid()) Fail("could not create a file beside " + Quoted(target), errno);
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && IsNamedBy(fd.get(), pattern)) {
        fd_ = std::move(fd);
        path_ = pattern;
      } else if (attempt == 8) {
        Fail("could not create a file beside " + Quoted(target), EBUSY);
      }
    }
  }
  // Removed while still locked; the descriptor closes after.
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(const std::string& bytes, const std::filesystem::path& target) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_.get(), data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("could not write " + Quoted(target), errno);
      data += n;
      left -= static_cast<size_t>(n);
    }
  }

  void Commit(const std::filesystem::path& target, mode_t mode) {
    if (::fchmod(fd_.get(), mode) != 0) Fail("could not write " + Quoted(target), errno);
    if (::fsync(fd_.get()) != 0) Fail("could not write " + Quoted(target), errno);
    // Marked before the rename, so that no other writer can come between.
    Mark(fd_.get());
    // Renamed while still locked: until then no cleaner may take it.
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      Fail("could not replace " + Quoted(target), errno);
    }
    path_.clear();
    fd_.Reset();  // the bytes are on the disk already
  }

 private:
  Descriptor fd_;
  std::string path_;
};

// The mode of the file being replaced, or what a newly created file would get.
mode_t ModeFor(const std::filesystem::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncFolder(const std::filesystem::path& folder) {
  const Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (!fd.valid()) return;  // the rename has happened; only its durability is at stake
  ::fsync(fd.get());
}

}  // namespace

void RemoveInterruptedSaves(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  // A save of a link writes beside the file the link names.
  fs::path file;
  try {
    file = FollowLinks(target);
  } catch (const IOError&) {
    return;  // no save can write there either
  }
  const std::string prefix = TemporaryPrefix(file);
  const fs::path folder = file.parent_path().empty() ? "." : file.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsTemporaryOf(it->path().filename().string(), prefix)) RemoveUnlessHeld(it->path());
  }
}

std::filesystem::path FollowLinks(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  fs::path file = target;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(file, ec)) return file;
    if (hops == 40) Fail("could not follow the link " + Quoted(target), ELOOP);
    const fs::path next = fs::read_symlink(file, ec);
    if (ec) Fail("could not follow the link " + Quoted(target), ec.value());
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
}

void WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::ostream&)>& write) {
  // A link is kept and the file it points to replaced (or created).
  std::error_code ec;
  const std::filesystem::path file = FollowLinks(target);
  // Only a regular file is ever replaced: a rename over a folder fails, and one over a
  // pipe or a device (a preferences file linked to /dev/null) would destroy it.
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::directory) {
    throw IOError("could not replace " + Quoted(file) + ": it is a folder");
  }
  if (std::filesystem::exists(status) && status.type() != std::filesystem::file_type::regular) {
    throw IOError("could not replace " + Quoted(file) + ": it is not a regular file");
  }

  // A file the user may not write stays, as it would for a write in place.
  if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0) {
    Fail("could not write " + Quoted(file), errno);
  }

  std::ostringstream bytes;
  write(bytes);
  if (!bytes) throw IOError("could not write " + Quoted(file));

  RemoveInterruptedSaves(file);
  TemporaryFile temporary(file);
  temporary.Write(bytes.str(), file);
  temporary.Commit(file, ModeFor(file));
  SyncFolder(file.parent_path());
}

bool UnchangedSinceSaved(const struct stat& file) {
  // The millisecond of the mark lies in the span before the file's last change,
  // and in the second of its modification time.
  const int64_t changed =
      int64_t{file.st_ctim.tv_sec} * 1000 + file.st_ctim.tv_nsec / kNanosecondsPerMillisecond;
  const int64_t second = file.st_mtim.tv_sec;
  for (int64_t at = std::max(changed - kSaveMarkSpan.count(), second * 1000);
       at <= std::min(changed, second * 1000 + 999); ++at) {
    if (file.st_mtim.tv_nsec ==
        SavedMark(file.st_ino, second, static_cast<long>(at - second * 1000))) {
      return true;
    }
  }
  return false;
}

bool SaveFileAtomically(const std::filesystem::path& target,
                        const std::function<void(std::ostream&)>& write) {
  try {
    WriteFileAtomically(target, write);
    return true;
  } catch (const Error& e) {
    ShowMessage(std::string("error: ") + e.what());
    return false;
  }
}

}  // namespace tesqa
