#pragma once

#include <string>

namespace tesqa {

// Everything the program tells the user or the system goes through this seam,
// so tests can record it and no message box ever blocks them.
class Feedback {
 public:
  virtual ~Feedback() = default;
  virtual void Message(const std::string& text) = 0;  // modal message box
  virtual void Beep() = 0;
  virtual void SystemLog(const std::string& entry) = 0;
};

// The seam in use. Until one is installed, messages and log entries go to stderr.
Feedback& CurrentFeedback();
// Installs `f` (nullptr restores the default) and returns the previous one.
Feedback* SetFeedback(Feedback* f);

// Shorthand for CurrentFeedback().Message(text).
void ShowMessage(const std::string& text);

}  // namespace tesqa
