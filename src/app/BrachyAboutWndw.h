#pragma once

#include <memory>

#include <QImage>
#include <QMainWindow>

#include "model/Feedback.h"

class Canvas;
class QLabel;
class QPushButton;

namespace tesqa::gui {
class ReturnFocusOnClose;
}

// The About window: the program's picture, its title line, the credits and a
// button to the web site; a click on the picture starts or stops the About
// sound. At most one exists; it lives until the user closes it.
class BrachyAboutWndw : public QMainWindow {
  Q_OBJECT

 public:
  // The live About window, or a new one, built, opened and shown.
  static BrachyAboutWndw& Instance();
  // The About window if one exists; never creates one.
  static BrachyAboutWndw* Existing();

  // --- Construction --------------------------------------------------------------
  void Layout();
  void CreateControls();
  void CreateControls0();

  // --- Controls ------------------------------------------------------------------
  QLabel* StaticText1() const;
  QPushButton* URLBtn() const;
  QLabel* StaticText2() const;
  Canvas* Canvas1() const;

  // --- Control handlers ------------------------------------------------------------
  void URLBtn_Action();
  bool Canvas1_MouseDown(int x, int y);

  // Shows the window in front and active.
  void Show();

  // --- Window events -----------------------------------------------------------------
  void Event_Open();
  void Event_Activate();
  void Event_Close();
  void UpdateWindow();
  void Init();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  BrachyAboutWndw();
  template <class T>
  T* Control(const char* name) const;

  tesqa::gui::ReturnFocusOnClose* front_;
};

// The About command: the About window (the same one while it exists) shown and
// brought to the front.
void ShowAboutWindow();

// The web site the About window's button opens.
inline constexpr const char* kAboutURL = "https://tesqa.example.org/";

// Registers the picture and the sound with the Qt resource system (once).
void InitAboutResources();

// The program's picture, 128 x 128; a null image when it cannot be opened. A picture
// once opened is kept; a failed open is tried again at the next call.
QImage TesQA_128();
namespace TesQA_128Module {
extern QImage pic;
}

// The About sound; none when it cannot be opened. Loading is tried once per
// run, at the first call; its result is what every later call returns.
tesqa::Sound* AboutSound();
namespace AboutSoundModule {
extern bool loaded;
extern std::unique_ptr<tesqa::Sound> permaSound;
}  // namespace AboutSoundModule
