#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tesqa::gui {

using Documents = std::vector<std::filesystem::path>;

// The hand-over of one later launch: the program first says that it serves the
// connection (one byte); the launch then sends its documents' absolute paths,
// each ended by a zero byte, then one zero byte more (none: the wish to see the
// program); the program answers one acknowledgement byte once it has queued
// them, or closes the connection without it. A launch that gives up before it is
// served has sent nothing that could be taken.
namespace handover {

constexpr char kPathEnd = '\0';
constexpr char kServing = '\x02';
constexpr char kAcknowledged = '\x06';
constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxPaths = 256;  // of one launch; the rest is dropped

// The message for `documents`, made absolute against the working folder.
std::string Message(const Documents& documents);

// What one launch sent that was dropped over a bound.
struct Dropped {
  size_t tooLong = 0;  // paths longer than kMaxPathBytes
  size_t tooMany = 0;  // paths beyond kMaxPaths
};

// Reads one launch's message as its bytes come, holding no more than one path
// and the paths taken: what breaks a rule is dropped and counted.
class Reader {
 public:
  // The rules a message has broken so far, as bits.
  enum Broken : unsigned { kTooLong = 1, kRelative = 2, kTooMany = 4 };

  // Reads the bytes from `data` to `end`; nothing after the message's end is read.
  void Take(const char* data, const char* end);
  // True once the message has ended.
  bool complete() const { return complete_; }
  unsigned broken() const { return broken_; }
  const Dropped& dropped() const { return dropped_; }
  Documents TakeDocuments() { return std::move(documents_); }

 private:
  void FinishItem();

  std::string item_;      // the path being received
  bool tooLong_ = false;  // the path being received is dropped
  Documents documents_;
  Dropped dropped_;
  unsigned broken_ = 0;
  bool complete_ = false;
};

}  // namespace handover
}  // namespace tesqa::gui
