// The main window as its user meets it: the real program, started as users start
// it, on an X server of the screen's size under a window manager that frames its
// windows (openbox), the frame's geometry read from the window system. Each test
// starts its own server, window manager and program, in a home of its own, and
// ends them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "app/Documents.h"
#include "model/Module1.h"

extern char** environ;

namespace tesqa::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A machine under load starts a server, a window manager and the program slowly:
// every wait is for a condition, with room to spare.
constexpr auto kPatience = 30s;

const fs::path kSamples = fs::path(TESQA_TEST_SOURCE_DIR) / "samples";

// Runs `done` until it holds, at most `patience`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
  const auto end = Clock::now() + patience;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Contains(const Rect& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// A process the test started, ended with the test.
class Child {
 public:
  // `display`: an open descriptor the child gets as descriptor 3.
  Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
        const fs::path& log, int display = -1) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string var = *e;
      if (!env.contains(var.substr(0, var.find('=')))) vars.push_back(var);
    }
    for (const auto& [name, value] : env) {
      if (!value.empty()) vars.push_back(name + "=" + value);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (display >= 0) ::dup2(display, 3);
      ::close_range(display >= 0 ? 4 : 3, ~0U, 0);
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ended_ = true;
    status_ = status;
    return false;
  }
  // True once it has ended by itself with 0.
  bool Succeeded() {
    return WaitUntil([&] { return !Running(); }) && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }
  void Stop() {
    if (!Running()) return;
    ::kill(pid_, SIGTERM);
    if (!WaitUntil([&] { return !Running(); }, 5s)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      ended_ = true;
    }
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the test reads of the window system, on a connection of its own.
class XServer {
 public:
  explicit XServer(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~XServer() { xcb_disconnect(c_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Connected() const { return root_ != 0; }
  xcb_connection_t* connection() const { return c_; }
  xcb_window_t root() const { return root_; }

  xcb_atom_t Atom(const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
  }

  // The 32-bit items of a window's property; empty where it is not set.
  std::vector<uint32_t> Items(xcb_window_t window, const char* property) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::vector<uint32_t> items;
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return items;
  }

  std::string Text(xcb_window_t window, const char* property) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::string text;
    if (reply && reply->format == 8) {
      text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  xcb_get_property_value_length(reply));
    }
    free(reply);
    return text;
  }

  // The screen's available area, as the window manager gives it: the screen
  // less what panels take.
  std::optional<Rect> WorkArea() {
    const std::vector<uint32_t> area = Items(root_, "_NET_WORKAREA");
    if (area.size() < 4) return std::nullopt;
    return Rect{int(area[0]), int(area[1]), int(area[2]), int(area[3])};
  }

  // The top-level windows of `pid` that the window manager manages.
  std::vector<xcb_window_t> WindowsOf(pid_t pid) {
    std::vector<xcb_window_t> windows;
    for (const uint32_t window : Items(root_, "_NET_CLIENT_LIST")) {
      const std::vector<uint32_t> owner = Items(window, "_NET_WM_PID");
      if (!owner.empty() && pid_t(owner[0]) == pid) windows.push_back(window);
    }
    return windows;
  }

  // A window as it stands on the screen once the window manager has framed it:
  // its own area and its frame's, in root coordinates; nothing before that.
  struct Framed {
    Rect client, frame;
  };
  std::optional<Framed> FramedOnScreen(xcb_window_t window) {
    auto* attributes =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    const std::vector<uint32_t> extents = Items(window, "_NET_FRAME_EXTENTS");
    if (!viewable || extents.size() != 4) return std::nullopt;
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    std::optional<Framed> framed;
    if (geometry && at) {
      const Rect client{at->dst_x, at->dst_y, geometry->width, geometry->height};
      // Left, right, top, bottom.
      const Rect frame{client.x - int(extents[0]), client.y - int(extents[2]),
                       client.width + int(extents[0] + extents[1]),
                       client.height + int(extents[2] + extents[3])};
      framed = Framed{client, frame};
    }
    free(geometry);
    free(at);
    return framed;
  }

  // The smallest size the program asks the window manager for.
  std::optional<std::pair<int, int>> MinimumSize(xcb_window_t window) {
    constexpr uint32_t kMinimumGiven = 1 << 4;
    const std::vector<uint32_t> hints = Items(window, "WM_NORMAL_HINTS");
    if (hints.size() < 7 || !(hints[0] & kMinimumGiven)) return std::nullopt;
    return std::pair{int(hints[5]), int(hints[6])};
  }

  // Asks `window` to close, as the close button of its frame does.
  void Close(xcb_window_t window) {
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  // A panel along the top of the screen, `height` high, as desktops have: a dock
  // window that reserves its strip of the screen.
  void AddPanel(int width, int height) {
    const xcb_window_t panel = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, panel, root_, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, panel, Atom("_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    const uint32_t strut[4] = {0, 0, uint32_t(height), 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, panel, Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut);
    const uint32_t partial[12] = {0, 0, uint32_t(height),    0, 0, 0, 0,
                                  0, 0, uint32_t(width - 1), 0, 0};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, panel, Atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, partial);
    xcb_map_window(c_, panel);
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

// A screen as users have it.
struct Screen {
  const char* name;
  int width, height;
  const char* fontDpi;  // the desktop's scale, as a 12-point desktop sets it; empty: none
  int panel;            // the height of a panel along the top; 0: none
  bool room;            // whether it has room for the window's design, frame and all
};

// How the program is started.
enum class Road {
  Empty,                     // no document
  Documents,                 // the demo physics and export, as the demo script starts it
  HandedOverWhileAppearing,  // started empty, a later launch hands the demo over at once
  FirstStartWithDocuments,   // no preferences yet: their box, then the demo
  RefusedDocument,           // a document the program does not open, and its box
};

const char* NameOf(Road road) {
  switch (road) {
    case Road::Empty:
      return "Empty";
    case Road::Documents:
      return "Documents";
    case Road::HandedOverWhileAppearing:
      return "HandedOverWhileAppearing";
    case Road::FirstStartWithDocuments:
      return "FirstStartWithDocuments";
    case Road::RefusedDocument:
      return "RefusedDocument";
  }
  return "?";
}

struct Case {
  Screen screen;
  Road road;
};

// A desktop of its own: an X server of the screen's size, a window manager, a
// panel where the screen has one, and a home, runtime and temporary folder for
// the program. All of it goes with the test.
class FramedWindow : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tesqa-framed-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* sub : {"home", "home/.config", "run", "tmp"}) {
      fs::create_directories(dir_ / sub);
      ::chmod((dir_ / sub).c_str(), 0700);
    }
    const Screen& screen = GetParam().screen;
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                             size + "x24", "-nolisten", "tcp"},
                    std::map<std::string, std::string>{}, dir_ / "xvfb.log", ready[1]);
    ::close(ready[1]);
    display_ = ":" + ReadLine(ready[0]);
    ::close(ready[0]);
    ASSERT_NE(display_, ":") << "no X server started: is Xvfb installed?\n"
                             << Read(dir_ / "xvfb.log");
    x_.emplace(display_);
    ASSERT_TRUE(x_->Connected()) << display_;
    // A panel of the desktop is there before the window manager, which takes it in
    // as it starts; it says when it has started by the command it runs then.
    if (screen.panel > 0) x_->AddPanel(screen.width, screen.panel);
    const fs::path started = dir_ / "window-manager-started";
    windowManager_.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--startup",
                                                    "touch " + started.string()},
                           Environment(), dir_ / "openbox.log");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(started) || !windowManager_->Running(); }) &&
                fs::exists(started))
        << "no window manager: is openbox installed?\n"
        << Read(dir_ / "openbox.log");
    ASSERT_TRUE(WaitUntil([&] {
      const auto area = x_->WorkArea();
      return area && area->y == screen.panel;
    })) << "the panel took no room";
  }

  void TearDown() override {
    launches_.clear();
    program_.reset();
    windowManager_.reset();
    x_.reset();
    server_.reset();
    if (HasFailure()) {
      for (const char* log : {"program.log", "launch.log", "openbox.log"}) {
        std::cerr << "--- " << log << "\n" << Read(dir_ / log);
      }
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string ReadLine(int fd) {
    std::string line;
    const auto end = Clock::now() + kPatience;
    while (line.empty() || line.back() != '\n') {
      pollfd p{fd, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
      char c;
      if (::read(fd, &c, 1) != 1) break;
      line += c;
    }
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  // What the program and the window manager run with: this desktop, and folders
  // of the test's own, never the user's.
  std::map<std::string, std::string> Environment() const {
    const fs::path home = dir_ / "home";
    return {{"DISPLAY", display_},
            {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORM", "xcb"},
            {"QT_SCALE_FACTOR", ""},
            {"QT_FONT_DPI", GetParam().screen.fontDpi},
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"XDG_RUNTIME_DIR", (dir_ / "run").string()},
            {"TMPDIR", (dir_ / "tmp").string()}};
  }

  std::vector<std::string> Demo() const {
    return {(kSamples / "I125-6711.vphys6").string(), (kSamples / "Demo-COMS16.vqa6").string()};
  }

  // A document the program does not open: a text file.
  std::string Refused(const char* name) const {
    const fs::path notes = dir_ / name;
    std::ofstream(notes) << "notes\n";
    return notes.string();
  }

  // Preferences as an earlier run left them, so that no first start's box comes.
  void StorePreferences() {
    Module1::InitGlobals();
    ASSERT_TRUE(tesqa::WritePreferences(dir_ / "home/.config"));
  }

  void Start(const std::vector<std::string>& documents) {
    std::vector<std::string> command{TESQA_PROGRAM};
    command.insert(command.end(), documents.begin(), documents.end());
    program_.emplace(command, Environment(), dir_ / "program.log");
  }

  // A later launch, as a second double click starts one: it hands its documents
  // to the running program and ends.
  Child& Launch(const std::vector<std::string>& documents) {
    std::vector<std::string> command{TESQA_PROGRAM};
    command.insert(command.end(), documents.begin(), documents.end());
    return launches_.emplace_back(command, Environment(), dir_ / "launch.log");
  }

  // The program's window of `title`, once the window manager shows it framed.
  std::optional<xcb_window_t> Shown(const std::string& title) {
    std::optional<xcb_window_t> found;
    WaitUntil([&] {
      for (const xcb_window_t window : x_->WindowsOf(program_->pid())) {
        if (x_->Text(window, "_NET_WM_NAME") == title && x_->FramedOnScreen(window)) {
          found = window;
          return true;
        }
      }
      return !program_->Running();
    });
    return found;
  }

  // A box of the program's, over its main window, once it is shown framed.
  std::optional<xcb_window_t> BoxShown() {
    std::optional<xcb_window_t> found;
    WaitUntil([&] {
      for (const xcb_window_t window : x_->WindowsOf(program_->pid())) {
        if (window != main_ && !x_->Items(window, "WM_TRANSIENT_FOR").empty() &&
            x_->FramedOnScreen(window)) {
          found = window;
          return true;
        }
      }
      return !program_->Running();
    });
    return found;
  }

  void CloseBox(xcb_window_t box) {
    x_->Close(box);
    ASSERT_TRUE(WaitUntil([&] { return !x_->FramedOnScreen(box); })) << "the box stayed";
  }

  // Where the main window stands, frame and all, against the screen's available
  // area; empty when it lies wholly within it at the size the screen allows: the
  // window's design where that fits, else the room there is, which it fills.
  std::string Misplaced() {
    const auto framed = x_->FramedOnScreen(main_);
    const auto area = x_->WorkArea();
    const auto minimum = x_->MinimumSize(main_);
    if (!framed || !area || !minimum) return "not shown";
    std::ostringstream where;
    where << "frame " << framed->frame << ", window " << framed->client << ", smallest "
          << minimum->first << "x" << minimum->second << ", on " << *area;
    const bool within = area->Contains(framed->frame);
    const bool atItsSmallest =
        framed->client.width == minimum->first && framed->client.height == minimum->second;
    // With room, the window is its design (no scroll bar beside it); without, it
    // takes the room there is, to a pixel however a scale rounds its frame.
    const bool sized = GetParam().screen.room ? framed->client.width == 1024
                                              : area->height - framed->frame.height <= 1;
    return within && atItsSmallest && sized ? "" : where.str();
  }

  // Waits until the main window lies within the screen as it should, and says
  // where it stands when it does not.
  void ExpectPlaced(const char* when) {
    std::string misplaced;
    WaitUntil([&] { return (misplaced = Misplaced()).empty(); });
    EXPECT_EQ(misplaced, "") << when;
  }

  fs::path dir_;
  std::string display_;
  std::optional<Child> server_, windowManager_, program_;
  std::list<Child> launches_;
  std::optional<XServer> x_;
  xcb_window_t main_ = 0;
};

TEST_P(FramedWindow, TheWindowLiesWhollyWithinTheScreen) {
  const Road road = GetParam().road;
  if (road != Road::FirstStartWithDocuments) {
    ASSERT_NO_FATAL_FAILURE(StorePreferences());
  }
  switch (road) {
    case Road::Empty:
    case Road::HandedOverWhileAppearing:
      Start({});
      break;
    case Road::Documents:
    case Road::FirstStartWithDocuments:
      Start(Demo());
      break;
    case Road::RefusedDocument:
      Start({Refused("notes.txt")});
      break;
  }
  if (road == Road::HandedOverWhileAppearing) {
    // As soon as the program takes launches, before its window is up.
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& entry : fs::directory_iterator(dir_ / "run")) {
        if (entry.is_socket()) return true;
      }
      return !program_->Running();
    }));
    EXPECT_TRUE(Launch(Demo()).Succeeded()) << "the documents were not handed over";
  }
  const auto main = Shown("Tessaline QA");
  ASSERT_TRUE(main) << "the main window never showed";
  main_ = *main;
  if (road == Road::FirstStartWithDocuments || road == Road::RefusedDocument) {
    const auto box = BoxShown();
    ASSERT_TRUE(box) << "no box";
    ExpectPlaced("while its box is open");
    ASSERT_NO_FATAL_FAILURE(CloseBox(*box));
  }
  ExpectPlaced("once it has opened");
  const auto opened = x_->FramedOnScreen(main_);
  ASSERT_TRUE(opened);

  // A later launch's document that is not opened: its box comes once everything
  // before it is done, the documents of the start among it.
  EXPECT_TRUE(Launch({Refused("later.txt")}).Succeeded());
  const auto box = BoxShown();
  ASSERT_TRUE(box) << "no box for the later launch";
  EXPECT_EQ(Misplaced(), "") << "once everything before the later launch is done";
  EXPECT_EQ(x_->FramedOnScreen(main_)->client, opened->client)
      << "the window moved or changed size once it had opened";
  ASSERT_NO_FATAL_FAILURE(CloseBox(*box));
  EXPECT_EQ(Misplaced(), "") << "after a refused document";
}

constexpr Screen kRoomy{"Roomy1600x1200", 1600, 1200, "", 0, true};
constexpr Screen kLaptop{"Laptop1366x768", 1366, 768, "", 0, false};
// 1440 x 750 in the window's units.
constexpr Screen kScaled{"Scaled1920x1000", 1920, 1000, "128", 0, false};
constexpr Screen kPanel{"Panel1366x768", 1366, 768, "", 30, false};

INSTANTIATE_TEST_SUITE_P(
    Roads, FramedWindow,
    ::testing::Values(Case{kRoomy, Road::Empty}, Case{kRoomy, Road::Documents},
                      Case{kLaptop, Road::Empty}, Case{kLaptop, Road::Documents},
                      Case{kLaptop, Road::HandedOverWhileAppearing},
                      Case{kLaptop, Road::FirstStartWithDocuments},
                      Case{kLaptop, Road::RefusedDocument}, Case{kScaled, Road::Empty},
                      Case{kScaled, Road::Documents}, Case{kScaled, Road::FirstStartWithDocuments},
                      Case{kPanel, Road::Documents}, Case{kPanel, Road::HandedOverWhileAppearing}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(info.param.screen.name) + "_" + NameOf(info.param.road);
    });

}  // namespace
}  // namespace tesqa::testing
