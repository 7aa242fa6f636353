#pragma once

#include <vector>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace tesqa::gui {

// Places controls by their locked edges. Every control has a design rectangle in
// content-area coordinates at the design size; on each resize it keeps its
// distances to the locked edges of its anchor parent (the content area, a group
// box, a round rectangle or the tab panel), whose own new rectangle is worked
// out first.
class AnchorLayout : public QObject {
 public:
  AnchorLayout(QWidget* content, QSize designSize);

  // `anchorParent` is null for the content area. The control's Qt parent may be
  // the anchor parent or a widget inside it (a page of the tab panel).
  void Add(QWidget* control, const QRect& design, unsigned locks, QWidget* anchorParent);
  // Re-places every control when this widget moves or resizes (the pages of a
  // tab panel, whose place inside the panel Qt decides).
  void Watch(QWidget* container);
  // Places every control for the content area's current size.
  void Apply();

  // Where a control with `design` and `locks` stands once its parent has moved
  // from `parentDesign` to `parentNow`.
  static QRect Place(const QRect& design, unsigned locks, const QRect& parentDesign,
                     const QRect& parentNow);

  // A control's rectangle in content-area coordinates for the current size.
  QRect Current(QWidget* control) const;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> control;
    QRect design;
    unsigned locks = 0;
    int parent = -1;  // entry of the anchor parent; -1 the content area
    QRect now;
  };
  void ApplyOnce();

  QWidget* content_;
  QSize designSize_;
  std::vector<Entry> entries_;
  QHash<const QWidget*, int> indexOf_;
  bool applying_ = false;
  bool again_ = false;
};

}  // namespace tesqa::gui
