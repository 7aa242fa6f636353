#pragma once

#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include "support/RecordingFeedback.h"

namespace tesqa::testing {

// Records each message and shows it in a real modal box, with the nested event
// loop of the program's own boxes: whatever runs the box meets the same hazards as
// in the program. The box is closed with its button once the window system has put
// it on screen, as a user who reads it and presses Return.
class BoxFeedback : public RecordingFeedback {
 public:
  void Message(const std::string& text) override {
    RecordingFeedback::Message(text);
    QMessageBox box(QApplication::activeWindow());
    box.setText(QString::fromStdString(text));
    QTimer closer;
    int ticks = 0;
    QObject::connect(&closer, &QTimer::timeout, &box, [&box, &ticks] {
      const bool shown = box.isVisible() && box.windowHandle() && box.windowHandle()->isExposed();
      // Never left open, should the window system not show it.
      if (shown || ++ticks > 250) box.accept();
    });
    closer.start(20);
    box.exec();
  }
};

}  // namespace tesqa::testing
