#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>

namespace tesqa {

// Replaces `target` with what `write` puts into the stream, or leaves it exactly
// as it was. The bytes go to a temporary file beside the target, are flushed to
// the disk and then renamed over it, so a crash or a full disk never leaves a
// half-written file; the temporary files that interrupted saves of the same
// target left beside it are removed (RemoveInterruptedSaves). A link (even one
// whose file does not exist yet) stays a link, and the file it names is written.
// Throws tesqa::IOError with the reason when anything fails; an exception from
// `write` passes through, and in both cases the target is as before and no new
// file is left.
void WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<void(std::ostream&)>& write);

// How long after its mark a save's rename may come for the file to be recognised
// as saved (UnchangedSinceSaved): a few ticks of the system's clock, and a save
// held up between the two on a busy machine. A later one is simply not.
inline constexpr std::chrono::milliseconds kSaveMarkSpan{50};

// Whether `file` (as stat(2) gives it) is as WriteFileAtomically left it, nothing
// having changed it since. A save marks its file just before the rename that
// ends it: the nanoseconds of its modification time are a digest of the file's
// identity and the millisecond it was marked, which lies within kSaveMarkSpan
// before the change time the rename gives it. Every later write, truncation and
// (where the file system times them) store through a mapping sets the
// modification time anew, a setting of the times after the span gives a change
// time beyond it, and a copy is another file; then, or where a file system keeps
// coarser times, the file is not recognised.
bool UnchangedSinceSaved(const struct stat& file);

// Removes the temporary files that saves of `target` cut short (a crash, a kill,
// a power loss between the write and the rename) left where they write: beside
// it, or beside the file it links to. Only files named as a save names its
// temporaries go; one that a running save holds, in this program or another,
// stays.
void RemoveInterruptedSaves(const std::filesystem::path& target);

// The file that a write to `target` replaces: the end of its chain of links (a
// dangling link names the file to create). Throws tesqa::IOError for a chain
// that cannot be followed.
std::filesystem::path FollowLinks(const std::filesystem::path& target);

// WriteFileAtomically that reports a failure as "error: " + reason and gives
// false instead of throwing.
bool SaveFileAtomically(const std::filesystem::path& target,
                        const std::function<void(std::ostream&)>& write);

}  // namespace tesqa
