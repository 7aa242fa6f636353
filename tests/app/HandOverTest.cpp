// The hand-over of documents from later launches, through the real socket: many
// quick launches, a flood of bytes, and a program that ran out of file descriptors.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include "app/HandOver.h"
#include "app/ShellFixture.h"
#include "mainwindow/QtFeedback.h"

namespace tesqa::testing {
namespace {

namespace fs = std::filesystem;
using tesqa::gui::HandOverServer;

// A later launch's end of the socket, without the program: it connects, sends
// and hangs up as the program's own hand-over does.
class LaterLaunch {
 public:
  LaterLaunch() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const timeval limit{5, 0};  // never wait for ever on a program that does not accept
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  ~LaterLaunch() { HangUp(); }
  LaterLaunch(const LaterLaunch&) = delete;
  LaterLaunch& operator=(const LaterLaunch&) = delete;

  bool Connect(const QString& name) {
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // True once the program has closed its end.
  bool CutOff() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char byte;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

 private:
  int fd_;
};

// Paths as a later launch sends them: each ended by a zero byte.
std::string Message(const std::vector<fs::path>& paths) {
  std::string message;
  for (const fs::path& path : paths) {
    message += path.string();
    message += '\0';
  }
  return message;
}

// One later launch that hands `paths` over; true when all was sent.
bool HandOver(const std::vector<fs::path>& paths) {
  LaterLaunch launch;
  return launch.Connect(App::ProgramSocketName()) && launch.Send(Message(paths));
}

// The resident memory of a process, in kB.
long ResidentKB(const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Message boxes as the program shows them (modal, running an event loop of their
// own), each closing itself once it is on screen; counts how deep they stack.
class RealBoxes : public Feedback, public QObject {
 public:
  RealBoxes() : previous_(SetFeedback(this)) { qApp->installEventFilter(this); }
  ~RealBoxes() override {
    qApp->removeEventFilter(this);
    SetFeedback(previous_);
  }
  void Message(const std::string& text) override {
    messages.push_back(text);
    deepest = std::max(deepest, ++depth);
    box_.Message(text);
    --depth;
  }
  void Beep() override {}
  void SystemLog(const std::string& entry) override { logEntries.push_back(entry); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        QTimer::singleShot(0, box, &QDialog::accept);
      }
    }
    return false;
  }

  std::vector<std::string> messages;
  std::vector<std::string> logEntries;
  int depth = 0;
  int deepest = 0;

 private:
  Feedback* previous_;
  tesqa::gui::QtFeedback box_;
};

// The hand-over tests listen in a runtime folder of their own.
class HandOverTest : public ShellTest {
 protected:
  static void SetUpTestSuite() {
    runtime_ = new TempFolder;
    fs::permissions(runtime_->path(), fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QString::fromStdString(runtime_->path())));
  }
  static void TearDownTestSuite() {
    delete runtime_;
    runtime_ = nullptr;
  }
  void SetUp() override {
    ShellTest::SetUp();
    TheApp().Event_Open();
    Settle();
    feedback.messages.clear();
    ASSERT_TRUE(TheApp().ListenForLaterLaunches());
  }
  void TearDown() override {
    TheApp().LaterLaunches()->Close();
    ShellTest::TearDown();
  }

  // A document still opens once the program is through with what came before.
  void ExpectALaterLaunchStillOpensADocument(const std::vector<std::string>& messagesBefore) {
    ASSERT_TRUE(HandOver({SampleFile("I125-6711.vphys6")}));
    EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
    EXPECT_EQ(feedback.messages, messagesBefore);
  }

  static inline TempFolder* runtime_ = nullptr;
};

TEST_F(HandOverTest, FiveHundredQuickLaunchesShowOneBoxAtATime) {
  TempFolder folder;
  WriteBytes(folder / "notes.txt", "text");
  const std::string named =
      "\"notes.txt\" is not opened: the program opens QA exports (.vqa6), "
      "physics bundles (.vphys6) and physics files (.tesqa, .xml)";
  constexpr int kLaunches = 500;
  {
    RealBoxes boxes;
    std::atomic<int> sent{0};
    std::atomic<bool> stop{false};
    std::thread launches([&] {
      for (int i = 0; i < kLaunches && !stop; ++i) sent += HandOver({folder / "notes.txt"});
    });
    const bool all = WaitUntil([&] { return boxes.messages.size() == kLaunches; }, 20000);
    stop = true;
    launches.join();
    ASSERT_EQ(sent, kLaunches);
    ASSERT_TRUE(all) << boxes.messages.size() << " boxes";
    EXPECT_EQ(boxes.deepest, 1) << "boxes opened inside boxes";
    EXPECT_EQ(std::count(boxes.messages.begin(), boxes.messages.end(), named), kLaunches);
  }
  ExpectALaterLaunchStillOpensADocument({});
}

TEST_F(HandOverTest, AHundredMegabyteMessageLeavesTheMemoryAsItWas) {
  const long before = ResidentKB();
  ASSERT_GT(before, 0);
  long highest = before;
  std::atomic<bool> sent{false};
  std::thread launch([&] {
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += std::string("/no/such/x") + '\0';
    LaterLaunch flood;
    if (flood.Connect(App::ProgramSocketName())) {
      for (int i = 0; i < 100 && flood.Send(megabyte); ++i) {
      }
    }
    flood.HangUp();
    sent = true;
  });
  const bool through = WaitUntil(
      [&] {
        highest = std::max(highest, ResidentKB());
        return sent && feedback.messages.size() >= 256;
      },
      120000);
  launch.join();
  ASSERT_TRUE(through);
  Settle();
  EXPECT_LT(highest - before, 50 * 1024) << "kB more than before";
  // The first 256 paths are taken, the rest dropped and logged once.
  EXPECT_EQ(feedback.messages.size(), 256u);
  EXPECT_EQ(feedback.messages.front(), "\"/no/such/x\" could not be found");
  EXPECT_EQ(feedback.logEntries.size(), 1u);
  ExpectALaterLaunchStillOpensADocument(feedback.messages);
}

// What one launch may send: paths of at most 4096 bytes, absolute, each ended;
// what breaks the rules is dropped and logged once, and the rest is opened.
TEST_F(HandOverTest, WhatALaunchMaySendIsBounded) {
  const std::string longest = "/" + std::string(HandOverServer::kMaxPathBytes - 1, 'a');
  const std::string tooLong = longest + "a";
  auto notFound = [](const std::string& path) { return "\"" + path + "\" could not be found"; };
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::string> messages;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a path of 4096 bytes is taken, one of 4097 dropped",
       longest + '\0' + tooLong + '\0' + "/no/such/b" + '\0',
       {notFound(longest), notFound("/no/such/b")},
       {"a path longer than 4096 bytes was dropped"}},
      {"relative paths are refused",
       std::string("notes.txt") + '\0' + "../x.vqa6" + '\0' + "/no/such/c" + '\0',
       {notFound("/no/such/c")},
       {"a relative path was refused"}},
      {"an unfinished path at hang-up is dropped",
       std::string("/no/such/d") + '\0' + "/no/such/e.vqa6",
       {notFound("/no/such/d")},
       {"an unfinished path was dropped"}},
      {"empty items are nothing", std::string(3, '\0'), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feedback.messages.clear();
    feedback.logEntries.clear();
    LaterLaunch launch;
    ASSERT_TRUE(launch.Connect(App::ProgramSocketName()));
    ASSERT_TRUE(launch.Send(c.message));
    launch.HangUp();
    WaitUntil([&] {
      return feedback.messages.size() >= c.messages.size() &&
             feedback.logEntries.size() >= c.log.size() &&
             TheApp().LaterLaunches()->Connections() == 0;
    });
    QTest::qWait(50);
    EXPECT_EQ(feedback.messages, c.messages);
    std::vector<std::string> log;
    for (const std::string& entry : c.log) log.push_back("Hand-over of a later launch: " + entry);
    EXPECT_EQ(feedback.logEntries, log);
  }
}

// A launch that stops talking is cut off, unopened, and never holds up the others.
TEST_F(HandOverTest, ASilentLaunchIsCutOff) {
  TheApp().LaterLaunches()->SetSilenceLimit(std::chrono::milliseconds(100));
  LaterLaunch silent;
  ASSERT_TRUE(silent.Connect(App::ProgramSocketName()));
  ASSERT_TRUE(silent.Send(std::string("/no/such/silent") + '\0' + "/no/such/unfin"));
  ASSERT_TRUE(HandOver({SampleFile("I125-6711.vphys6")}));
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  EXPECT_FALSE(silent.CutOff());
  EXPECT_TRUE(WaitUntil([&] { return silent.CutOff(); })) << "the silent launch stays";
  Settle();
  EXPECT_TRUE(feedback.messages.empty()) << "what a silent launch sent is not opened";
  EXPECT_EQ(feedback.logEntries, std::vector<std::string>{"Hand-over of a later launch: a "
                                                          "connection silent for 100 ms was "
                                                          "closed"});
  TheApp().LaterLaunches()->SetSilenceLimit(HandOverServer::kSilenceLimit);
}

// Launches beyond 32 wait until one of the 32 is through.
TEST_F(HandOverTest, AtMost32LaunchesAreServedAtATime) {
  HandOverServer& server = *TheApp().LaterLaunches();
  server.SetSilenceLimit(std::chrono::milliseconds(300));
  std::vector<std::unique_ptr<LaterLaunch>> silent;
  for (int i = 0; i < 40; ++i) {
    silent.push_back(std::make_unique<LaterLaunch>());
    ASSERT_TRUE(silent.back()->Connect(App::ProgramSocketName()));
  }
  int most = 0;
  const bool allCutOff = WaitUntil([&] {
    most = std::max(most, server.Connections());
    return std::all_of(silent.begin(), silent.end(), [](auto& l) { return l->CutOff(); });
  });
  EXPECT_EQ(most, HandOverServer::kMaxConnections);
  EXPECT_TRUE(allCutOff) << "the launches beyond 32 were never served";
  EXPECT_EQ(server.Connections(), 0);
  server.SetSilenceLimit(HandOverServer::kSilenceLimit);
}

// The running program, started by the test with a home of its own.
class Program {
 public:
  Program(const fs::path& home, const QString& runtime, const QStringList& arguments = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("XDG_RUNTIME_DIR", runtime);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(TESQA_PROGRAM, arguments);
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

int OpenFileCount(qint64 pid) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    ++n;
  }
  return n;
}

TEST_F(HandOverTest, AfterTheProgramRanOutOfFileDescriptorsALaterLaunchStillHandsOver) {
  // A program of its own, in a runtime folder of its own, with preferences, so no
  // first-launch box waits for a user.
  TempFolder home;
  TempFolder runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  const QString runtimeDir = QString::fromStdString(runtime.path().string());
  ASSERT_TRUE(tesqa::WritePreferences(home / "config"));
  const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
  const QString name = App::ProgramSocketName();
  qputenv("XDG_RUNTIME_DIR", ownRuntime);

  Program first(home.path(), runtimeDir);
  ASSERT_TRUE(first.process().waitForStarted(5000));
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(name); }, 15000))
      << "the program never listened";
  // Once its start-up is over (its descriptors stay as they are), a few more
  // than it holds, and then as many launches as it takes.
  const auto pid = pid_t(first.process().processId());
  int held = OpenFileCount(pid);
  for (int steady = 0; steady < 3;) {
    QTest::qWait(200);
    const int now = OpenFileCount(pid);
    steady = now == held ? steady + 1 : 0;
    held = now;
  }
  rlimit limit{};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0) << std::strerror(errno);
  limit.rlim_cur = rlim_t(held + 4);
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);
  std::vector<std::unique_ptr<LaterLaunch>> silent;
  for (int i = 0; i < 40 && QFile::exists(name); ++i) {
    silent.push_back(std::make_unique<LaterLaunch>());
    silent.back()->Connect(name);
    QTest::qWait(20);
  }
  ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(name); }, 5000))
      << "the program never ran out of descriptors";

  silent.clear();  // the launches hang up, and the descriptors come back
  EXPECT_TRUE(WaitUntil([&] { return QFile::exists(name); }, 5000))
      << "the program does not listen again";

  Program later(home.path(), runtimeDir);
  ASSERT_TRUE(later.process().waitForStarted(5000));
  EXPECT_TRUE(WaitUntil([&] { return later.process().state() == QProcess::NotRunning; }, 15000))
      << "the later launch runs as a second program";
  EXPECT_EQ(later.process().exitCode(), 0);
  EXPECT_EQ(first.process().state(), QProcess::Running);
}

}  // namespace
}  // namespace tesqa::testing
