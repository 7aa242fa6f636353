#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tesqa::gui {

inline constexpr char32_t kReturnKey = 13;
inline constexpr char32_t kEnterKey = 3;
inline constexpr char32_t kUpArrowKey = 30;
inline constexpr char32_t kDownArrowKey = 31;
inline constexpr char32_t kEscapeKey = 27;

// The code of a key text's first character; 0 for an empty text.
char32_t KeyCode(const QString& key);
// Return or Enter, the keys that commit a field.
bool IsCommitKey(const QString& key);
// Escape, the key that puts the stored value back into a field and commits nothing.
bool IsCancelKey(const QString& key);

// Text the user changed in `field` is committed when the focus leaves it, as Return
// would (`keyDown` gets the Return key), so a press elsewhere never throws typed
// text away. A field left untouched commits nothing.
void CommitChangedTextOnLeave(QLineEdit* field,
                              std::function<bool(QLineEdit*, const QString&)> keyDown);
// The number in the text of `field` being committed, after which the field counts
// as unchanged: should the commit take the focus from it (a message box), leaving
// it commits nothing more. Nothing, with a beep, for a text that is not one whole
// number, or a number that is not finite or lies more than `bound` either side of
// 0 (a bound of model/NumberBounds.h).
std::optional<double> TakeTypedNumber(QLineEdit* field, double bound);

// `value` with `pattern` (tesqa::FormatPattern) as `field` can show it whole: a
// text wider than the field loses decimals, then takes a short exponent form
// ("1.5e7"), so that what the field shows reads as the value it holds, never as
// the cut beginning of a longer number.
QString FittingNumberText(const QLineEdit* field, double value, const char* pattern);

// The key text a KeyDown handler receives for a key press: control keys are
// given the character codes the handlers test (Return 13, Enter 3, arrows
// left 28, right 29, up 30, down 31, backspace 8, delete 127, ...); a printable
// key gives its text. Nothing for Tab, modifier keys and shortcuts (Ctrl, Alt or
// Meta held): those always reach the control untouched.
std::optional<QString> KeyText(const QKeyEvent& event);

// A menu bar, an open menu or a widget inside one: what borrows the keys while
// the user chooses a command.
bool IsMenu(const QWidget* w);

// The one event filter that turns presses, keys and focus changes of the
// window's controls into their MouseDown, MouseDrag, KeyDown, GotFocus and
// LostFocus handlers. Every handler runs inside the guard.
//
// A button's MouseDown is held back until the press ends in a click: it then runs
// just before the button's Action, so a press that is dragged off the button
// leaves no user-edit flag set. Keyboard activation of a button counts as a click.
class ControlEvents : public QObject {
  Q_OBJECT
 public:
  static ControlEvents& Instance();

  void OnMouseDown(QWidget* control, std::function<bool(int x, int y)> handler);
  void OnMouseDrag(QWidget* control, std::function<void(int x, int y)> handler);
  void OnKeyDown(QWidget* control, std::function<bool(const QString& key)> handler);
  void OnGotFocus(QWidget* control, std::function<void()> handler);
  void OnLostFocus(QWidget* control, std::function<void()> handler);

  // Called when a button reports a click, before its Action: runs the held-back
  // MouseDown. False when that handler took the click (the Action does not run).
  bool ButtonClicked(QAbstractButton* button);

  bool eventFilter(QObject* watched, QEvent* event) override;

  // The focus went from `old` to `now` (neither null): the LostFocus handlers of
  // the controls left and the GotFocus handlers of the controls entered run.
  // Called for every focus change of the program; a window that is not active
  // changes its focus without one, so a caller that moves it there tells it here.
  void FocusMoved(QWidget* old, QWidget* now);

  // The widget the menus hold the keys for, while they do: the menu bar (Alt)
  // or an open menu takes the focus only to give it back when the user leaves the
  // menus, so for the controls the focus never left that widget.
  QWidget* KeysLentToMenus() const { return lentToMenus_; }
  // The widget of `window` the user is in: its focus widget, or the one that lent
  // the keys to the menus. Null when there is none but the window itself.
  QWidget* UserFocus(QWidget* window) const;

 private:
  struct Hooks {
    std::function<bool(int, int)> mouseDown;
    std::function<void(int, int)> mouseDrag;
    std::function<bool(const QString&)> keyDown;
    std::function<void()> gotFocus;
    std::function<void()> lostFocus;
    bool pressTaken = false;
    std::optional<QPoint> heldPress;
  };
  Hooks& HooksOf(QWidget* control);
  void Watch(QWidget* control);
  bool MousePress(QWidget* control, Hooks& hooks, const QPoint& globalPos, bool tabSwitch);

  QHash<QObject*, Hooks> hooks_;       // by control
  QHash<QObject*, QWidget*> watched_;  // watched object -> its control
  QPointer<QWidget> lentToMenus_;
};

}  // namespace tesqa::gui
