#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/HandOverPlace.h"
#include "app/ProgramLock.h"

class QTimer;

namespace tesqa {
class Feedback;
}

namespace tesqa::gui {
class HandOverServer;
}

// The application object: the start-up steps, the application's own events
// (open, open-document, appearance change, deactivation, unhandled exception)
// and the two application-level menu commands. One exists for the whole run,
// beside the QApplication that Main creates before it.
class App : public QObject {
  Q_OBJECT

 public:
  // Version data of the program. MajorVersion heads the binary physics files
  // and the preferences file.
  static constexpr int MajorVersion = 1;
  static constexpr int MinorVersion = 0;
  static constexpr int BugVersion = 0;
  static constexpr int NonReleaseVersion = 0;
  static constexpr int StageCode = 3;  // final release
  static constexpr const char* ShortVersion = "TesQACheck 1.0.0";
  static constexpr const char* LongVersion = "TesQACheck 1.0.0";
  static constexpr const char* PackageInfo = "";

  // The whole program: the QApplication, the start-up steps in their order, the
  // event loop. `argv` after the program name are documents to open.
  static int Main(int argc, char** argv);

  // --- Start-up steps, in this order ------------------------------------------
  static void InitFileTypes();
  // Creates the application object (there must be none) with its menu bar.
  static App& NewAppInstance();
  // Registers "FileAbout" and "FileNew" with the menu router.
  void ApplicationAddMenuHandlers();
  // Queues the Open event for the event loop; it opens the items, in order, once
  // the main window is open.
  void QueueLaunch(const std::vector<std::filesystem::path>& documents);

  // --- One running program per user and display --------------------------------
  // How long a launch waits for a running program that shows no sign of life: no
  // launch taken, no document of one opened, no word to this launch.
  static constexpr std::chrono::milliseconds kHandOverPatience{15000};
  // At most this many handed-over documents wait to be opened: later launches
  // wait their turn meanwhile, and what one launch brings beyond is dropped and
  // the user told.
  static constexpr size_t kMaxWaitingDocuments = 256;
  // Where the program of this user and display listens, worked out once a start
  // (FindHandOverPlace); none when there is no folder of the user's own (each
  // launch then runs as a program of its own).
  using Place = std::optional<tesqa::gui::HandOverPlace>;
  enum class Launch {
    First,          // no program runs: this launch is the program
    HandedOver,     // the running program has taken the documents
    NotHandedOver,  // a program runs but did not take them, or did not say; the user was told
  };
  struct Launched {
    Launch outcome;
    // First: the program's lock, held from the moment no program was found, so
    // that no other launch becomes the program meanwhile; for ListenForLaterLaunches.
    std::optional<tesqa::gui::ProgramLock> lock;
  };
  // Hands `documents` (none: just the wish to see the program) to the program
  // already running, waiting while that program shows signs of life and giving up
  // after `patience` without one; a launch never becomes a second program beside
  // a live one.
  static Launched HandToRunningProgram(const Place& place,
                                       const std::vector<std::filesystem::path>& documents,
                                       std::chrono::milliseconds patience = kHandOverPatience);
  // Takes the documents of later launches from now on: each brings the main
  // window to the front and goes to the open-document road as one the system
  // handed over. `lock`: the lock a first launch took. True while this program
  // holds the lock: it listens, or tries again to make a socket it could not
  // make. False without a place or when another program runs.
  bool ListenForLaterLaunches(const Place& place,
                              std::optional<tesqa::gui::ProgramLock> lock = std::nullopt);
  // The socket's server; null before ListenForLaterLaunches.
  tesqa::gui::HandOverServer* LaterLaunches() const { return handOver_; }

  // The application object; null while there is none.
  static App* Instance();

  App();
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- Application events ---------------------------------------------------
  void Event_Open();
  // True when an exception was given and logged.
  bool Event_UnhandledException(std::exception_ptr error);
  void Event_OpenDocument(const std::filesystem::path& item);
  void Event_AppearanceChanged();
  void Event_Deactivate();

  // --- Application-level menu commands (true: handled) ---------------------
  bool FileAbout_Action();
  bool FileNew_Action();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Documents the system hands over wait in a queue, which the event loop works
  // off one at a time once the Open event has run: never inside a message box
  // or another document's opening, and after the commands the user chose. An
  // empty path only brings the main window to the front.
  void HandedOver(const std::filesystem::path& item);
  void WorkOffHandedOver();
  // Tells the user, in one box, what was handed over but dropped over a bound.
  void TellUnopened();
  // Shows the main window, a new one if it was closed, in front and active.
  static void BringMainWindowToFront();

  tesqa::gui::HandOverServer* handOver_ = nullptr;
  bool opened_ = false;    // the Open event has run
  bool quitting_ = false;  // the last window has closed, or the event loop has ended
  bool opening_ = false;   // the Open event or a handed-over document is running
  std::deque<std::filesystem::path> handedOver_;  // documents, waiting to open
  bool toFront_ = false;  // a launch without documents wants the main window in front
  // Documents dropped since the user was last told, by reason.
  struct Unopened {
    size_t tooLong = 0;    // a path over the length a launch may send
    size_t tooMany = 0;    // beyond the paths one launch may send
    size_t queueFull = 0;  // while the most documents were already waiting
    size_t Total() const { return tooLong + tooMany + queueFull; }
  } unopened_;
  QTimer* handOverTimer_;

  // What the user is told of the documents in `unopened`.
  static std::string UnopenedText(const Unopened& unopened);
  // The program has ended its event loop: it takes nothing more, and names to
  // the user, in the log and (unless the system ended it) one box, what was
  // handed over and not yet opened.
  void ProgramEnds();
  // The system asked the program to end (SystemEnd.h): it ends as File > Quit
  // ends it, waiting for no one.
  void EndedBySystem();
  // Set once the system has asked: the messages go to the log, never a box.
  std::unique_ptr<tesqa::Feedback> unattended_;
};
