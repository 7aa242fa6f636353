#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tesqa::gui {

// A window of the program's own that the user opens beside the others (About,
// Help): Escape closes it, as it closes a box, and once it has closed, the window
// the user came from is active again with its focus where it was.
class ClosesLikeABox : public QObject {
 public:
  explicit ClosesLikeABox(QWidget* window);

  // Shows the window in front and active; the window active until now is the
  // one the user comes back to.
  void ShowInFront();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QPointer<QWidget> cameFrom_;
  bool closing_ = false;
};

}  // namespace tesqa::gui
