#pragma once

#include <memory>
#include <string>

namespace tesqa {

// A sound of the program's own: stopped or playing; playing ends by Stop or when
// the sound has run to its end.
class Sound {
 public:
  virtual ~Sound() = default;
  virtual bool IsPlaying() const = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
};

// Everything the program tells the user or the system goes through this seam,
// so tests can record it and no message box ever blocks them.
class Feedback {
 public:
  virtual ~Feedback() = default;
  virtual void Message(const std::string& text) = 0;  // modal message box
  virtual void Beep() = 0;
  virtual void SystemLog(const std::string& entry) = 0;
  // Opens a web address in the default browser; false when no browser could be
  // started. The caller tells the user.
  virtual bool ShowURL(const std::string& url) {
    (void)url;
    return false;
  }
  // A sound of the program's resources by file name; none when it cannot be opened.
  virtual std::unique_ptr<Sound> OpenSound(const std::string& name) {
    (void)name;
    return nullptr;
  }
};

// The seam in use. Until one is installed, messages and log entries go to stderr.
Feedback& CurrentFeedback();
// Installs `f` (nullptr restores the default) and returns the previous one.
Feedback* SetFeedback(Feedback* f);

// Shorthand for CurrentFeedback().Message(text).
void ShowMessage(const std::string& text);

}  // namespace tesqa
