#pragma once

#include <string>
#include <vector>

#include "model/Feedback.h"

namespace tesqa::testing {

// Records what would have been shown or logged; installs itself for its lifetime.
class RecordingFeedback : public Feedback {
 public:
  RecordingFeedback();
  ~RecordingFeedback() override;
  RecordingFeedback(const RecordingFeedback&) = delete;
  RecordingFeedback& operator=(const RecordingFeedback&) = delete;

  void Message(const std::string& text) override { messages.push_back(text); }
  void Beep() override { ++beeps; }
  void SystemLog(const std::string& entry) override { logEntries.push_back(entry); }

  std::vector<std::string> messages;
  std::vector<std::string> logEntries;
  int beeps = 0;

 private:
  Feedback* previous_;
};

}  // namespace tesqa::testing
