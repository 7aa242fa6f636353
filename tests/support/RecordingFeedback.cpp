#include "support/RecordingFeedback.h"

namespace tesqa::testing {

RecordingFeedback::RecordingFeedback() : previous_(SetFeedback(this)) {}

RecordingFeedback::~RecordingFeedback() { SetFeedback(previous_); }

}  // namespace tesqa::testing
