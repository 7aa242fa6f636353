#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Feedback.h"

namespace tesqa::testing {

// What a fake sound went through. It is shared with the sound, which may outlive
// the feedback that opened it (a program may hold its sound until it ends).
struct FakeSoundState {
  bool playing = false;
  int plays = 0;
  int stops = 0;
};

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
  bool ShowURL(const std::string& url) override {
    urls.push_back(url);
    return browserAvailable;
  }
  // A fake sound on `sound`, or none when `soundAvailable` is false.
  std::unique_ptr<Sound> OpenSound(const std::string& name) override;

  std::vector<std::string> messages;
  std::vector<std::string> logEntries;
  int beeps = 0;
  std::vector<std::string> urls;
  bool browserAvailable = true;
  std::vector<std::string> soundsOpened;
  bool soundAvailable = true;
  std::shared_ptr<FakeSoundState> sound = std::make_shared<FakeSoundState>();

 private:
  Feedback* previous_;
};

}  // namespace tesqa::testing
