#pragma once

#include <string>

#include <QMainWindow>

class QPlainTextEdit;

namespace tesqa::gui {
class AnchorLayout;
class ReturnFocusOnClose;
}  // namespace tesqa::gui

// The Help window: the fixed help text in one read-only text area that follows
// the window's size. It is created hidden; at most one exists, and it lives
// until the user closes it.
class BrachyHelpWndw : public QMainWindow {
  Q_OBJECT

 public:
  // The live Help window, or a new one, built and opened but not shown.
  static BrachyHelpWndw& Instance();
  // The Help window if one exists; never creates one.
  static BrachyHelpWndw* Existing();

  ~BrachyHelpWndw() override;

  // --- Construction --------------------------------------------------------------
  void Layout();
  void CreateControls();
  void CreateControls0();

  QPlainTextEdit* HelpField() const;

  void Event_Open();

  // Shows the window and brings it to the front.
  void Show();

 private:
  BrachyHelpWndw();
  tesqa::gui::AnchorLayout* anchors_;
  tesqa::gui::ReturnFocusOnClose* front_;
};

// The help text: seven paragraphs, a blank line between two.
std::string HelpText();
