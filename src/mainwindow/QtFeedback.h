#pragma once

#include "model/Feedback.h"

namespace tesqa::gui {

// The feedback seam of the running program: message boxes over the active
// window, the system beep, and the system log (syslog, user facility, error
// level) with a copy on stderr, the default browser, and sounds of the program's
// Qt resources played by Qt Multimedia.
class QtFeedback : public Feedback {
 public:
  void Message(const std::string& text) override;
  void Beep() override;
  void SystemLog(const std::string& entry) override;
  bool ShowURL(const std::string& url) override;
  std::unique_ptr<Sound> OpenSound(const std::string& name) override;
};

}  // namespace tesqa::gui
