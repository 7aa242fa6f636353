// A burst of real launches of the program, started at one instant while the
// program runs, each with a document of its own: every document is opened, or
// its launch tells its user why; none is lost, and no launch aborts.
// TESQA_BURST_LAUNCHES asks for a larger burst than the 200 of a test run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <QFile>

#include "app/HandOverFixture.h"
#include "app/HandOverServer.h"
#include "app/ShellFixture.h"

extern char** environ;

namespace tesqa::testing {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Real launches of the program, all started first, each waiting on one pipe
// until the pipe is closed, then let go at once.
class Burst {
 public:
  // Each launch gets `arguments[i]` and the environment of this process with
  // `more`; what it writes goes to a file in `outputs`.
  Burst(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& more,
        const fs::path& outputs) {
    std::vector<std::string> env;
    for (char** item = environ; *item; ++item) {
      const std::string entry = *item;
      if (!more.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : more) {
      if (!value.empty()) env.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0) return;
    // A small shell waits for the pipe to close, then becomes the program: a
    // copy of this large process per launch would cost more than the launches.
    char shell[] = "/bin/sh", option[] = "-c", program[] = TESQA_PROGRAM;
    char script[] = "read -r go <&3; exec 3<&-; exec \"$0\" \"$1\"";
    for (size_t i = 0; i < arguments.size(); ++i) {
      std::string argument = arguments[i];
      char* argv[] = {shell, option, script, program, argument.data(), nullptr};
      const std::string output = (outputs / ("launch-" + std::to_string(i) + ".txt")).string();
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, go[0], 3);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
      posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
      pid_t pid = -1;
      if (::posix_spawn(&pid, shell, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
      posix_spawn_file_actions_destroy(&actions);
      launches_.push_back({pid, output});
    }
    ::close(go[0]);
    ::close(go[1]);  // all go
  }
  ~Burst() {
    for (Launch& launch : launches_) {
      if (launch.pid > 0 && !launch.ended) {
        ::kill(launch.pid, SIGKILL);
        ::waitpid(launch.pid, nullptr, 0);
      }
    }
  }
  Burst(const Burst&) = delete;
  Burst& operator=(const Burst&) = delete;

  struct Launch {
    pid_t pid;
    fs::path output;
    bool ended = false;
    int status = 0;
  };
  // True once every launch has ended.
  bool Reap() {
    bool all = true;
    for (Launch& launch : launches_) {
      if (launch.ended || launch.pid <= 0) continue;
      if (::waitpid(launch.pid, &launch.status, WNOHANG) == launch.pid) {
        launch.ended = true;
      } else {
        all = false;
      }
    }
    return all;
  }
  const std::vector<Launch>& launches() const { return launches_; }

 private:
  std::vector<Launch> launches_;
};

class HandOverBurstTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fs::permissions(runtime_.path(), fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QString::fromStdString(runtime_.path())));
    TheApp().Event_Open();
    Settle();
    feedback.messages.clear();
  }
  void TearDown() override {
    if (TheApp().LaterLaunches()) TheApp().LaterLaunches()->Close();
    ShellTest::TearDown();
  }

  TempFolder runtime_;
};

TEST_F(HandOverBurstTest, EveryDocumentOfABurstIsOpenedOrItsLaunchTellsWhy) {
  size_t count = 200;
  if (const char* asked = std::getenv("TESQA_BURST_LAUNCHES")) {
    count = std::max<size_t>(count, std::strtoul(asked, nullptr, 10));
  }
  // The launches reach no display: each hands over before it opens a display
  // connection, or tells its user on standard error.
  const std::string display = AbsentDisplay();
  ASSERT_TRUE(TheApp().ListenForLaterLaunches(tesqa::gui::FindHandOverPlace(display)));
  TempFolder home, documents, outputs;
  ASSERT_TRUE(tesqa::WritePreferences(home / "config"));
  std::vector<std::string> names, paths;
  for (size_t i = 0; i < count; ++i) {
    names.push_back("doc-" + std::to_string(i) + ".txt");
    paths.push_back((documents / names.back()).string());
    WriteBytes(paths.back(), "a document of launch " + std::to_string(i));
  }
  {
    Burst burst(paths,
                {{"HOME", home.path().string()},
                 {"XDG_CONFIG_HOME", (home / "config").string()},
                 {"XDG_RUNTIME_DIR", runtime_.path().string()},
                 {"DISPLAY", display},
                 {"WAYLAND_DISPLAY", ""},
                 {"QT_QPA_PLATFORM", "xcb"}},
                outputs.path());
    ASSERT_EQ(burst.launches().size(), count);
    // Each ends by itself, taken or told: the wait is long where a loaded machine
    // starts hundreds of programs slowly.
    const bool allEnded = WaitUntil([&] { return burst.Reap(); }, int(kPatientMs + 2000 * count));
    const std::vector<Burst::Launch>& launches = burst.launches();
    EXPECT_TRUE(allEnded) << "launches never ended";

    // What the program opened, and the documents it noted it could not open.
    size_t handedOver = 0;
    for (const Burst::Launch& launch : launches) {
      handedOver += launch.ended && WIFEXITED(launch.status) && WEXITSTATUS(launch.status) == 0;
    }
    std::map<std::string, int> opened;
    size_t noted = 0;
    auto account = [&] {
      opened.clear();
      noted = 0;
      for (const std::string& message : feedback.messages) {
        noted += Unopened(message);
        const size_t quote = message.find("\" is not opened");
        if (message.starts_with('"') && quote != std::string::npos) {
          ++opened[message.substr(1, quote - 1)];
        }
      }
      return opened.size() + noted >= handedOver;
    };
    EXPECT_TRUE(WaitUntil(account, 2 * kPatientMs)) << "documents handed over and never opened";

    size_t openedCount = 0, toldByLaunch = 0, unnamed = 0, lost = 0, aborted = 0;
    std::map<std::string, size_t> why;  // what the launches told
    for (size_t i = 0; i < count; ++i) {
      const Burst::Launch& launch = launches[i];
      const std::string said = Read(launch.output);
      const int times = opened.contains(names[i]) ? opened.at(names[i]) : 0;
      const bool isOpened = times > 0;
      EXPECT_LE(times, 1) << names[i] << " opened twice";
      if (!launch.ended) {
        ++lost;
      } else if (WIFSIGNALED(launch.status)) {
        ++aborted;
        ++lost;
        ADD_FAILURE() << names[i] << ": the launch ended by signal " << WTERMSIG(launch.status)
                      << ": " << said;
      } else if (WEXITSTATUS(launch.status) == 0) {
        isOpened ? ++openedCount : ++unnamed;
      } else if (WEXITSTATUS(launch.status) == 1 &&
                 (said.find("did not take \"" + names[i] + "\"") != std::string::npos ||
                  said.find("did not say whether it took \"" + names[i] + "\"") !=
                      std::string::npos)) {
        ++toldByLaunch;
        const size_t from = said.find("\": ") + 3, to = said.find(". ", from);
        const bool unanswered = said.find("did not say whether") != std::string::npos;
        ++why[(unanswered ? "not said whether taken: " : "not taken: ") +
              said.substr(from, to - from)];
        EXPECT_FALSE(isOpened && said.find("did not take") != std::string::npos)
            << names[i] << ": the launch said it was not taken, and the program opened it";
      } else {
        ++lost;
        ADD_FAILURE() << names[i] << ": the launch ended with " << WEXITSTATUS(launch.status)
                      << " and told nothing: " << said;
      }
    }
    // Documents handed over and not opened are told by the program, by count.
    EXPECT_LE(unnamed, noted);
    lost += unnamed > noted ? unnamed - noted : 0;
    const std::string figures = "launched " + std::to_string(count) + ", opened " +
                                std::to_string(openedCount) + ", told by the launch " +
                                std::to_string(toldByLaunch) + ", told by the program " +
                                std::to_string(std::min(unnamed, noted)) + ", lost " +
                                std::to_string(lost) + " (aborted " + std::to_string(aborted) + ")";
    std::cout << figures << std::endl;
    for (const auto& [text, n] : why) std::cout << "  " << n << " told: " << text << std::endl;
    RecordProperty("figures", figures);
    EXPECT_EQ(lost, 0u) << figures;
  }
}

}  // namespace
}  // namespace tesqa::testing
