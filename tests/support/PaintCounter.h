#pragma once

#include <map>

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace tesqa::testing {

// Counts the paints each widget gets while this lives.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
  std::map<const QObject*, int> paints;
};

}  // namespace tesqa::testing
