#pragma once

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
