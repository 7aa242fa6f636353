#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QFile>
#include <QFileOpenEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>

#include "app/HandOverServer.h"
#include "app/ShellFixture.h"
#include "mainwindow/MenuRouter.h"
#include "view3d/Brachy3DWndw.h"

namespace tesqa::testing {
namespace {

// Where the program of the tests' user and display listens, found as a start finds it.
App::Place ThisPlace() {
  return tesqa::gui::FindHandOverPlace(tesqa::gui::SessionDisplay());
}

// Preferences as the last run left them: written from the given state.
void StorePreferences(int64_t mode, const std::string& physicsID, double tolerance) {
  Module1::InitGlobals();
  Module1::gCalcMode = mode;
  Module1::gPhysics.uniqueID = physicsID;
  Module1::gPassTolerance = tolerance;
  ASSERT_TRUE(tesqa::WritePreferences(tesqa::gui::PreferencesFolder()));
  Module1::InitGlobals();
}

TEST_F(ShellTest, FirstLaunchCreatesThePreferencesFromTheDefaults) {
  TheApp().Event_Open();
  Settle();
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(feedback.messages, std::vector<std::string>{"Preferences file created"});
  EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
  EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);
  EXPECT_EQ(w->PassTolerance()->text(), "10.000");
}

TEST_F(ShellTest, ALaunchRestoresTheModePhysicsAndToleranceOfTheLastRun) {
  StorePreferences(1, "I125-6711", 7.5);
  TheApp().Event_Open();
  Settle();
  BrachyWndw& w = *BrachyWndw::Existing();
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(w.TabPanel1()->currentIndex(), 1);
  EXPECT_EQ(Module1::gCalcMode, 1);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "I125-6711");
  EXPECT_EQ(w.PassTolerance()->text(), "7.500");
}

TEST_F(ShellTest, AStoredToleranceOutsideTheRangeOpensAsTen) {
  StorePreferences(0, "X", 25);
  TheApp().Event_Open();
  Settle();
  EXPECT_EQ(BrachyWndw::Existing()->PassTolerance()->text(), "10.000");
  EXPECT_EQ(Module1::gPassTolerance, 10);
}

TEST_F(ShellTest, DamagedPreferencesAreReportedAndTheWindowOpensWithTheDefaults) {
  WriteBytes(PreferencesFile(), std::string("\x01\0\0\0\0\0\0\0garbage", 15));
  TheApp().Event_Open();
  Settle();
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  EXPECT_EQ(w->PassTolerance()->text(), "10.000");
}

TEST_F(ShellTest, ClosingTheWindowWritesThePreferences) {
  TheApp().Event_Open();
  Settle();
  Module1::gPhysics.uniqueID = "I125-6711";
  Module1::gPassTolerance = 12;
  CloseMainWindow();
  Module1::InitGlobals();
  ASSERT_EQ(tesqa::ReadPreferences(tesqa::gui::PreferencesFolder()),
            tesqa::PreferencesRead::Loaded);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "I125-6711");
  EXPECT_EQ(Module1::gPassTolerance, 12);
}

TEST_F(ShellTest, NewAfterTheWindowClosedRestoresThePhysicsItLeft) {
  TheApp().Event_Open();
  Settle();
  Module1::gPhysics.uniqueID = "I125-6711";
  CloseMainWindow();
  Module1::gPhysics.uniqueID = "changed while no window was open";
  Module1::gPlaque.patientName = "Roe, Jane";
  EXPECT_TRUE(TheApp().FileNew_Action());
  ASSERT_NE(BrachyWndw::Existing(), nullptr);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "I125-6711");
  EXPECT_EQ(Module1::gPlaque.patientName, "");
}

TEST_F(ShellTest, QuitWritesThePreferences) {
  TheApp().Event_Open();
  Settle();
  Module1::gPassTolerance = 15;
  BrachyWndw::Existing()->FileQuit()->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(BrachyWndw::Existing(), nullptr);
  Module1::InitGlobals();
  ASSERT_EQ(tesqa::ReadPreferences(tesqa::gui::PreferencesFolder()),
            tesqa::PreferencesRead::Loaded);
  EXPECT_EQ(Module1::gPassTolerance, 15);
}

TEST_F(ShellTest, SaveAsPreferencesReportsOnlyASuccessfulWrite) {
  BrachyWndw& w = OpenWindow();
  feedback.messages.clear();
  EXPECT_TRUE(w.SaveFileAsPrefs_Action());
  EXPECT_EQ(feedback.messages, std::vector<std::string>{"Preferences saved."});
  w.SaveFileAsPrefs()->trigger();
  EXPECT_EQ(feedback.messages.size(), 2u);
}

TEST_F(ShellTest, TheSaveItemsGiveFalseWhenTheDialogIsCancelled) {
  BrachyWndw& w = OpenWindow();
  tesqa::gui::SetSaveDialog([](QWidget*, const std::string&) { return FolderItem(); });
  Module1::gPhysics.uniqueID = "I125-6711";
  auto& router = tesqa::gui::MenuRouter::Instance();
  EXPECT_FALSE(router.Dispatch(&w, "FileSaveAsBinary", kNoIndex));
  EXPECT_FALSE(router.Dispatch(&w, "FileSaveAsXML", kNoIndex));
  tesqa::gui::SetSaveDialog({});
  EXPECT_EQ(Module1::gPhysics.uniqueID, "I125-6711");
}

TEST_F(ShellTest, OpenFromTheMenuGoesThroughTheOpenDialog) {
  BrachyWndw& w = OpenWindow();
  tesqa::gui::SetOpenDialog([](QWidget*) { return SampleFile("I125-6711.vphys6"); });
  w.FileOpen()->trigger();
  tesqa::gui::SetOpenDialog({});
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(w.TabPanel1()->currentIndex(), 1);
}

// The README's demo command passes the physics bundle, then the QA export.
TEST_F(ShellTest, TheDocumentsGivenAtLaunchAreOpenedInOrderAfterTheWindow) {
  TheApp().QueueLaunch({SampleFile("I125-6711.vphys6"), SampleFile("Demo-COMS16.vqa6"),
                        SampleFile("no-such-case.vqa6")});
  EXPECT_EQ(BrachyWndw::Existing(), nullptr);  // nothing before the event loop runs
  Settle();
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_GT(Module1::gPlaque.HeldSlots(), 0);
  EXPECT_EQ(Module1::gCalcMode, 0);
  EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);
  EXPECT_NE(w->RxGroupBox()->title(), "Prescription (Rx)");
  EXPECT_FALSE(w->QARatioField()->text().isEmpty());
  // The first launch's note, no warning, and the missing file named.
  EXPECT_EQ(feedback.messages,
            (std::vector<std::string>{
                "Preferences file created",
                "\"" + SampleFile("no-such-case.vqa6").string() + "\" could not be found"}));
  EXPECT_TRUE(feedback.logEntries.empty());
}

// A message box runs the event loop while it waits for the user.
class ModalFeedback : public RecordingFeedback {
 public:
  void Message(const std::string& text) override {
    RecordingFeedback::Message(text);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    physicsWhileShown.push_back(Module1::gPhysics.uniqueID);
  }
  std::vector<std::string> physicsWhileShown;
};

TEST_F(ShellTest, LaunchDocumentsWaitUntilTheFirstLaunchBoxIsClosedAndTheWindowIsOpen) {
  ModalFeedback modal;
  TheApp().QueueLaunch({SampleFile("I125-6711.vphys6")});
  Settle();
  ASSERT_EQ(modal.messages, std::vector<std::string>{"Preferences file created"});
  EXPECT_EQ(modal.physicsWhileShown, std::vector<std::string>{"????"})
      << "the document was opened inside the box";
  ASSERT_NE(BrachyWndw::Existing(), nullptr);
  EXPECT_TRUE(BrachyWndw::Existing()->isVisible());
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
}

// A box that closes while the main window is not shown yet: for the platform the
// last window has closed, as a real first-launch box does.
class WindowedFeedback : public RecordingFeedback {
 public:
  void Message(const std::string& text) override {
    RecordingFeedback::Message(text);
    Q_EMIT qApp->lastWindowClosed();
  }
};

TEST_F(ShellTest, TheFirstLaunchBoxIsNoLastWindow) {
  QApplication::setQuitOnLastWindowClosed(true);
  WindowedFeedback box;
  TheApp().QueueLaunch({});
  Settle();
  QApplication::setQuitOnLastWindowClosed(false);
  ASSERT_EQ(box.messages, std::vector<std::string>{"Preferences file created"});
  ASSERT_NE(BrachyWndw::Existing(), nullptr);
  // Documents the system hands over later still open in the running window.
  QFileOpenEvent open(QString::fromStdString(SampleFile("I125-6711.vphys6").string()));
  QApplication::sendEvent(qApp, &open);
  Settle();
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
}

// A program that crashed leaves its socket file behind; the next one takes the
// name over and is reached by later launches.
TEST_F(ShellTest, ASocketLeftByACrashedProgramIsTakenOver) {
  if (tesqa::gui::HandOverServer* server = TheApp().LaterLaunches()) server->Close();
  ASSERT_TRUE(ThisPlace());
  const QByteArray name = QByteArray::fromStdString(ThisPlace()->socket);
  QFile::remove(QFile::decodeName(name));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(size_t(name.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);  // bound, never listened on, never removed: as after a crash
  ASSERT_TRUE(QFile::exists(QFile::decodeName(name)));
  EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), {}, std::chrono::milliseconds(300)).outcome,
            App::Launch::First);

  EXPECT_TRUE(TheApp().ListenForLaterLaunches(ThisPlace()));
  const int later = ::socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(::connect(later, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
      << "later launches do not reach the program";
  ::close(later);
  TheApp().LaterLaunches()->Close();
  EXPECT_TRUE(feedback.messages.empty());
}

// A start of the program itself, in a home of its own, sweeps what saves of its
// preferences killed before their rename left, where those saves write (beside
// the file a linked preferences file names), and leaves a save another running
// program holds and the user's own files, however they are named.
TEST_F(ShellTest, AStartRemovesOnlyWhatKilledSavesOfThePreferencesLeft) {
  namespace fs = std::filesystem;
  TempFolder home;
  const fs::path config = home / "config", dotfiles = home / "dotfiles", run = home / "run";
  fs::create_directories(config);
  fs::create_directory(dotfiles);
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_TRUE(tesqa::WritePreferences(dotfiles));  // no first-start box
  fs::create_symlink(dotfiles / "TesQAPrefs", config / "TesQAPrefs");
  const fs::path killedPrefs = dotfiles / ".TesQAPrefs.tesqa-save-k1lled";
  const fs::path killedPrinter = config / ".TesQAPrinterSettings.txt.tesqa-save-Xy12z9";
  const fs::path held = dotfiles / ".TesQAPrefs.tesqa-save-run123";
  WriteBytes(killedPrefs, "half a record");
  WriteBytes(killedPrinter, "v=");
  const std::vector<fs::path> users = {dotfiles / ".TesQAPrefs.backup",
                                       config / ".TesQAPrefs.backup",
                                       config / ".TesQAPrinterSettings.txt.backup"};
  for (const fs::path& file : users) WriteBytes(file, "the user's own");
  const int holder = ::open(held.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // a save running in another program

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.path().string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));  // no program runs there
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(TESQA_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted(kPatientMs));
  // The printer settings are swept after the preferences.
  const bool swept = WaitUntil(
      [&] { return !fs::exists(killedPrinter) || program.state() == QProcess::NotRunning; });
  const bool ran = program.state() != QProcess::NotRunning;
  program.kill();
  program.waitForFinished(5000);
  ::close(holder);
  ASSERT_TRUE(ran) << "the program ended";
  ASSERT_TRUE(swept);
  EXPECT_FALSE(fs::exists(killedPrefs));
  EXPECT_TRUE(fs::exists(held));
  for (const fs::path& file : users) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_symlink(config / "TesQAPrefs"));
}

// The program started again from the desktop, with documents, while this one runs.
TEST_F(ShellTest, ASecondLaunchHandsItsDocumentsToTheRunningWindowAndEnds) {
  TheApp().Event_Open();
  Settle();
  feedback.messages.clear();  // "Preferences file created"
  BrachyWndw& w = *BrachyWndw::Existing();
  ASSERT_TRUE(TheApp().ListenForLaterLaunches(ThisPlace()));
  QProcess second;
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(TESQA_PROGRAM, {QString::fromStdString(SampleFile("I125-6711.vphys6").string()),
                               QString::fromStdString(SampleFile("Demo-COMS16.vqa6").string())});
  ASSERT_TRUE(second.waitForStarted(kPatientMs));
  const bool ended = WaitUntil([&] { return second.state() == QProcess::NotRunning; });
  if (!ended) second.kill();
  ASSERT_TRUE(ended) << "the second program did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // This window opened both, in order.
  ASSERT_TRUE(WaitUntil([] { return Module1::gPlaque.HeldSlots() == 13; }));
  EXPECT_EQ(Module1::gPhysics.uniqueID, "6711");
  EXPECT_EQ(BrachyWndw::Existing(), &w);
  EXPECT_EQ(w.QADoseField()->text().toStdString().find("0.0000"), std::string::npos);
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_TRUE(feedback.logEntries.empty());

  // With nothing to open, the second launch still ends and leaves this case as it is.
  QProcess plain;
  plain.start(TESQA_PROGRAM, {});
  ASSERT_TRUE(plain.waitForStarted(kPatientMs));
  const bool plainEnded = WaitUntil([&] { return plain.state() == QProcess::NotRunning; });
  if (!plainEnded) plain.kill();
  ASSERT_TRUE(plainEnded);
  EXPECT_EQ(plain.exitCode(), 0);
  EXPECT_EQ(Module1::gPlaque.HeldSlots(), 13);
  TheApp().LaterLaunches()->Close();  // leave no socket behind
}

// The program started again from the desktop while only the 3D window is open:
// the main window comes back, in front, with the document; a document that is
// not there is named.
TEST_F(ShellTest, ASecondLaunchBringsTheMainWindowBackWithItsDocument) {
  TheApp().Event_Open();
  Settle();
  ASSERT_TRUE(TheApp().ListenForLaterLaunches(ThisPlace()));
  QTest::mouseClick(BrachyWndw::Existing()->Show3DBtn(), Qt::LeftButton);
  ASSERT_TRUE(
      WaitUntil([] { return Brachy3DWndw::Existing() && Brachy3DWndw::Existing()->isVisible(); }));
  CloseMainWindow();
  ASSERT_EQ(BrachyWndw::Existing(), nullptr);
  feedback.messages.clear();

  auto launch = [](const std::filesystem::path& document) {
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(TESQA_PROGRAM, {QString::fromStdString(document.string())});
    if (!second.waitForStarted(kPatientMs)) return false;
    const bool ended = WaitUntil([&] { return second.state() == QProcess::NotRunning; });
    if (!ended) second.kill();
    return ended && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
  };
  ASSERT_TRUE(launch(SampleFile("Demo-COMS16.vqa6"))) << "the second launch did not hand over";
  EXPECT_TRUE(WaitUntil([] {
    BrachyWndw* w = BrachyWndw::Existing();
    return w && w->isVisible() && Module1::gPlaque.HeldSlots() == 13;
  })) << "no main window";
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(WaitUntil([w] { return QApplication::activeWindow() == w; })) << "not in front";
  EXPECT_EQ(w->TabPanel1()->currentIndex(), 0);
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>{"Be sure to load a radionuclide physics file"});

  feedback.messages.clear();
  TempFolder folder;
  ASSERT_TRUE(launch(folder / "gone.vqa6"));
  EXPECT_TRUE(WaitUntil([&] { return !feedback.messages.empty(); }));
  EXPECT_EQ(feedback.messages, std::vector<std::string>{"\"" + (folder / "gone.vqa6").string() +
                                                        "\" could not be found"});
  CloseLiveWindow<Brachy3DWndw>();
  TheApp().LaterLaunches()->Close();  // leave no socket behind
}

// What the system hands over and is not opened is named, with the reason.
TEST_F(ShellTest, ADocumentTheSystemPassesThatOpensNothingIsNamed) {
  OpenWindow();
  TempFolder folder;
  WriteBytes(folder / "notes.txt", "text");
  std::filesystem::create_directories(folder / "Empty.vphys6");
  feedback.messages.clear();
  TheApp().Event_OpenDocument(folder / "notes.txt");
  TheApp().Event_OpenDocument(folder / "gone.vqa6");
  TheApp().Event_OpenDocument(folder / "Empty.vphys6");
  EXPECT_EQ(feedback.messages,
            (std::vector<std::string>{
                "\"notes.txt\" is not opened: the program opens QA exports (.vqa6), physics "
                "bundles (.vphys6) and physics files (.tesqa, .xml)",
                "\"" + (folder / "gone.vqa6").string() + "\" could not be found",
                "\"Empty.vphys6\" is no physics bundle: a bundle is a folder holding "
                "\"Physics.xml\""}));
  EXPECT_EQ(Module1::gCalcMode, 0);
}

}  // namespace
}  // namespace tesqa::testing
