// The hand-over of documents from later launches, through the real socket: many
// quick launches, a flood of bytes, a busy or deaf program, launches that race,
// folders and programs of other users, and a program that ran out of file
// descriptors.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include "app/HandOverClient.h"
#include "app/HandOverFixture.h"
#include "app/HandOverServer.h"
#include "app/LocalSocket.h"
#include "app/MenuBars.h"
#include "app/ShellFixture.h"
#include "mainwindow/MenuRouter.h"
#include "mainwindow/QtFeedback.h"

namespace tesqa::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tesqa::gui::Deliver;
using tesqa::gui::Delivery;
using tesqa::gui::HandOverPlace;
using tesqa::gui::HandOverServer;
using tesqa::gui::ProgramLock;

constexpr uid_t kStranger = 65534;

sockaddr_un AddressOf(const QString& name) {
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(path.size()) < sizeof(address.sun_path)) {
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  }
  return address;
}

// Where the program of the tests' user and display listens, found as a start finds it.
App::Place ThisPlace() {
  return tesqa::gui::FindHandOverPlace(tesqa::gui::SessionDisplay());
}
HandOverPlace Place() {
  return ThisPlace().value();
}
QString SocketName() {
  return QFile::decodeName(QByteArray::fromStdString(Place().socket));
}

// A later launch's end of the socket, without the program: it connects, sends
// and hangs up as it is told.
class LaterLaunch {
 public:
  LaterLaunch() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Never waits for ever on a program that does not read.
    const timeval limit{kPatientMs / 1000, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  ~LaterLaunch() { HangUp(); }
  LaterLaunch(const LaterLaunch&) = delete;
  LaterLaunch& operator=(const LaterLaunch&) = delete;

  bool Connect(const QString& name) {
    const sockaddr_un address = AddressOf(name);
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  bool Send(const std::string& bytes, int flags = 0) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | flags);
      if (n <= 0) return false;
      sent += size_t(n);
      sent_ += size_t(n);
    }
    return true;
  }
  // What it could send so far.
  size_t Sent() const { return sent_; }
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Says it will send no more, and keeps listening.
  void HalfClose() { ::shutdown(fd_, SHUT_WR); }
  // True once the program has closed its end.
  bool CutOff() {
    PassOverServing();
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char byte;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }
  // The program's answer, once it has come: the acknowledgement, or 0 when it
  // closed without one; -1 while there is none.
  int Answer() {
    PassOverServing();
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 1) return byte;
    return n == 0 ? 0 : -1;
  }
  // True once the program has said that it serves this connection.
  bool Served() {
    PassOverServing();
    return served_;
  }

 private:
  // The program's word that it serves the connection comes before its answer.
  void PassOverServing() {
    char byte;
    if (!served_ && ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1 &&
        byte == tesqa::gui::handover::kServing) {
      served_ = ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 1;
    }
  }

  int fd_;
  size_t sent_ = 0;
  bool served_ = false;
};

// Paths as a later launch sends them: each ended by a zero byte, and one more
// zero byte at the end.
std::string Message(const std::vector<std::string>& paths) {
  std::string message;
  for (const std::string& path : paths) message += path + '\0';
  return message + '\0';
}

// The patience of a launch that a test expects to hand over, and how long the test
// waits for it: far longer than the program's own patience, so that only a program
// that does not answer, never a machine busy with other work, fails the test. The
// tests of giving up set their own.
constexpr std::chrono::milliseconds kPatience = 120s;
constexpr int kWaitMs = int(kPatience.count()) + 30000;
// How long the program serves a connection in the tests that are not of that limit.
constexpr std::chrono::milliseconds kServedAsLongAsItTakes = 300s;

// Runs `work` on a thread of its own while this thread serves the program's
// events; its result once it is done.
template <class Work>
auto OnAnotherThread(Work work, int ms = kWaitMs) {
  auto result = std::async(std::launch::async, std::move(work));
  WaitUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, ms);
  return result.get();
}

// One later launch on a thread of its own, as the program's launch hands over.
Delivery::Outcome HandOver(const std::vector<fs::path>& paths,
                           std::chrono::milliseconds patience = kPatience) {
  return OnAnotherThread([=] { return Deliver(Place(), paths, patience).outcome; });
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

// An environment variable set for the lifetime of the object.
class Environment {
 public:
  Environment(const char* name, const std::string& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~Environment() {
    if (had_) {
      qputenv(name_, before_);
    } else {
      qunsetenv(name_);
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray before_;
};

// A socket at the program's name (or at `name`) that listens and never accepts:
// a program too busy to take anyone.
class DeafListener {
 public:
  explicit DeafListener(int backlog, const std::string& name = Place().socket)
      : name_(QString::fromStdString(name)), fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address = AddressOf(name_);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, backlog) == 0;
  }
  ~DeafListener() {
    for (const int fd : waiting_) ::close(fd);
    ::close(fd_);
    QFile::remove(name_);
  }
  DeafListener(const DeafListener&) = delete;
  DeafListener& operator=(const DeafListener&) = delete;
  bool bound() const { return bound_; }
  // Connections that fill its queue; true once a further one would be refused.
  bool FillQueue() {
    for (int i = 0; i < 10; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      const sockaddr_un address = AddressOf(name_);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const bool full = errno == EAGAIN;
        ::close(fd);
        return full;
      }
      waiting_.push_back(fd);
    }
    return false;
  }

 private:
  QString name_;
  int fd_;
  bool bound_ = false;
  std::vector<int> waiting_;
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
    ASSERT_TRUE(TheApp().ListenForLaterLaunches(ThisPlace()));
    TheApp().LaterLaunches()->SetTimeLimit(kServedAsLongAsItTakes);
  }
  void TearDown() override {
    TheApp().LaterLaunches()->SetTimeLimit(HandOverServer::kTimeLimit);
    TheApp().LaterLaunches()->Close();
    ShellTest::TearDown();
  }

  // A document still opens once the program is through with what came before.
  void ExpectALaterLaunchStillOpensADocument(const std::vector<std::string>& messagesBefore) {
    ASSERT_EQ(HandOver({SampleFile("I125-6711.vphys6")}), Delivery::Outcome::Taken);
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
  constexpr size_t kLaunches = 500;
  {
    RealBoxes boxes;
    // Each launch's document is opened, or counted in a note when too many wait.
    auto accounted = [&] {
      size_t n = 0;
      for (const std::string& m : boxes.messages) n += m == named ? 1 : Unopened(m);
      return n;
    };
    // The launches, one after the other, on a thread of their own while this
    // thread serves the program; the first that is not taken ends them.
    std::atomic<size_t> taken{0};
    std::atomic<bool> failed{false};
    Delivery::Outcome notTaken = Delivery::Outcome::Taken;  // written before `failed`
    auto launches = std::async(std::launch::async, [&] {
      for (size_t i = 0; i < kLaunches && !failed; ++i) {
        const auto outcome = Deliver(Place(), {folder / "notes.txt"}, kPatience).outcome;
        if (outcome == Delivery::Outcome::Taken) {
          ++taken;
        } else {
          notTaken = outcome;
          failed = true;
        }
      }
    });
    // Waits while the launches and their boxes get on, however slowly a loaded
    // machine lets them.
    size_t progress = 0;
    QElapsedTimer still;
    still.start();
    while (!failed &&
           !(launches.wait_for(0s) == std::future_status::ready && accounted() == kLaunches)) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      if (const size_t now = taken + accounted(); now != progress) {
        progress = now;
        still.restart();
      } else if (still.elapsed() > kWaitMs) {
        break;
      }
    }
    const bool all = accounted() == kLaunches;
    failed = true;  // no further launch, whatever happened
    WaitUntil([&] { return launches.wait_for(0s) == std::future_status::ready; }, kWaitMs);
    ASSERT_EQ(launches.wait_for(0s), std::future_status::ready) << "a launch never ended";
    ASSERT_EQ(taken, kLaunches) << "then one was not taken: " << ::testing::PrintToString(notTaken);
    ASSERT_TRUE(all) << accounted() << " launches accounted for";
    EXPECT_EQ(boxes.deepest, 1) << "boxes opened inside boxes";
  }
  ExpectALaterLaunchStillOpensADocument({});
}

TEST_F(HandOverTest, AHundredMegabyteMessageLeavesTheMemoryAsItWas) {
  // What is measured is the memory, not how soon a loaded machine reads it all.
  TheApp().LaterLaunches()->SetTimeLimit(120s);
  const long before = ResidentKB();
  ASSERT_GT(before, 0);
  long highest = before;
  std::string megabyte;
  size_t pathsInAMegabyte = 0;
  for (; megabyte.size() < (1u << 20); ++pathsInAMegabyte)
    megabyte += std::string("/no/such/x") + '\0';
  std::atomic<bool> answered{false};
  std::thread launch([&] {
    LaterLaunch flood;
    if (flood.Connect(SocketName())) {
      for (int i = 0; i < 100 && flood.Send(megabyte); ++i) {
      }
      flood.Send(std::string(1, '\0'));
      WaitUntil([&] { return flood.Answer() >= 0; }, 60000);
      answered = flood.Answer() == tesqa::gui::handover::kAcknowledged;
    }
  });
  const bool through = WaitUntil(
      [&] {
        highest = std::max(highest, ResidentKB());
        return answered && feedback.messages.size() >= 257;
      },
      120000);
  launch.join();
  ASSERT_TRUE(through);
  Settle();
  EXPECT_LT(highest - before, 50 * 1024) << "kB more than before";
  // The first 256 paths are taken, the rest dropped, told and logged once.
  ASSERT_EQ(feedback.messages.size(), 257u);
  const size_t dropped = 100 * pathsInAMegabyte - 256;
  EXPECT_EQ(feedback.messages.front(),
            std::to_string(dropped) +
                " documents handed over by a later launch could not be opened: " +
                std::to_string(dropped) + " beyond the 256 one launch may hand over.");
  EXPECT_EQ(feedback.messages[1], "\"/no/such/x\" could not be found");
  EXPECT_EQ(feedback.logEntries.size(), 1u);
  ExpectALaterLaunchStillOpensADocument(feedback.messages);
}

// What one launch may send: paths of at most 4096 bytes, absolute, each ended;
// what breaks the rules is dropped and logged once, and the user told what was
// not opened; the rest is opened once the launch has its acknowledgement, which
// a launch that said it sends no more still gets.
TEST_F(HandOverTest, WhatALaunchMaySendIsBounded) {
  const std::string longest = "/" + std::string(tesqa::gui::handover::kMaxPathBytes - 1, 'a');
  const std::string tooLong = longest + "a";
  auto notFound = [](const std::string& path) { return "\"" + path + "\" could not be found"; };
  struct Case {
    const char* name;
    std::string message;
    enum { kWaits, kHalfCloses, kHangsUp } then;  // after its message
    std::vector<std::string> messages;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a path of 4096 bytes is taken, one of 4097 dropped and told",
       Message({longest, tooLong, "/no/such/b"}),
       Case::kWaits,
       {"1 document handed over by a later launch could not be opened: 1 with a path longer "
        "than 4096 bytes.",
        notFound(longest), notFound("/no/such/b")},
       {"a path longer than 4096 bytes was dropped"}},
      {"relative paths are refused",
       Message({"notes.txt", "../x.vqa6", "/no/such/c"}),
       Case::kWaits,
       {notFound("/no/such/c")},
       {"a relative path was refused"}},
      {"a launch that says it sends no more after its message has it opened",
       Message({"/no/such/half"}),
       Case::kHalfCloses,
       {notFound("/no/such/half")},
       {}},
      {"a launch that hangs up before its acknowledgement has nothing opened",
       Message({"/no/such/d", "/no/such/e.vqa6"}),
       Case::kHangsUp,
       {},
       {"a launch hung up before its documents were taken"}},
      {"an unfinished message is nothing",
       std::string("/no/such/d") + '\0' + "/no/such/e.vqa6",
       Case::kHangsUp,
       {},
       {"a launch hung up before its documents were taken"}},
      {"the empty item ends the message: what follows is not read",
       std::string(1, '\0') + Message({"/no/such/f"}),
       Case::kWaits,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feedback.messages.clear();
    feedback.logEntries.clear();
    LaterLaunch launch;
    ASSERT_TRUE(launch.Connect(SocketName()));
    ASSERT_TRUE(launch.Send(c.message));
    if (c.then == Case::kHangsUp) launch.HangUp();
    if (c.then == Case::kHalfCloses) launch.HalfClose();
    WaitUntil([&] {
      return (c.then == Case::kHangsUp || launch.Answer() >= 0) &&
             feedback.messages.size() >= c.messages.size() &&
             feedback.logEntries.size() >= c.log.size() &&
             TheApp().LaterLaunches()->Connections() == 0;
    });
    QTest::qWait(50);
    if (c.then != Case::kHangsUp) {
      EXPECT_EQ(launch.Answer(), tesqa::gui::handover::kAcknowledged);
    }
    EXPECT_EQ(feedback.messages, c.messages);
    std::vector<std::string> log;
    for (const std::string& entry : c.log) log.push_back("Hand-over of a later launch: " + entry);
    EXPECT_EQ(feedback.logEntries, log);
  }
}

// A launch that stops talking is cut off, unopened, and never holds up the others.
TEST_F(HandOverTest, ASilentLaunchIsCutOff) {
  HandOverServer& server = *TheApp().LaterLaunches();
  server.SetTimeLimit(100ms);
  LaterLaunch silent;
  ASSERT_TRUE(silent.Connect(SocketName()));
  ASSERT_TRUE(silent.Send(std::string("/no/such/silent") + '\0' + "/no/such/unfin"));
  // The limit is the silent launch's alone: the launch after it is served as long as
  // a loaded machine takes.
  ASSERT_TRUE(WaitUntil([&] { return silent.Served(); }));
  server.SetTimeLimit(kServedAsLongAsItTakes);
  ASSERT_EQ(HandOver({SampleFile("I125-6711.vphys6")}), Delivery::Outcome::Taken);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  EXPECT_TRUE(WaitUntil([&] { return silent.CutOff(); })) << "the silent launch stays";
  EXPECT_EQ(silent.Answer(), 0) << "a silent launch is acknowledged";
  Settle();
  EXPECT_TRUE(feedback.messages.empty()) << "what a silent launch sent is not opened";
  EXPECT_EQ(feedback.logEntries, std::vector<std::string>{"Hand-over of a later launch: a "
                                                          "connection not through within 100 "
                                                          "ms was closed"});
}

// Launches beyond 32 wait, unread, until one of the 32 is through.
TEST_F(HandOverTest, AtMost32LaunchesAreServedAtATimeAndTheOthersAreNotRead) {
  HandOverServer& server = *TheApp().LaterLaunches();
  std::vector<std::unique_ptr<LaterLaunch>> silent;
  for (int i = 0; i < 40; ++i) {
    silent.push_back(std::make_unique<LaterLaunch>());
    ASSERT_TRUE(silent.back()->Connect(SocketName()));
  }
  int most = 0;
  auto served = [&] {
    most = std::max(most, server.Connections());
    return std::count_if(silent.begin(), silent.end(), [](auto& l) { return l->Served(); });
  };
  ASSERT_TRUE(WaitUntil([&] { return served() == HandOverServer::kMaxConnections; }));
  // A launch that is not served floods the program; only the system's buffer takes
  // it, for as long as the 32 hold their places, however slowly the flood goes.
  LaterLaunch flood;
  ASSERT_TRUE(flood.Connect(SocketName()));
  const std::string block(64 * 1024, 'x');
  for (int i = 0; i < 64 && flood.Send(block, MSG_DONTWAIT); ++i) {
    QTest::qWait(1);
    served();
  }
  EXPECT_LT(flood.Sent(), 2u << 20) << "a launch that waits was read";
  EXPECT_EQ(served(), HandOverServer::kMaxConnections);
  flood.HangUp();

  // The 32 go; each one through makes room for one that waited, which is served and
  // then cut off, silent as it is.
  server.SetTimeLimit(500ms);
  for (auto& launch : silent) {
    if (launch->Served()) launch->HalfClose();
  }
  const bool allCutOff = WaitUntil([&] {
    served();
    return std::all_of(silent.begin(), silent.end(), [](auto& l) { return l->CutOff(); });
  });
  EXPECT_EQ(most, HandOverServer::kMaxConnections);
  EXPECT_TRUE(allCutOff) << "the launches beyond 32 were never served";
  EXPECT_TRUE(WaitUntil([&] { return server.Connections() == 0; }));
  ExpectALaterLaunchStillOpensADocument({});
}

// While a box is open nothing opens, and at most 256 documents wait; the rest are
// told once the box is closed, before the others open.
TEST_F(HandOverTest, AtMost256DocumentsWaitAndTheUserIsToldOfTheRest) {
  QDialog box;
  box.setModal(true);
  box.show();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == &box; }));
  std::vector<fs::path> first, second;
  for (int i = 0; i < 200; ++i) first.push_back("/no/such/first-" + std::to_string(i));
  for (int i = 0; i < 100; ++i) second.push_back("/no/such/second-" + std::to_string(i));
  ASSERT_EQ(HandOver(first), Delivery::Outcome::Taken);
  ASSERT_EQ(HandOver(second), Delivery::Outcome::Taken);
  Settle();
  EXPECT_TRUE(feedback.messages.empty()) << "opened while a box was open";
  box.close();
  ASSERT_TRUE(WaitUntil([&] { return feedback.messages.size() == 257; }));
  EXPECT_EQ(feedback.messages.front(),
            "44 documents handed over by a later launch could not be opened: 44 while 256 "
            "documents were already waiting to open.");
  EXPECT_EQ(feedback.messages[1], "\"/no/such/first-0\" could not be found");
  EXPECT_EQ(feedback.messages.back(), "\"/no/such/second-55\" could not be found");
}

// While the most documents wait (a box is open), a later launch is not taken:
// it waits its turn while the program works through them, and its document
// opens; none is dropped.
TEST_F(HandOverTest, WhileTheMostDocumentsWaitALaterLaunchWaitsItsTurn) {
  QDialog box;
  box.setModal(true);
  box.show();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == &box; }));
  std::vector<fs::path> first;
  for (size_t i = 0; i < App::kMaxWaitingDocuments; ++i) {
    first.push_back("/no/such/first-" + std::to_string(i));
  }
  ASSERT_EQ(HandOver(first), Delivery::Outcome::Taken);
  auto later = std::async(std::launch::async,
                          [] { return Deliver(Place(), {"/no/such/later"}, kPatience).outcome; });
  QTest::qWait(500);
  EXPECT_EQ(later.wait_for(0s), std::future_status::timeout)
      << "a launch was taken while the most documents waited";
  box.close();
  ASSERT_TRUE(WaitUntil([&] { return later.wait_for(0s) == std::future_status::ready; }, kWaitMs));
  EXPECT_EQ(later.get(), Delivery::Outcome::Taken);
  ASSERT_TRUE(WaitUntil([&] { return feedback.messages.size() >= first.size() + 1; }));
  Settle();
  EXPECT_EQ(feedback.messages.size(), first.size() + 1);
  EXPECT_EQ(feedback.messages.back(), "\"/no/such/later\" could not be found");
  EXPECT_EQ(std::count_if(feedback.messages.begin(), feedback.messages.end(),
                          [](const std::string& m) { return Unopened(m) > 0; }),
            0)
      << "documents were dropped";
}

// A program that holds the lock but does not listen yet is starting up: the
// launch waits for it rather than become a second program.
TEST_F(HandOverTest, ALaunchWaitsForAProgramThatIsStartingUp) {
  TheApp().LaterLaunches()->Close();
  std::optional<ProgramLock> lock = ProgramLock::Take(Place().lock);
  ASSERT_TRUE(lock);
  auto launch = std::async(std::launch::async, [] {
    return Deliver(Place(), {SampleFile("I125-6711.vphys6")}, kPatience).outcome;
  });
  QTest::qWait(300);
  EXPECT_EQ(launch.wait_for(0s), std::future_status::timeout) << "the launch did not wait";
  ASSERT_TRUE(TheApp().LaterLaunches()->Listen(Place(), std::move(lock)));
  WaitUntil([&] { return launch.wait_for(0s) == std::future_status::ready; }, kWaitMs);
  EXPECT_EQ(launch.get(), Delivery::Outcome::Taken);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
}

// Two launches at once with no program running: one becomes the program, the
// other hands its document to it.
TEST_F(HandOverTest, OfTwoLaunchesAtOnceOneIsTheProgram) {
  TheApp().LaterLaunches()->Close();
  std::atomic<bool> go{false};
  auto launch = [&](fs::path document) {
    return std::async(std::launch::async, [&go, document] {
      while (!go) std::this_thread::yield();
      return Deliver(Place(), {document}, kPatience);
    });
  };
  auto a = launch(SampleFile("I125-6711.vphys6"));
  auto b = launch(SampleFile("I125-6711.vphys6"));
  go = true;
  std::future<Delivery>* first = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (auto* f : {&a, &b}) {
      if (f->wait_for(0s) == std::future_status::ready) first = f;
    }
    return first != nullptr;
  }));
  Delivery program = first->get();
  ASSERT_EQ(program.outcome, Delivery::Outcome::NoProgram);
  ASSERT_TRUE(TheApp().LaterLaunches()->Listen(Place(), std::move(program.lock)));
  std::future<Delivery>& other = first == &a ? b : a;
  ASSERT_TRUE(WaitUntil([&] { return other.wait_for(0s) == std::future_status::ready; }, kWaitMs));
  EXPECT_EQ(other.get().outcome, Delivery::Outcome::Taken);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
}

// A program that does not take a launch's documents: the launch says which and
// why, and never becomes a second program beside it.
TEST_F(HandOverTest, ALaunchThatIsNotTakenSaysWhichDocumentsAndWhy) {
  TheApp().LaterLaunches()->Close();
  const std::vector<fs::path> documents{"/cases/Roe.vqa6", "/cases/I125.vphys6"};
  auto told = [](const std::string& why) {
    return "TesQACheck is running but did not take \"Roe.vqa6\", \"I125.vphys6\": " + why +
           ". Open them there once it answers.";
  };
  {
    SCOPED_TRACE("its queue of waiting launches is full");
    DeafListener busy(0);
    ASSERT_TRUE(busy.bound());
    ASSERT_TRUE(busy.FillQueue());
    EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), documents, 300ms).outcome,
              App::Launch::NotHandedOver);
    EXPECT_EQ(feedback.messages,
              std::vector<std::string>{told("it is too busy to take more launches")});
    EXPECT_FALSE(TheApp().ListenForLaterLaunches(ThisPlace())) << "a second program listens";
    EXPECT_TRUE(QFile::exists(SocketName())) << "the live program's name was taken";
  }
  {
    SCOPED_TRACE("it never answers");
    feedback.messages.clear();
    DeafListener deaf(8);
    ASSERT_TRUE(deaf.bound());
    // A bundle is named by its folder, and a long list is cut.
    std::vector<fs::path> many{"/cases/B.vphys6/"};
    for (int i = 1; i <= 11; ++i) many.push_back("/cases/c" + std::to_string(i) + ".vqa6");
    EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), many, 300ms).outcome,
              App::Launch::NotHandedOver);
    EXPECT_EQ(feedback.messages,
              std::vector<std::string>{
                  "TesQACheck is running but did not take \"B.vphys6\", \"c1.vqa6\", "
                  "\"c2.vqa6\", \"c3.vqa6\", \"c4.vqa6\", \"c5.vqa6\", \"c6.vqa6\", "
                  "\"c7.vqa6\", \"c8.vqa6\", \"c9.vqa6\" and 2 more: it did not answer within "
                  "1 s. Open them there once it answers."});
    EXPECT_FALSE(TheApp().ListenForLaterLaunches(ThisPlace()));
  }
  {
    SCOPED_TRACE("it runs but does not listen");
    feedback.messages.clear();
    std::optional<ProgramLock> running = ProgramLock::Take(Place().lock);
    ASSERT_TRUE(running);
    EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), {}, 300ms).outcome,
              App::Launch::NotHandedOver);
    EXPECT_EQ(feedback.messages,
              std::vector<std::string>{"TesQACheck is running but did not come to the front: it "
                                       "does not listen for later launches."});
    EXPECT_FALSE(TheApp().ListenForLaterLaunches(ThisPlace()));
  }
  // Once the other program is gone, this one may listen.
  EXPECT_TRUE(TheApp().ListenForLaterLaunches(ThisPlace()));
}

// A program that is ending takes nothing: the launch waits for it to go and
// then runs as the program.
TEST_F(HandOverTest, ALaunchWhileTheProgramEndsBecomesTheProgram) {
  QApplication::setQuitOnLastWindowClosed(true);
  Q_EMIT qApp->lastWindowClosed();  // as the platform says before it quits
  QApplication::setQuitOnLastWindowClosed(false);
  auto launch = std::async(std::launch::async, [] {
    return Deliver(Place(), {SampleFile("I125-6711.vphys6")}, kPatience);
  });
  QTest::qWait(300);
  EXPECT_EQ(launch.wait_for(0s), std::future_status::timeout) << "the launch gave up";
  TheApp().LaterLaunches()->Close();  // the program has ended
  WaitUntil([&] { return launch.wait_for(0s) == std::future_status::ready; }, kWaitMs);
  EXPECT_EQ(launch.get().outcome, Delivery::Outcome::NoProgram);
  EXPECT_TRUE(feedback.messages.empty());
}

// A name that someone removed is made again, and later launches reach the
// program again.
TEST_F(HandOverTest, ARemovedNameIsTakenBack) {
  ASSERT_TRUE(QFile::remove(SocketName()));
  EXPECT_TRUE(WaitUntil([] { return QFile::exists(SocketName()); }))
      << "the name was not taken back";
  ExpectALaterLaunchStillOpensADocument({});
  EXPECT_EQ(feedback.logEntries,
            std::vector<std::string>{"Hand-over of a later launch: the socket " + Place().socket +
                                     " was removed; it is made again"});
}

// Every spelling of one display finds the one program: the screen number and a
// local host do not count. Another display, a remote host or a Wayland display
// is a program of its own.
TEST_F(HandOverTest, EverySpellingOfOneDisplayFindsTheOneProgram) {
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  auto socketOf = [](const std::string& display) {
    return tesqa::gui::FindHandOverPlace(display).value().socket;
  };
  const std::string local = socketOf(":0");
  for (const std::string& spelling :
       {std::string(":0.0"), std::string("localhost:0"), std::string("localhost:0.1"),
        std::string("unix:0"), std::string("unix:0.0"), std::string("LocalHost:0"),
        std::string(host) + ":0", std::string(host) + ":0.2", std::string(":00")}) {
    EXPECT_EQ(socketOf(spelling), local) << spelling;
  }
  EXPECT_EQ(socketOf("otherhost:10.0"), socketOf("otherhost:10"));
  EXPECT_EQ(socketOf("OtherHost:10"), socketOf("otherhost:10"));
  for (const char* other : {":1", ":10", "otherhost:0", "otherhost:10", "wayland-0"}) {
    EXPECT_NE(socketOf(other), local) << other;
  }
  EXPECT_NE(socketOf("otherhost:10"), socketOf(":10"));
  EXPECT_NE(socketOf("wayland-0"), socketOf("wayland-1"));
}

// The socket lives only in a folder of the user's own that no one else may
// enter: a runtime folder that is not is passed over for one the program makes
// in the temporary folder; where that cannot be had either, or cannot hold the
// socket, there is no hand-over: the launch runs on its own and nothing is sent.
TEST_F(HandOverTest, TheHandOverLivesOnlyInAFolderOfTheUsersOwn) {
  TheApp().LaterLaunches()->Close();
  TempFolder temporary;
  const Environment tmpdir("TMPDIR", temporary.path().string());
  const fs::path own = temporary / ("TesQACheck-" + std::to_string(::geteuid()));
  TempFolder runtime;
  const fs::path display = fs::path(Place().socket).filename();
  // Another user's, or without the superuser open to all: not the user's own either way.
  auto strangers = [&](const fs::path& folder) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(folder.c_str(), kStranger, kStranger), 0);
    } else {
      fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    }
  };
  struct Case {
    const char* name;
    std::function<void()> make;  // the runtime folder and the program's own one
    bool viaLink;                // the runtime folder is a link
    bool handOver;
  };
  // Only the superuser gives a folder away.
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      {"a runtime folder of another user", [&] { strangers(runtime.path()); }, false, true},
      {"a runtime folder open to others",
       [&] { fs::permissions(runtime.path(), fs::perms::all, fs::perm_options::replace); }, false,
       true},
      {"a runtime folder reached by a link",
       [&] {
         fs::create_directory(runtime / "real");
         fs::permissions(runtime / "real", fs::perms::owner_all, fs::perm_options::replace);
         fs::create_directory_symlink(runtime / "real", runtime / "link");
       },
       true, true},
      // From here on the runtime folder is another user's as well.
      {"the program's own folder made first by another user",
       [&] {
         strangers(runtime.path());
         fs::create_directory(own);
         fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
         strangers(own);
       },
       false, false},
      {"the program's own folder open to others",
       [&] {
         strangers(runtime.path());
         fs::create_directory(own);
         fs::permissions(own, fs::perms::all, fs::perm_options::replace);
       },
       false, false},
      {"the program's own folder a link",
       [&] {
         strangers(runtime.path());
         fs::create_directory(temporary / "elsewhere");
         fs::permissions(temporary / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
         fs::create_directory_symlink(temporary / "elsewhere", own);
       },
       false, false},
      {"a folder at the socket's name in the program's own folder",
       [&] {
         strangers(runtime.path());
         fs::create_directory(own);
         fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
         fs::create_directory(own / display);
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!root && std::string_view(c.name).find("another user") != std::string_view::npos) {
      continue;
    }
    std::error_code ec;
    fs::remove_all(own, ec);
    fs::remove(runtime / "link", ec);
    if (root) {
      ASSERT_EQ(::chown(runtime.path().c_str(), ::geteuid(), ::getegid()), 0);
    }
    fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
    c.make();
    const fs::path runtimeFolder = c.viaLink ? runtime / "link" : runtime.path();
    const Environment xdg("XDG_RUNTIME_DIR", runtimeFolder.string());
    if (c.handOver) {
      EXPECT_EQ(Place().socket, (own / display).string());
      struct stat made {};
      ASSERT_EQ(::lstat(own.c_str(), &made), 0);
      EXPECT_TRUE(S_ISDIR(made.st_mode));
      EXPECT_EQ(made.st_uid, ::geteuid());
      EXPECT_EQ(made.st_mode & 0777, 0700u);
      EXPECT_TRUE(TheApp().ListenForLaterLaunches(ThisPlace()));
      EXPECT_EQ(HandOver({SampleFile("I125-6711.vphys6")}), Delivery::Outcome::Taken);
      TheApp().LaterLaunches()->Close();
    } else {
      EXPECT_FALSE(ThisPlace());
      EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), {"/cases/Roe.vqa6"}, 300ms).outcome,
                App::Launch::First);
      EXPECT_FALSE(TheApp().ListenForLaterLaunches(ThisPlace()));
      EXPECT_FALSE(fs::is_socket(fs::symlink_status(own / display)));
    }
  }
  EXPECT_TRUE(feedback.messages.empty());
  const auto noFolder = std::count_if(
      feedback.logEntries.begin(), feedback.logEntries.end(), [](const std::string& entry) {
        return entry.rfind("No folder of the user's own for the hand-over", 0) == 0;
      });
  EXPECT_EQ(noFolder, 1) << "said once";
}

// What a launch does after each outcome, and the reason its user reads.
TEST(HandOverOutcomes, EachSaysWhatTheLaunchDoesNextAndWhy) {
  using Outcome = Delivery::Outcome;
  using Then = Delivery::Then;
  const HandOverPlace place{"/run/user/1000/TesQACheck-_0", "/run/user/1000/TesQACheck-_0.lock"};
  struct Case {
    Outcome outcome;
    int error;
    Then then;
    std::string why;
  };
  const Case cases[] = {
      {Outcome::NoProgram, 0, Then::RunAsTheProgram, ""},
      {Outcome::Taken, 0, Then::End, ""},
      {Outcome::Silent, 0, Then::TellAndEnd, "it did not answer within 2 s"},
      {Outcome::Closed, 0, Then::TellAndEnd, "it closed the connection without taking them"},
      {Outcome::NotListening, ECONNREFUSED, Then::TellAndEnd,
       "it does not listen for later launches"},
      {Outcome::TooBusy, EAGAIN, Then::TellAndEnd, "it is too busy to take more launches"},
      {Outcome::Unreachable, EACCES, Then::TellAndEnd, "the connection failed: Permission denied"},
      {Outcome::Unanswered, 0, Then::TellAndEnd, "it did not answer within 2 s"},
      {Outcome::Stranger, 0, Then::RunAlone,
       "/run/user/1000/TesQACheck-_0 is held by a program of another user"},
      {Outcome::NoLock, EISDIR, Then::RunAlone,
       "/run/user/1000/TesQACheck-_0.lock: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.outcome));
    const Delivery delivery{c.outcome, 1500ms, c.error, std::nullopt};
    EXPECT_EQ(tesqa::gui::ThenOf(c.outcome), c.then);
    EXPECT_EQ(tesqa::gui::WhyOf(delivery, place), c.why);
  }
}

// A child of the test that runs as another user: `work` gets a pipe to report
// one byte on; the child ends by itself.
template <class Work>
pid_t AsStranger(int report, Work work) {
  const pid_t child = ::fork();
  if (child == 0) {
    char result = work();
    (void)!::write(report, &result, 1);
    ::_exit(0);
  }
  return child;
}

// The byte the child reported, waiting while this thread serves the program.
int Reported(int pipe, pid_t child) {
  char byte = -1;
  WaitUntil(
      [&] {
        pollfd p{pipe, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
      },
      kWaitMs);
  if (::read(pipe, &byte, 1) != 1) byte = -1;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return byte;
}

// A program of another user at the name gets no paths: the launch runs on its
// own rather than talk to it, and does not take its name.
TEST_F(HandOverTest, NoPathsGoToAProgramOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser runs a program as another user";
  TheApp().LaterLaunches()->Close();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(SocketName());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  // It listens as another user and counts the bytes it is sent until it is told to
  // stop, however late the launch comes.
  const pid_t child = AsStranger(report[1], [&]() -> char {
    if (::setgid(kStranger) != 0 || ::setuid(kStranger) != 0 || ::listen(listener, 8) != 0) {
      return 'E';
    }
    (void)!::write(ready[1], "r", 1);
    size_t bytes = 0;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < end;) {
      pollfd p[] = {{listener, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      if (p[1].revents != 0) break;
      const int fd = ::accept(listener, nullptr, nullptr);
      char chunk[256];
      for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) bytes += size_t(n);
      ::close(fd);
    }
    return bytes == 0 ? '0' : 'B';
  });
  ::close(listener);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's program did not listen";
  EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), {"/cases/Roe.vqa6"}, 300ms).outcome,
            App::Launch::First);
  EXPECT_FALSE(TheApp().ListenForLaterLaunches(ThisPlace())) << "the other user's name was taken";
  (void)!::write(stop[1], "s", 1);
  EXPECT_EQ(Reported(report[0], child), '0') << "paths went to another user";
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_NE(std::find(feedback.logEntries.begin(), feedback.logEntries.end(),
                      "No hand-over of later launches: " + Place().socket +
                          " is held by a program of another user"),
            feedback.logEntries.end());
  for (int fd : {report[0], report[1], ready[0], ready[1], stop[0], stop[1]}) ::close(fd);
  QFile::remove(SocketName());
}

// The running program serves only its own user: a launch of another user that
// reaches the socket has nothing opened and no acknowledgement.
TEST_F(HandOverTest, TheProgramServesOnlyItsOwnUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser runs a launch as another user";
  const std::string socket = Place().socket;
  const std::string folder = fs::path(socket).parent_path().string();
  // Opened for the stranger only once the program listens.
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socket.c_str(), 0777), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const sockaddr_un address = AddressOf(QString::fromStdString(socket));
  const pid_t child = AsStranger(report[1], [&]() -> char {
    if (::setgid(kStranger) != 0 || ::setuid(kStranger) != 0) return 'E';
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 'N';
    const std::string message = Message({"/no/such/stranger"});
    (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPatientMs) <= 0) return 'T';
    char answer = 0;
    return ::recv(fd, &answer, 1, 0) == 1 ? 'A' : 'C';
  });
  const int answer = Reported(report[0], child);
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(answer, 'C') << "the stranger's launch was served";
  Settle();
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(feedback.logEntries,
            std::vector<std::string>{
                "Hand-over of a later launch: a connection of another user was refused"});
  ::close(report[0]);
  ::close(report[1]);
  ExpectALaterLaunchStillOpensADocument({});
}

// The running program, started by the test with a home of its own.
class Program {
 public:
  // `more`: further variables of its environment; an empty value removes one.
  // `channels`: where its output goes.
  // `unprivileged`: as a user whom the modes of files stop (Unprivileged()).
  Program(const fs::path& home, const QString& runtime, const QStringList& arguments = {},
          const std::map<QString, QString>& more = {},
          QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
          bool unprivileged = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("XDG_RUNTIME_DIR", runtime);
    for (const auto& [name, value] : more) {
      if (value.isEmpty()) {
        env.remove(name);
      } else {
        env.insert(name, value);
      }
    }
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(channels);
    if (unprivileged && ::geteuid() == 0) {
      const QString user = QString::number(kStranger);
      process_.start("setpriv", QStringList{"--reuid=" + user, "--regid=" + user, "--clear-groups",
                                            "--", TESQA_PROGRAM} +
                                    arguments);
    } else {
      process_.start(TESQA_PROGRAM, arguments);
    }
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QProcess& process() { return process_; }
  // True once it has ended by itself, serving this program's events meanwhile.
  bool Ended(int ms = kWaitMs) {
    return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, ms);
  }
  // True when it ended by itself with 0.
  bool Succeeded(int ms = kWaitMs) {
    return Ended(ms) && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }
  // True once what it wrote to standard error holds `text`, or it has ended.
  bool Said(const std::string& text, int ms) {
    return WaitUntil(
               [&] {
                 said_ += process_.readAllStandardError();
                 return said_.contains(QByteArray::fromStdString(text)) ||
                        process_.state() == QProcess::NotRunning;
               },
               ms) &&
           said_.contains(QByteArray::fromStdString(text));
  }
  const QByteArray& said() const { return said_; }

 private:
  QProcess process_;
  QByteArray said_;
};

// The user whom the modes of files stop, as they stop every user but the
// superuser: the tests' own, or when the tests run as the superuser, a user
// without rights.
uid_t Unprivileged() {
  return ::geteuid() == 0 ? kStranger : ::geteuid();
}

// Gives `folder` and all it holds to Unprivileged().
void GiveToUnprivileged(const fs::path& folder) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(folder.c_str(), kStranger, kStranger), 0) << folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kStranger, kStranger), 0) << entry.path();
  }
}

// A home, a runtime folder and a temporary folder of Unprivileged()'s own, for
// programs of that user without a display of their own: the edges of the
// hand-over's place as such a user meets them.
class UnprivilegedSession {
 public:
  UnprivilegedSession() {
    EXPECT_TRUE(tesqa::WritePreferences(home_ / "config"));  // no first-start box
    for (const TempFolder* folder : {&home_, &runtime_, &temporary_}) {
      fs::permissions(folder->path(), fs::perms::owner_all, fs::perm_options::replace);
      GiveToUnprivileged(folder->path());
    }
  }
  const fs::path& runtime() const { return runtime_.path(); }
  // Where the hand-over is when the runtime folder is passed over.
  fs::path OwnFolder() const {
    return temporary_ / ("TesQACheck-" + std::to_string(Unprivileged()));
  }
  // The socket's name in either folder.
  static fs::path Name() { return fs::path(Place().socket).filename(); }
  // A launch of the program with `documents`.
  std::unique_ptr<Program> Launch(const QStringList& documents = {}) const {
    return std::make_unique<Program>(
        home_.path(), QString::fromStdString(runtime_.path().string()), documents,
        std::map<QString, QString>{{"TMPDIR", QString::fromStdString(temporary_.path().string())},
                                   {"QT_QPA_PLATFORM", "offscreen"}},
        QProcess::ForwardedChannels, true);
  }

 private:
  TempFolder home_, runtime_, temporary_;
};

bool IsSocket(const fs::path& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// True once the program of Unprivileged() listening at `socket` takes a launch of
// that user: its start-up is over, so that a later launch's patience is counted from
// a program that can answer it.
bool Serves(const fs::path& socket) {
  const HandOverPlace place{socket.string(), socket.string() + ".lock"};
  auto taken = [place] {
    return Deliver(place, {}, kPatience).outcome == Delivery::Outcome::Taken;
  };
  if (::geteuid() != 0) return OnAnotherThread(taken);
  int report[2];
  if (::pipe(report) != 0) return false;
  const pid_t child = AsStranger(report[1], [&]() -> char {
    if (::setgid(kStranger) != 0 || ::setuid(kStranger) != 0) return 'E';
    return taken() ? 'T' : 'N';
  });
  const bool served = Reported(report[0], child) == 'T';
  ::close(report[0]);
  ::close(report[1]);
  return served;
}

// A runtime folder that the user cannot write (it exists, no lock file yet) is
// no place for the hand-over: the program and every later launch use the
// program's own folder, so there is one program and it listens; and once the
// runtime folder is writable again, a launch still finds the program there.
TEST_F(HandOverTest, ARuntimeFolderTheUserCannotWriteIsPassedOver) {
  const UnprivilegedSession session;
  fs::permissions(session.runtime(), fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
  const QStringList document{QString::fromStdString(SampleFile("I125-6711.vphys6").string())};
  const auto program = session.Launch();
  ASSERT_TRUE(WaitUntil([&] { return IsSocket(session.OwnFolder() / session.Name()); }, kWaitMs))
      << "the program does not listen in its own folder";
  ASSERT_TRUE(Serves(session.OwnFolder() / session.Name()));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(session.Launch(document)->Succeeded(kWaitMs))
        << "a later launch became a program of its own";
  }
  fs::permissions(session.runtime(), fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_TRUE(session.Launch(document)->Succeeded(kWaitMs))
      << "a launch after the runtime folder became writable did not find the program";
  EXPECT_EQ(program->process().state(), QProcess::Running);
  EXPECT_FALSE(fs::exists(session.runtime() / session.Name()));
}

// What stands at `name` as far as a change could be seen: its kind, owner, mode,
// identity and times, where a link leads, what a file or a folder holds.
std::string Snapshot(const fs::path& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return "nothing";
  std::string seen =
      std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
      std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
      std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
      std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
  if (S_ISLNK(info.st_mode)) seen += " -> " + fs::read_symlink(name).string();
  if (S_ISREG(info.st_mode)) seen += " holding " + ReadBytes(name);
  if (S_ISDIR(info.st_mode)) {
    for (const auto& entry : fs::directory_iterator(name)) {
      seen += " [" + entry.path().filename().string() + ": " + Snapshot(entry.path()) + "]";
    }
  }
  return seen;
}

// Anything at the socket's name in the runtime folder that is not a socket (a
// folder, a link that leads somewhere or nowhere, a file), or anything at the
// lock's name that is not a file, makes that folder no place for the hand-over,
// as a folder the user cannot write does: the program listens in its own folder
// and later launches hand over to it there, and the thing stays exactly as it
// was. Once it has gone, nothing changes: a launch still finds that program, and
// no second program starts.
TEST_F(HandOverTest, AnythingButASocketAtTheSocketsNameIsLeftAndPassedOver) {
  struct Case {
    const char* name;
    const char* at;  // after the socket's name
    std::function<void(const fs::path& name, const fs::path& runtime)> make;
  };
  const Case cases[] = {
      {"a folder", "",
       [](const fs::path& name, const fs::path&) {
         fs::create_directory(name);
         WriteBytes(name / "kept.txt", "the user's");
       }},
      {"a dangling symbolic link", "",
       [](const fs::path& name, const fs::path& runtime) {
         fs::create_symlink(runtime / "gone", name);
       }},
      {"a symbolic link to a folder", "",
       [](const fs::path& name, const fs::path& runtime) {
         fs::create_directory(runtime / "elsewhere");
         fs::create_directory_symlink(runtime / "elsewhere", name);
       }},
      {"a symbolic link to a file", "",
       [](const fs::path& name, const fs::path& runtime) {
         WriteBytes(runtime / "notes.txt", "the user's");
         fs::create_symlink(runtime / "notes.txt", name);
       }},
      {"a file", "", [](const fs::path& name, const fs::path&) { WriteBytes(name, "the user's"); }},
      {"a folder at the lock's name", ".lock",
       [](const fs::path& name, const fs::path&) { fs::create_directory(name); }},
      {"a dangling symbolic link at the lock's name", ".lock",
       [](const fs::path& name, const fs::path& runtime) {
         fs::create_symlink(runtime / "gone", name);
       }},
  };
  const QStringList document{QString::fromStdString(SampleFile("I125-6711.vphys6").string())};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnprivilegedSession session;
    const fs::path socket = session.runtime() / session.Name();
    const fs::path thing = socket.string() + c.at;
    c.make(thing, session.runtime());
    GiveToUnprivileged(session.runtime());
    const std::string before = Snapshot(thing);
    const auto program = session.Launch();
    ASSERT_TRUE(WaitUntil([&] { return IsSocket(session.OwnFolder() / session.Name()); }, kWaitMs))
        << "the program does not listen in its own folder";
    ASSERT_TRUE(Serves(session.OwnFolder() / session.Name()));
    EXPECT_TRUE(session.Launch(document)->Succeeded(kWaitMs))
        << "a later launch's document did not reach the program";
    EXPECT_EQ(Snapshot(thing), before) << "the user's thing was changed";

    fs::remove_all(thing);
    EXPECT_TRUE(session.Launch(document)->Succeeded(kWaitMs))
        << "a launch after the thing had gone did not find the program";
    EXPECT_EQ(program->process().state(), QProcess::Running);
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << "a second program took the name";
    EXPECT_FALSE(tesqa::gui::LockHeld(socket.string() + ".lock")) << "a second program runs";
  }
}

// The file at the lock's name is the program's lock, whoever left it there: one
// that a program killed while it ran left behind, holding its count, and a file
// found there alike. The program listens beside it, later launches reach it
// there, and it writes into the file nothing but its count of steps through
// later launches, in the first 8 bytes.
TEST_F(HandOverTest, AFileAtTheLocksNameIsTheProgramsLock) {
  const QStringList document{QString::fromStdString(SampleFile("I125-6711.vphys6").string())};
  struct Case {
    const char* name;
    std::function<void(const UnprivilegedSession&, const fs::path& lock)> make;
  };
  const Case cases[] = {
      {"the lock of a program that was killed",
       [&](const UnprivilegedSession& session, const fs::path& lock) {
         const auto killed = session.Launch();
         ASSERT_TRUE(WaitUntil([&] { return tesqa::gui::LockHeld(lock.string()); }, kWaitMs));
         ASSERT_TRUE(Serves(session.runtime() / session.Name()));
         ASSERT_TRUE(session.Launch(document)->Succeeded(kWaitMs));
         ASSERT_EQ(ReadBytes(lock).size(), 8u) << "it counted its steps";
       }},  // and is killed here
      {"a file found there",
       [](const UnprivilegedSession& session, const fs::path& lock) {
         WriteBytes(lock, "a file found at the lock's name");
         GiveToUnprivileged(session.runtime());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnprivilegedSession session;
    const fs::path lock = (session.runtime() / session.Name()).string() + ".lock";
    c.make(session, lock);
    const std::string before = ReadBytes(lock);
    const auto program = session.Launch();
    ASSERT_TRUE(WaitUntil([&] { return tesqa::gui::LockHeld(lock.string()); }, kWaitMs))
        << "the program does not hold the lock at the lock's name";
    ASSERT_TRUE(Serves(session.runtime() / session.Name()));
    EXPECT_TRUE(session.Launch(document)->Succeeded(kWaitMs))
        << "a later launch's document did not reach the program";
    EXPECT_EQ(program->process().state(), QProcess::Running);
    EXPECT_TRUE(IsSocket(session.runtime() / session.Name()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(session.OwnFolder() / session.Name())))
        << "the program listens in its own folder";
    const std::string after = ReadBytes(lock);
    ASSERT_EQ(after.size(), std::max<size_t>(before.size(), 8));
    EXPECT_EQ(after.substr(8), before.substr(std::min<size_t>(before.size(), 8)))
        << "more than the count was written";
    std::uint64_t count = 0;
    std::memcpy(&count, after.data(), sizeof count);
    EXPECT_GE(count, 1u) << "no step counted";
  }
}

// A socket at the name whose lock no live program holds was left behind, whatever
// its mode: one that lets nobody in is replaced, and the launch is the program
// at once rather than wait for it to answer.
TEST_F(HandOverTest, ASocketWhoseLockNoProgramHoldsIsStaleWhateverItsMode) {
  const UnprivilegedSession session;
  const fs::path socket = session.runtime() / session.Name();
  const fs::path lock = socket.string() + ".lock";
  {
    // Bound and gone without removing its name, as after a crash.
    const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(QString::fromStdString(socket.string()));
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left);
    ASSERT_EQ(::chmod(socket.c_str(), 0), 0);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(socket.c_str(), kStranger, kStranger), 0);
    }
  }
  ASSERT_TRUE(IsSocket(socket));
  const auto program = session.Launch();
  EXPECT_TRUE(WaitUntil([&] { return tesqa::gui::LockHeld(lock.string()); },
                        int(App::kHandOverPatience.count())))
      << "the launch waited for a program that is not there";
  EXPECT_TRUE(WaitUntil(
      [&] {
        struct stat now {};
        return ::lstat(socket.c_str(), &now) == 0 && S_ISSOCK(now.st_mode) &&
               (now.st_mode & 0777) != 0;
      },
      kWaitMs))
      << "the stale socket was not replaced";
  ASSERT_TRUE(Serves(socket));
  EXPECT_TRUE(session.Launch({QString::fromStdString(SampleFile("I125-6711.vphys6").string())})
                  ->Succeeded(kWaitMs))
      << "the program does not take later launches";
  EXPECT_EQ(program->process().state(), QProcess::Running);
}

// The numbers of the file descriptors that the process `pid` holds.
std::set<int> Descriptors(pid_t pid) {
  std::set<int> held;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    held.insert(std::stoi(entry.path().filename().string()));
  }
  return held;
}

// Lets the process `pid` have descriptors below `end` only.
bool LimitDescriptors(pid_t pid, int end) {
  rlimit limit{};
  if (::prlimit(pid, RLIMIT_NOFILE, nullptr, &limit) != 0) return false;
  limit.rlim_cur = rlim_t(end);
  return ::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr) == 0;
}

// A program that ran out of file descriptors keeps its name: a launch meanwhile
// hears that its documents were not taken, and one after it hands over again.
TEST_F(HandOverTest, AfterTheProgramRanOutOfFileDescriptorsALaterLaunchStillHandsOver) {
  // A program of its own, in a runtime folder of its own, with preferences, so no
  // first-launch box waits for a user.
  TempFolder home;
  TempFolder runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  const QString runtimeDir = QString::fromStdString(runtime.path().string());
  ASSERT_TRUE(tesqa::WritePreferences(home / "config"));
  std::optional<Environment> theirs(std::in_place, "XDG_RUNTIME_DIR", runtime.path().string());
  const QString name = SocketName();
  const HandOverPlace place = Place();
  theirs.reset();

  Program first(home.path(), runtimeDir);
  ASSERT_TRUE(first.process().waitForStarted(kPatientMs));
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(name); }, kWaitMs))
      << "the program never listened";
  ASSERT_EQ(OnAnotherThread([&] { return Deliver(place, {}, kPatience).outcome; }),
            Delivery::Outcome::Taken)
      << "the program does not take launches";
  // Once its start-up is over (its descriptors stay as they are for a second), room
  // for 4 more, and then as many launches as it takes.
  const auto pid = pid_t(first.process().processId());
  std::set<int> held = Descriptors(pid);
  for (int steady = 0; steady < 5;) {
    QTest::qWait(200);
    const std::set<int> now = Descriptors(pid);
    steady = now == held ? steady + 1 : 0;
    held = now;
  }
  int firstFree = 0;
  while (held.contains(firstFree)) ++firstFree;
  ASSERT_TRUE(LimitDescriptors(pid, firstFree + 4)) << std::strerror(errno);
  std::vector<std::unique_ptr<LaterLaunch>> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(std::make_unique<LaterLaunch>());
    ASSERT_TRUE(silent.back()->Connect(name));
  }
  ASSERT_TRUE(WaitUntil([&] {
    return std::any_of(silent.begin(), silent.end(), [](auto& l) { return l->Served(); });
  }));
  QTest::qWait(300);
  EXPECT_TRUE(QFile::exists(name)) << "the program let its name go";
  // Meanwhile no descriptor comes back, whatever the program lets go, so that the
  // program can take nobody for as long as a loaded machine takes the launch.
  ASSERT_TRUE(LimitDescriptors(pid, firstFree)) << std::strerror(errno);
  const Delivery meanwhile =
      OnAnotherThread([&] { return Deliver(place, {SampleFile("I125-6711.vphys6")}, 500ms); });
  EXPECT_EQ(meanwhile.outcome, Delivery::Outcome::Silent);
  EXPECT_EQ(tesqa::gui::WhyOf(meanwhile, place), "it did not answer within 1 s");
  ASSERT_TRUE(LimitDescriptors(pid, firstFree + 4)) << std::strerror(errno);

  silent.clear();  // the launches hang up, and the descriptors come back
  Program later(home.path(), runtimeDir,
                {QString::fromStdString(SampleFile("I125-6711.vphys6").string())});
  ASSERT_TRUE(later.process().waitForStarted(kPatientMs));
  EXPECT_TRUE(WaitUntil([&] { return later.process().state() == QProcess::NotRunning; }, kWaitMs))
      << "the later launch runs as a second program";
  EXPECT_EQ(later.process().exitCode(), 0) << "the later launch was not taken";
  EXPECT_EQ(first.process().state(), QProcess::Running);
}

// A later launch hands over before it opens a display connection: one that can
// reach no display (a display refusing more clients alike) still hands its
// documents to the running program and ends with 0. The same launch with no
// program to take them cannot start one: the display truly is out of its reach.
TEST_F(HandOverTest, ALaunchThatCannotReachTheDisplayStillHandsOver) {
  TheApp().LaterLaunches()->Close();
  const std::string display = AbsentDisplay();
  ASSERT_TRUE(TheApp().ListenForLaterLaunches(tesqa::gui::FindHandOverPlace(display)));
  TempFolder home;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Spelt otherwise than the running program's display.
  const std::map<QString, QString> unreachable{{"DISPLAY", QString::fromStdString(display + ".0")},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"QT_QPA_PLATFORM", "xcb"}};
  Program launch(home.path(), runtime,
                 {QString::fromStdString(SampleFile("I125-6711.vphys6").string())}, unreachable);
  EXPECT_TRUE(launch.Succeeded()) << "the launch lost its document";
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  EXPECT_TRUE(feedback.messages.empty());

  // It says so in the program's own words, not the platform's advice to reinstall.
  TheApp().LaterLaunches()->Close();
  Program alone(home.path(), runtime, {}, unreachable, QProcess::SeparateChannels);
  const std::string told =
      "TesQACheck needs a graphical display and could not open the display \"" + display + ".0\".";
  EXPECT_TRUE(alone.Said(told, kWaitMs)) << alone.said().toStdString();
  ASSERT_TRUE(alone.Ended()) << "the launch reached a display: this test proves nothing";
  alone.Said("", 0);
  EXPECT_EQ(alone.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(alone.process().exitCode(), 1);
  EXPECT_EQ(alone.said().toStdString(), told + "\n");
}

// Launches beside a live program too busy to take anyone start no second
// program, leave its name and its lock alone, and tell their users which
// documents were not taken and why: in a box that waits for the user, or on
// standard error where no display can be reached, ending with 1, never with an
// abort.
TEST_F(HandOverTest, RealLaunchesBesideABusyProgramStartNoSecondProgramAndSaySo) {
  TheApp().LaterLaunches()->Close();
  const std::string absent = AbsentDisplay();
  const HandOverPlace unreachable = tesqa::gui::FindHandOverPlace(absent).value();
  DeafListener busy(0), busyOnTheAbsentDisplay(0, unreachable.socket);
  for (DeafListener* program : {&busy, &busyOnTheAbsentDisplay}) {
    ASSERT_TRUE(program->bound());
    ASSERT_TRUE(program->FillQueue());
  }
  struct stat before {};
  ASSERT_EQ(::lstat(Place().socket.c_str(), &before), 0);
  TempFolder home;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  Program withABox(home.path(), runtime, {"/cases/Roe.vqa6"}, {}, QProcess::SeparateChannels);
  Program withoutADisplay(home.path(), runtime, {"/cases/Roe.vqa6"},
                          {{"DISPLAY", QString::fromStdString(absent)},
                           {"WAYLAND_DISPLAY", ""},
                           {"QT_QPA_PLATFORM", "xcb"}},
                          QProcess::SeparateChannels);
  const std::string told =
      "TesQACheck is running but did not take \"Roe.vqa6\": it is too busy to take more "
      "launches. Open them there once it answers.";
  // The launches wait as long as the program may be silent before they give up.
  const int patience = int(App::kHandOverPatience.count()) + kWaitMs;
  EXPECT_TRUE(withABox.Said(told, patience)) << withABox.said().toStdString();
  EXPECT_EQ(withABox.process().state(), QProcess::Running) << "the launch ended before its box";
  EXPECT_TRUE(withoutADisplay.Said(told, patience)) << withoutADisplay.said().toStdString();
  ASSERT_TRUE(withoutADisplay.Ended());
  EXPECT_EQ(withoutADisplay.process().exitStatus(), QProcess::NormalExit)
      << withoutADisplay.said().toStdString();
  EXPECT_EQ(withoutADisplay.process().exitCode(), 1);
  withABox.process().kill();
  withABox.process().waitForFinished(5000);
  struct stat after {};
  ASSERT_EQ(::lstat(Place().socket.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the live program's name was taken";
  EXPECT_TRUE(ProgramLock::Take(Place().lock)) << "a launch holds the program's lock";
  EXPECT_TRUE(ProgramLock::Take(unreachable.lock)) << "a launch holds the program's lock";
}

// A launch given a display on its command line hands over to the program of
// that display, not of the session's, before it opens a display connection.
TEST_F(HandOverTest, ALaunchGivenADisplayHandsOverToTheProgramOfThatDisplay) {
  TheApp().LaterLaunches()->Close();
  const std::string display = AbsentDisplay();
  ASSERT_TRUE(TheApp().ListenForLaterLaunches(tesqa::gui::FindHandOverPlace(display)));
  TempFolder home;
  // The session's display is the one the tests run on.
  const std::map<QString, QString> session{{"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
  for (const char* option : {"-display", "--display"}) {
    SCOPED_TRACE(option);
    Module1::InitGlobals();
    Program launch(home.path(), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                   {option, QString::fromStdString(display + ".0"),
                    QString::fromStdString(SampleFile("I125-6711.vphys6").string())},
                   session);
    EXPECT_TRUE(launch.Succeeded(60000))
        << "the launch did not hand over to the program of its display";
    EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  }
  EXPECT_TRUE(feedback.messages.empty());
}

// A socket that cannot be made at the start (a folder came to stand at its name
// once the place was chosen) is tried again while the program keeps its lock: a
// later launch meanwhile waits rather than become a second program, and hands
// over once the name is free.
TEST_F(HandOverTest, AProgramThatCannotMakeItsSocketKeepsItsLockAndTriesAgain) {
  TheApp().LaterLaunches()->Close();
  const App::Place chosen = ThisPlace();
  const fs::path socket = Place().socket;
  ASSERT_TRUE(fs::create_directory(socket));
  EXPECT_TRUE(TheApp().ListenForLaterLaunches(chosen)) << "the program let its lock go";
  EXPECT_FALSE(TheApp().LaterLaunches()->Listening());
  TempFolder home;
  ASSERT_TRUE(tesqa::WritePreferences(home / "config"));
  Program launch(home.path(), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                 {QString::fromStdString(SampleFile("I125-6711.vphys6").string())});
  ASSERT_TRUE(launch.process().waitForStarted(kPatientMs));
  QTest::qWait(1000);
  EXPECT_EQ(launch.process().state(), QProcess::Running) << "the launch gave up at once";
  fs::remove(socket);
  EXPECT_TRUE(launch.Succeeded()) << "the later launch did not hand over";
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  EXPECT_TRUE(TheApp().LaterLaunches()->Listening());
  EXPECT_FALSE(ProgramLock::Take(Place().lock)) << "the program let its lock go";
  EXPECT_TRUE(feedback.messages.empty());
  EXPECT_EQ(
      feedback.logEntries,
      std::vector<std::string>{"Hand-over of a later launch: the socket " + Place().socket +
                               " cannot be made (Address already in use); it is tried again"});
}

// A launch that finds the program's house full waits its turn however long the
// queue before it takes, as long as the program takes launches: its patience
// is the program's silence, not its own clock.
TEST_F(HandOverTest, ALaunchRefusedForAFullHouseWaitsItsTurn) {
  HandOverServer& server = *TheApp().LaterLaunches();
  server.SetTimeLimit(1500ms);  // each silent launch holds its place this long
  std::vector<tesqa::Descriptor> silent;
  // Silent launches until the program's queue refuses the next.
  auto fillTheQueue = [&] {
    for (;;) {
      int error = 0;
      tesqa::Descriptor fd = tesqa::gui::ConnectTo(Place().socket, error);
      if (!fd.valid()) return error == EAGAIN;
      silent.push_back(std::move(fd));
    }
  };
  ASSERT_TRUE(fillTheQueue());
  ASSERT_TRUE(WaitUntil([&] { return server.Connections() == HandOverServer::kMaxConnections; }));
  ASSERT_TRUE(fillTheQueue());
  // The launch comes after three rounds of silent launches, each cut off after
  // 1.5 s: longer than it may wait for a silent program, which is twice as long as
  // it waits for the next round.
  constexpr std::chrono::milliseconds patience = 3s;
  const auto start = std::chrono::steady_clock::now();
  const Delivery::Outcome outcome = OnAnotherThread(
      [] { return Deliver(Place(), {SampleFile("I125-6711.vphys6")}, patience).outcome; }, 60000);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome, Delivery::Outcome::Taken);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  EXPECT_GT(waited, patience) << "the launch did not wait behind the others: this proves nothing";
}

// The processor time of the calling thread.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A launch that waits its turn in a full queue sleeps there: its processor time
// is a small part of the time it waits.
TEST_F(HandOverTest, ALaunchWaitingInAFullQueueSleeps) {
  TheApp().LaterLaunches()->Close();
  std::optional<ProgramLock> running = ProgramLock::Take(Place().lock);
  ASSERT_TRUE(running);
  DeafListener busy(0);
  ASSERT_TRUE(busy.bound());
  ASSERT_TRUE(busy.FillQueue());
  struct Waited {
    Delivery::Outcome outcome;
    std::chrono::nanoseconds wall, processor;
  };
  const Waited waited = OnAnotherThread([] {
    const auto start = std::chrono::steady_clock::now();
    const auto used = ThreadTime();
    const Delivery::Outcome outcome = Deliver(Place(), {"/cases/Roe.vqa6"}, 3s).outcome;
    return Waited{outcome, std::chrono::steady_clock::now() - start, ThreadTime() - used};
  });
  EXPECT_EQ(waited.outcome, Delivery::Outcome::TooBusy);
  EXPECT_GE(waited.wall, 3s);
  EXPECT_LT(waited.processor, waited.wall / 20)
      << std::chrono::duration_cast<std::chrono::milliseconds>(waited.processor).count()
      << " ms of processor time";
}

// Feedback whose boxes take long to come and go, the program busy meanwhile.
class SlowBoxes : public RecordingFeedback {
 public:
  explicit SlowBoxes(std::chrono::milliseconds each) : each_(each) {}
  void Message(const std::string& text) override {
    std::this_thread::sleep_for(each_);
    RecordingFeedback::Message(text);
  }

 private:
  std::chrono::milliseconds each_;
};

// A launch behind a full house (the most launches served at once) keeps
// waiting while the program opens documents, however slowly, for longer than
// it may wait for a silent program: each document opened is a sign of life.
TEST_F(HandOverTest, ALaunchBehindAFullHouseWaitsWhileDocumentsOpenSlowly) {
  HandOverServer& server = *TheApp().LaterLaunches();
  server.SetTimeLimit(300s);  // the silent launches hold their places until they hang up
  QDialog box;
  box.setModal(true);
  box.show();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == &box; }));
  std::vector<fs::path> documents;
  for (int i = 0; i < 20; ++i) documents.push_back("/no/such/slow-" + std::to_string(i));
  ASSERT_EQ(HandOver(documents), Delivery::Outcome::Taken);
  std::vector<std::unique_ptr<LaterLaunch>> silent;
  for (int i = 0; i < HandOverServer::kMaxConnections; ++i) {
    silent.push_back(std::make_unique<LaterLaunch>());
    ASSERT_TRUE(silent.back()->Connect(SocketName()));
  }
  ASSERT_TRUE(WaitUntil([&] { return server.Connections() == HandOverServer::kMaxConnections; }));
  // Each document takes an eighth of the launch's patience to open, all of them
  // more than twice its patience.
  constexpr std::chrono::milliseconds patience = 4s;
  SlowBoxes slow(500ms);
  auto later = std::async(std::launch::async, [] {
    return Deliver(Place(), {SampleFile("I125-6711.vphys6")}, patience).outcome;
  });
  box.close();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return slow.messages.size() == documents.size(); }, kWaitMs));
  EXPECT_GT(std::chrono::steady_clock::now() - start, 2 * patience)
      << "the documents opened too fast: this proves nothing";
  EXPECT_EQ(later.wait_for(0s), std::future_status::timeout) << "the launch gave up";
  silent.clear();  // the launches served hang up, and the one behind them is served
  ASSERT_TRUE(WaitUntil([&] { return later.wait_for(0s) == std::future_status::ready; }, kWaitMs));
  EXPECT_EQ(later.get(), Delivery::Outcome::Taken);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
}

// A launch says that its documents were not taken only when the program cannot
// have taken them: it sends nothing before the program serves its connection,
// and one whose program falls silent after it was sent them says it does not
// know.
TEST_F(HandOverTest, ALaunchSaysNotTakenOnlyWhenNothingCouldHaveBeenTaken) {
  TheApp().LaterLaunches()->Close();
  struct Case {
    const char* name;
    bool serves;
    std::chrono::milliseconds patience;  // long enough for the program to serve it
    std::string told;
  };
  const Case cases[] = {
      {"a program that never serves the connection is sent nothing", false, 300ms,
       "TesQACheck is running but did not take \"Roe.vqa6\": it did not answer within 1 s. Open "
       "them there once it answers."},
      {"a program that falls silent once it was sent them may have taken them", true, 5s,
       "TesQACheck is running but did not say whether it took \"Roe.vqa6\": it did not answer "
       "within 5 s. Look for them there once it answers, and open them if they are not there."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feedback.messages.clear();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(SocketName());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    // The program: it takes the connection, serves it or not, and reads all the
    // launch sends until the launch hangs up, never answering.
    auto program = std::async(std::launch::async, [&]() -> long {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, kPatientMs) <= 0) return -1;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (c.serves) ::send(fd, &tesqa::gui::handover::kServing, 1, MSG_NOSIGNAL);
      long received = 0;
      char chunk[256];
      for (pollfd q{fd, POLLIN, 0}; ::poll(&q, 1, kPatientMs) > 0;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        received += n;
      }
      ::close(fd);
      return received;
    });
    EXPECT_EQ(App::HandToRunningProgram(ThisPlace(), {"/cases/Roe.vqa6"}, c.patience).outcome,
              App::Launch::NotHandedOver);
    const long received = program.get();
    ::close(listener);
    QFile::remove(SocketName());
    EXPECT_EQ(received > 0, c.serves) << received << " bytes sent";
    EXPECT_EQ(feedback.messages, std::vector<std::string>{c.told});
  }
}

// A program that takes every connection and closes it unserved shows no sign of
// life by that: a launch beside it gives up (closed, or silent on the connection
// it made last) once the program has been silent for the launch's patience,
// while the program still closes connections, rather than wait for as long as
// it is closed again and again.
TEST_F(HandOverTest, ALaunchClosedBeforeItIsServedGivesUpWithinItsPatience) {
  TheApp().LaterLaunches()->Close();
  const std::optional<ProgramLock> running = ProgramLock::Take(Place().lock);
  ASSERT_TRUE(running);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(SocketName());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  constexpr auto kLaunchPatience = 300ms;
  // The program closes connections until the launch has ended, or for a hundred
  // times the launch's patience: then it stops listening.
  struct Closing {
    int closed = 0;
    bool untilTheLaunchEnded = false;
  };
  std::atomic<bool> launchEnded{false};
  auto program = std::async(std::launch::async, [&] {
    Closing closing;
    for (const auto end = std::chrono::steady_clock::now() + 100 * kLaunchPatience;
         !launchEnded && std::chrono::steady_clock::now() < end;) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      ::close(fd);
      ++closing.closed;
    }
    closing.untilTheLaunchEnded = launchEnded;
    ::close(listener);
    ::unlink(address.sun_path);
    return closing;
  });
  const Delivery::Outcome outcome = OnAnotherThread(
      [&] { return Deliver(Place(), {"/cases/Roe.vqa6"}, kLaunchPatience).outcome; });
  launchEnded = true;
  const Closing closing = program.get();
  EXPECT_GE(closing.closed, 1) << "the launch never connected";
  EXPECT_TRUE(closing.untilTheLaunchEnded) << "the launch waited while it was closed";
  EXPECT_TRUE(outcome == Delivery::Outcome::Closed || outcome == Delivery::Outcome::Silent)
      << ::testing::PrintToString(outcome);
}

// A served connection has one deadline from accept to its last byte: launches
// that trickle their bytes hold no served place past it, however often they
// send, and a real launch after them is taken.
TEST_F(HandOverTest, SlowSendersAreCutOffAtTheDeadline) {
  HandOverServer& server = *TheApp().LaterLaunches();
  server.SetTimeLimit(500ms);
  std::vector<std::unique_ptr<LaterLaunch>> slow;
  for (int i = 0; i < HandOverServer::kMaxConnections; ++i) {
    slow.push_back(std::make_unique<LaterLaunch>());
    ASSERT_TRUE(slow.back()->Connect(SocketName()));
  }
  ASSERT_TRUE(WaitUntil([&] { return server.Connections() == HandOverServer::kMaxConnections; }));
  server.SetTimeLimit(kServedAsLongAsItTakes);  // the real launch after them
  // Each sends a byte far more often than the deadline, until it is cut off.
  std::atomic<bool> stop{false};
  std::atomic<int> cutOff{0};
  std::thread trickle([&] {
    std::vector<bool> gone(slow.size());
    while (!stop && cutOff < int(slow.size())) {
      for (size_t i = 0; i < slow.size(); ++i) {
        if (!gone[i] && !slow[i]->Send("/", MSG_DONTWAIT)) {
          gone[i] = true;
          ++cutOff;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  TempFolder home;
  ASSERT_TRUE(tesqa::WritePreferences(home / "config"));
  Program launch(home.path(), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                 {QString::fromStdString(SampleFile("I125-6711.vphys6").string())});
  const bool taken = launch.Succeeded();
  const bool allCutOff = WaitUntil([&] { return cutOff == int(slow.size()); });
  stop = true;
  trickle.join();
  EXPECT_TRUE(allCutOff) << cutOff << " slow senders cut off";
  EXPECT_TRUE(taken) << "the launch was not taken";
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
}

// The main window's File menu and one of its items.
struct FileMenu {
  QMenuBar* bar = nullptr;
  QMenu* menu = nullptr;
  QAction* item = nullptr;
};
FileMenu FileMenuOf(BrachyWndw& w, const char* itemName) {
  FileMenu file;
  file.bar = qobject_cast<QMenuBar*>(w.menuWidget());
  if (file.bar) file.menu = file.bar->findChild<QMenu*>("FileMenuMenu");
  if (file.menu) file.item = file.menu->findChild<QAction*>(itemName);
  return file;
}

// Opens the menu of `file` with the mouse and clicks its item; false when the
// menu did not open.
bool ChooseWithTheMouse(const FileMenu& file) {
  QTest::mouseClick(file.bar, Qt::LeftButton, {},
                    file.bar->actionGeometry(file.menu->menuAction()).center());
  if (!WaitUntil([&] { return file.menu->isVisible(); })) return false;
  QTest::mouseClick(file.menu, Qt::LeftButton, {}, file.menu->actionGeometry(file.item).center());
  return true;
}

// What the user chose runs before a document handed over meanwhile: New, chosen
// from the File menu while a launch's physics file waits for the menu, clears
// the case first, and the physics file then opens on the Physics tab.
TEST_F(HandOverTest, ADocumentHandedOverWhileAChosenCommandWaitsOpensAfterIt) {
  BrachyWndw& w = *BrachyWndw::Existing();
  ASSERT_TRUE(ShowExposed(&w));
  const FileMenu file = FileMenuOf(w, "FileNew");
  ASSERT_NE(file.item, nullptr);
  ASSERT_EQ(w.TabPanel1()->currentIndex(), 0);
  QTest::mouseClick(file.bar, Qt::LeftButton, {},
                    file.bar->actionGeometry(file.menu->menuAction()).center());
  ASSERT_TRUE(WaitUntil([&] { return file.menu->isVisible(); }));
  ASSERT_EQ(HandOver({SampleFile("I125-6711.vphys6")}), Delivery::Outcome::Taken);
  Settle();
  ASSERT_TRUE(file.menu->isVisible());
  ASSERT_NE(Module1::gPhysics.uniqueID, "6711") << "the document opened inside the menu";
  // New is chosen from a queued call while the waiting document's next try is
  // already due: the event loop runs that try after the click and before the
  // command, which waits for the menu's event handling to end.
  QTimer::singleShot(0, file.menu, [&] {
    QTest::mouseClick(file.menu, Qt::LeftButton, {}, file.menu->actionGeometry(file.item).center());
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }));
  Settle();
  EXPECT_FALSE(file.menu->isVisible());
  EXPECT_EQ(w.TabPanel1()->currentIndex(), 1) << "New ran after the document opened";
  EXPECT_TRUE(feedback.messages.empty());
}

// Documents wait until a chosen command has run to its end, not only until it
// has begun: here New runs an event loop of its own (as a box does) in which a
// launch hands a document over.
TEST_F(HandOverTest, DocumentsWaitUntilAChosenCommandHasRunToItsEnd) {
  BrachyWndw& w = *BrachyWndw::Existing();
  ASSERT_TRUE(ShowExposed(&w));
  const FileMenu file = FileMenuOf(w, "FileNew");
  ASSERT_NE(file.item, nullptr);
  bool ran = false;
  bool openedInside = true;
  tesqa::gui::MenuRouter::Instance().AddWindowHandler(&w, "FileNew", [&](int) {
    auto launch = std::async(std::launch::async, [] {
      return Deliver(Place(), {SampleFile("I125-6711.vphys6")}, kPatience).outcome;
    });
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (launch.wait_for(0s) == std::future_status::ready) loop.quit();
    });
    look.start(10);
    loop.exec();
    QTimer::singleShot(300, &loop, &QEventLoop::quit);  // time enough to open it
    loop.exec();
    openedInside = Module1::gPhysics.uniqueID == "6711";
    ran = launch.get() == Delivery::Outcome::Taken;
    return true;
  });
  ASSERT_TRUE(ChooseWithTheMouse(file));
  ASSERT_TRUE(WaitUntil([&] { return ran; }, kWaitMs)) << "the command did not run to its end";
  EXPECT_FALSE(openedInside) << "the document opened while the command ran";
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }))
      << "the document never opened";
}

// A chosen command whose window went before the command could run goes with
// it, and holds no document back.
TEST_F(HandOverTest, AChosenCommandWhoseWindowWentHoldsNoDocumentBack) {
  BrachyWndw& w = *BrachyWndw::Existing();
  ASSERT_TRUE(ShowExposed(&w));
  const FileMenu file = FileMenuOf(w, "FileNew");
  ASSERT_NE(file.item, nullptr);
  bool ran = false;
  tesqa::gui::MenuRouter::Instance().AddWindowHandler(&w, "FileNew", [&](int) {
    ran = true;
    return true;
  });
  ASSERT_TRUE(ChooseWithTheMouse(file));
  ASSERT_TRUE(tesqa::gui::ChosenCommands::Instance().Waiting()) << "New ran inside the menu";
  CloseMainWindow();  // before the event loop runs New
  EXPECT_FALSE(tesqa::gui::ChosenCommands::Instance().Waiting());
  ASSERT_EQ(HandOver({SampleFile("I125-6711.vphys6")}), Delivery::Outcome::Taken);
  EXPECT_TRUE(WaitUntil([] { return Module1::gPhysics.uniqueID == "6711"; }))
      << "the document waits for a command that will never run";
  EXPECT_FALSE(ran);
}

// Documents handed over but not yet opened when the program ends are named to
// the user and in the log: here a launch hands two over while the File menu is
// open, and the user then chooses Quit from that menu.
TEST_F(HandOverTest, DocumentsNotYetOpenedWhenTheProgramEndsAreNamed) {
  BrachyWndw& w = *BrachyWndw::Existing();
  ASSERT_TRUE(ShowExposed(&w));
  const FileMenu menu = FileMenuOf(w, "FileQuit");
  QMenuBar* bar = menu.bar;
  QMenu* file = menu.menu;
  QAction* quit = menu.item;
  ASSERT_NE(quit, nullptr);
  // Quit closes the last window, which ends the program as it does outside the tests.
  QApplication::setQuitOnLastWindowClosed(true);
  TempFolder home;
  ASSERT_TRUE(tesqa::WritePreferences(home / "config"));
  bool handedOver = false;
  bool quitChosen = false;
  // The user's session, inside the program's event loop, which Quit ends.
  QTimer::singleShot(0, qApp, [&] {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    if (WaitUntil([&] { return file->isVisible(); })) {
      Program launch(home.path(), qEnvironmentVariable("XDG_RUNTIME_DIR"),
                     {"/no/such/Roe.vqa6", "/no/such/I125.vphys6/"});
      handedOver = launch.Succeeded();
      Settle();
      if (file->isVisible()) {
        quitChosen = true;
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(quit).center());
      }
    }
  });
  QTimer stuck;  // a session that went wrong ends all the same
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, qApp, &QCoreApplication::quit);
  stuck.start(kWaitMs);
  QApplication::exec();
  QApplication::setQuitOnLastWindowClosed(false);
  ASSERT_TRUE(stuck.isActive()) << "Quit did not end the program";
  ASSERT_TRUE(handedOver) << "the launch was not taken";
  ASSERT_TRUE(quitChosen) << "the File menu closed before Quit was chosen";
  const std::string told = "TesQACheck ended before it opened \"Roe.vqa6\", \"I125.vphys6\".";
  EXPECT_EQ(feedback.messages, std::vector<std::string>{told});
  EXPECT_NE(std::find(feedback.logEntries.begin(), feedback.logEntries.end(), told),
            feedback.logEntries.end());
}

}  // namespace
}  // namespace tesqa::testing
