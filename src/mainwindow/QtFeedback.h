#pragma once

#include "model/Feedback.h"

namespace tesqa::gui {

// The feedback seam of the running program: message boxes over the active
// window, the system beep, and the system log (syslog, user facility, error
// level) with a copy on stderr.
class QtFeedback : public Feedback {
 public:
  void Message(const std::string& text) override;
  void Beep() override;
  void SystemLog(const std::string& entry) override;
};

}  // namespace tesqa::gui
