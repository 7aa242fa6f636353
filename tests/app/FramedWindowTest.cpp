// The main window as its user meets it: the real program, started as users start
// it, on an X server of the screen's size under a window manager that frames its
// windows (openbox, or the tests' own, given one behaviour of a common desktop's
// at a time), the frame's geometry read from the window system. Each test starts
// its own server, window manager and program, in a home of its own, and ends them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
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
#include <xcb/xtest.h>

#include "app/Documents.h"
#include "model/Module1.h"

extern char** environ;

namespace tesqa::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every wait is for a condition, and no verdict rests on how long it takes: a
// machine busy with other work starts a server, a window manager and the program
// slowly (a minute is no sign of a fault), and answers what the test does later.
constexpr auto kStartPatience = 300s;
constexpr auto kPatience = 60s;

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

// The frame a window of `width` x `height` gets over the window framed by `over`:
// centred over it, moved into the available area `area` as far as it must.
Rect Over(const Rect& over, int width, int height, const Rect& area) {
  Rect r{over.x + (over.width - width) / 2, over.y + (over.height - height) / 2, width, height};
  r.x = std::max(area.x, std::min(r.x, area.x + area.width - width));
  r.y = std::max(area.y, std::min(r.y, area.y + area.height - height));
  return r;
}

// The same place to a pixel, as two ways of finding a middle may round it.
bool Near(const Rect& a, const Rect& b) {
  return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && a.width == b.width &&
         a.height == b.height;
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
    return WaitUntil([&] { return !Running(); }, kStartPatience) && WIFEXITED(status_) &&
           WEXITSTATUS(status_) == 0;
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

  // From now on, what the window system reports of the screen's top-level
  // windows (a window manager's frames, a menu's popup) is kept: each created,
  // configured or mapped, in order.
  void WatchTopLevels() {
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }

  struct TopLevelEvent {
    uint8_t type;  // XCB_CREATE_NOTIFY, XCB_CONFIGURE_NOTIFY or XCB_MAP_NOTIFY
    xcb_window_t window;
    Rect at;                 // created or configured: where, its border included
    bool unmanaged = false;  // mapped: a window no window manager frames (a popup)
  };

  // What has been reported of the top-level windows so far.
  const std::vector<TopLevelEvent>& TopLevelEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      const uint8_t type = event->response_type & ~0x80;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (e->parent == root_) {
          events_.push_back(
              {type, e->window, Outer(e->x, e->y, e->width, e->height, e->border_width)});
        }
      } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (e->event == root_) {
          events_.push_back(
              {type, e->window, Outer(e->x, e->y, e->width, e->height, e->border_width)});
        }
      } else if (type == XCB_MAP_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (e->event == root_) events_.push_back({type, e->window, {}, bool(e->override_redirect)});
      }
      free(event);
    }
    return events_;
  }

  // The top-level window that holds `window`: its window manager's frame.
  xcb_window_t TopLevelOf(xcb_window_t window) {
    for (xcb_window_t top = window;;) {
      auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, top), nullptr);
      if (!tree) return top;
      const xcb_window_t parent = tree->parent;
      free(tree);
      if (parent == root_ || parent == XCB_NONE) return top;
      top = parent;
    }
  }

  // Where the top-level `top` stood when it was first mapped after event `from`.
  std::optional<Rect> AtFirstMap(xcb_window_t top, size_t from) {
    std::optional<Rect> at;
    const std::vector<TopLevelEvent>& events = TopLevelEvents();
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].window != top) continue;
      if (events[i].type == XCB_MAP_NOTIFY && i >= from) return at;
      if (events[i].type == XCB_CREATE_NOTIFY || events[i].type == XCB_CONFIGURE_NOTIFY) {
        at = events[i].at;
      }
    }
    return std::nullopt;
  }

  // Every place and size the top-level `top` took after event `from`.
  std::vector<Rect> PlacesSince(xcb_window_t top, size_t from) {
    std::vector<Rect> places;
    const std::vector<TopLevelEvent>& events = TopLevelEvents();
    for (size_t i = from; i < events.size(); ++i) {
      if (events[i].window != top || events[i].type != XCB_CONFIGURE_NOTIFY) continue;
      if (places.empty() || !(places.back() == events[i].at)) places.push_back(events[i].at);
    }
    return places;
  }

  // The window that has the keyboard, as the window manager says.
  xcb_window_t Active() {
    const std::vector<uint32_t> active = Items(root_, "_NET_ACTIVE_WINDOW");
    return active.empty() ? XCB_NONE : active[0];
  }

  // Asks the window manager to activate `window`, as a task bar does.
  void Activate(xcb_window_t window) {
    SendToWindowManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
  }

  // Asks the window manager to move the frame of `window` to `x`, `y`, as the
  // user drags it.
  void MoveFrame(xcb_window_t window, int x, int y) {
    constexpr uint32_t kNorthWest = 1, kX = 1 << 8, kY = 1 << 9, kByTheUser = 2 << 12;
    SendToWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                        {kNorthWest | kX | kY | kByTheUser, uint32_t(x), uint32_t(y), 0, 0});
  }

  // A key pressed (or released) on the keyboard, as the X server delivers it.
  void Key(uint32_t keysym, bool down) {
    xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, KeyCode(keysym),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    Sync();
  }
  void Keys(std::initializer_list<uint32_t> keysyms) {
    for (const uint32_t keysym : keysyms) {
      Key(keysym, true);
      Key(keysym, false);
    }
  }

  // The mouse moved to `x`, `y` of the screen and `button` pressed and released
  // there (4 and 5: the wheel turned up and down).
  void Click(int x, int y, uint8_t button = 1) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y),
                        XCB_NONE);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    Sync();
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
  static Rect Outer(int x, int y, int width, int height, int border) {
    return {x, y, width + 2 * border, height + 2 * border};
  }

  void SendToWindowManager(xcb_window_t window, const char* type, std::array<uint32_t, 5> data) {
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  // The key that gives `keysym` unshifted.
  xcb_keycode_t KeyCode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    xcb_keycode_t code = 0;
    if (map) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
      for (int i = 0; i < count && !code; ++i) {
        if (syms[i * map->keysyms_per_keycode] == keysym) code = setup->min_keycode + i;
      }
    }
    free(map);
    return code;
  }

public:
  // Waits until a window manager has dealt with everything sent to it before: it
  // answers a frame request for a window of the test's own.
  bool RoundTripWithTheWindowManager() {
    const xcb_window_t probe = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    SendToWindowManager(probe, "_NET_REQUEST_FRAME_EXTENTS", {0, 0, 0, 0, 0});
    const bool answered = WaitUntil([&] { return !Items(probe, "_NET_FRAME_EXTENTS").empty(); });
    xcb_destroy_window(c_, probe);
    xcb_flush(c_);
    return answered;
  }

  // Waits until the tests' own window manager has done all it was about to do,
  // and the program that owns `window` has dealt with all it was told before: it
  // answers the window manager's pings.
  bool SyncWindowManager(xcb_window_t window) {
    const uint32_t token = ++lastToken_;
    SendToWindowManager(root_, "_TESQA_WM_SYNC", {token, window, 0, 0, 0});
    return WaitUntil([&] {
      const std::vector<uint32_t> synced = Items(root_, "_TESQA_WM_SYNCED");
      return !synced.empty() && synced[0] == token;
    });
  }

  // The tests' own window manager gives `window` a title bar `height` high.
  void Reframe(xcb_window_t window, uint32_t height) {
    SendToWindowManager(window, "_TESQA_WM_REFRAME", {height, 0, 0, 0, 0});
  }

  // The mouse pressed at `x`, `y` and moved to `toX`, `toY` with its button held,
  // as the user drags a title bar; `Release` lets it go.
  void Drag(int x, int y, int toX, int toY) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y),
                        XCB_NONE);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    for (int step = 1; step <= 4; ++step) {
      xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                          int16_t(x + (toX - x) * step / 4), int16_t(y + (toY - y) * step / 4),
                          XCB_NONE);
    }
    Sync();
  }
  void Release() {
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    Sync();
  }

private:
  // Waits until the server has dealt with what was sent before.
  void Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  std::vector<TopLevelEvent> events_;
  uint32_t lastToken_ = 0;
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

// The tests' own window manager, with one behaviour of a common desktop's.
struct Desktop {
  const char* name;
  const char* flag;  // empty: none but framing, a panel, frame answers, activation
};
constexpr Desktop kFrames{"Frames", ""};
constexpr Desktop kMapsLate{"MapsLate", "--map-late"};
constexpr Desktop kFrameAfterMap{"FrameAfterMap", "--frame-after-map"};
constexpr Desktop kFrameTwice{"FrameTwice", "--frame-twice"};
constexpr Desktop kNoFrameRequest{"NoFrameRequest", "--no-frame-request"};
constexpr Desktop kMovesAfterMap{"MovesAfterMap", "--move-after-map"};
constexpr Desktop kNeverActivates{"NeverActivates", "--never-activate"};
constexpr Desktop kMovesSilently{"MovesSilently", "--moves-silently"};

struct Case {
  Screen screen;
  Road road;
  std::optional<Desktop> desktop = std::nullopt;  // none: openbox
};

std::string NameOf(const Case& c) {
  return std::string(c.desktop ? c.desktop->name : c.screen.name) + "_" + NameOf(c.road);
}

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
    x_->WatchTopLevels();
    if (const auto& desktop = GetParam().desktop) {
      std::vector<std::string> command{TESQA_TEST_WINDOW_MANAGER,
                                       "--panel=" + std::to_string(screen.panel)};
      if (*desktop->flag) command.push_back(desktop->flag);
      windowManager_.emplace(command, Environment(), dir_ / "window-manager.log");
      ASSERT_TRUE(WaitUntil(
          [&] {
            return !x_->Items(x_->root(), "_NET_SUPPORTING_WM_CHECK").empty() ||
                   !windowManager_->Running();
          },
          kStartPatience) &&
                  windowManager_->Running())
          << Read(dir_ / "window-manager.log");
    } else {
      // A panel of the desktop is there before the window manager, which takes it
      // in as it starts; it says when it has started by the command it runs then.
      if (screen.panel > 0) x_->AddPanel(screen.width, screen.panel);
      const fs::path started = dir_ / "window-manager-started";
      windowManager_.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--startup",
                                                      "touch " + started.string()},
                             Environment(), dir_ / "window-manager.log");
      ASSERT_TRUE(WaitUntil([&] { return fs::exists(started) || !windowManager_->Running(); },
                            kStartPatience) &&
                  fs::exists(started))
          << "no window manager: is openbox installed?\n"
          << Read(dir_ / "window-manager.log");
    }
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
      for (const char* log : {"program.log", "launch.log", "window-manager.log"}) {
        std::cerr << "--- " << log << "\n" << Read(dir_ / log);
      }
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string ReadLine(int fd) {
    std::string line;
    const auto end = Clock::now() + kStartPatience;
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

  // The program's window of `title`, once the window manager shows it framed: the
  // main window as the program starts, so with the patience of a start.
  std::optional<xcb_window_t> Shown(const std::string& title) {
    std::optional<xcb_window_t> found;
    WaitUntil(
        [&] {
          for (const xcb_window_t window : x_->WindowsOf(program_->pid())) {
            if (x_->Text(window, "_NET_WM_NAME") == title && x_->FramedOnScreen(window)) {
              found = window;
              return true;
            }
          }
          return !program_->Running();
        },
        kStartPatience);
    return found;
  }

  // Hands `documents` to the running program as a later launch does. A launch
  // gives up on a program that shows no sign of life for a while, as one busy
  // starting up under a loaded machine may: such a launch says so, and the user
  // launches again.
  bool HandOver(const std::vector<std::string>& documents) {
    const auto end = Clock::now() + kStartPatience;
    for (;;) {
      const size_t said = Read(dir_ / "launch.log").size();
      if (Launch(documents).Succeeded()) return true;
      const std::string saying = Read(dir_ / "launch.log").substr(said);
      if (saying.find("did not answer within") == std::string::npos || Clock::now() > end) {
        return false;
      }
    }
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

  // Waits until the window manager, and under the tests' own the program that
  // owns `window` too, have done all they were about to do: what stands then
  // stays. The program's answers to the window manager's pings come after all it
  // did, so a second sync sees the window manager deal with that too.
  void Settle(xcb_window_t window) {
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(GetParam().desktop ? x_->SyncWindowManager(window)
                                     : x_->RoundTripWithTheWindowManager())
          << "the window manager or the program does not answer";
    }
  }

  // Expects `window` (a box) over the main window where the window manager put
  // the main window, as far as the available area allows, and staying there.
  void ExpectOverTheMainWindow(xcb_window_t window, const char* what) {
    std::string where;
    const bool over = WaitUntil([&] {
      const auto framed = x_->FramedOnScreen(window);
      const auto main = x_->FramedOnScreen(main_);
      const auto area = x_->WorkArea();
      if (!framed || !main || !area) return false;
      const Rect expected = Over(main->frame, framed->frame.width, framed->frame.height, *area);
      std::ostringstream said;
      said << framed->frame << ", not " << expected << " over the main window at " << main->frame;
      where = said.str();
      return Near(framed->frame, expected);
    });
    EXPECT_TRUE(over) << what << ": " << where;
    if (!over) return;
    ASSERT_NO_FATAL_FAILURE(Settle(window));
    const auto framed = x_->FramedOnScreen(window);
    const auto main = x_->FramedOnScreen(main_);
    ASSERT_TRUE(framed && main);
    const Rect expected = Over(main->frame, framed->frame.width, framed->frame.height, *x_->WorkArea());
    EXPECT_TRUE(Near(framed->frame, expected))
        << what << ": moved to " << framed->frame << " once it had come over the main window at "
        << main->frame;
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
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const auto& entry : fs::directory_iterator(dir_ / "run")) {
            if (entry.is_socket()) return true;
          }
          return !program_->Running();
        },
        kStartPatience));
    EXPECT_TRUE(HandOver(Demo())) << "the documents were not handed over";
  }
  const auto main = Shown("Tessaline QA");
  ASSERT_TRUE(main) << "the main window never showed";
  main_ = *main;
  if (road == Road::FirstStartWithDocuments || road == Road::RefusedDocument) {
    const auto box = BoxShown();
    ASSERT_TRUE(box) << "no box";
    ExpectPlaced("while its box is open");
    ExpectOverTheMainWindow(*box, "the box of the start");
    ASSERT_NO_FATAL_FAILURE(CloseBox(*box));
  }
  ExpectPlaced("once it has opened");
  ASSERT_NO_FATAL_FAILURE(Settle(main_));
  const auto opened = x_->FramedOnScreen(main_);
  ASSERT_TRUE(opened);

  // A later launch's document that is not opened: its box comes once everything
  // before it is done, the documents of the start among it.
  EXPECT_TRUE(Launch({Refused("later.txt")}).Succeeded());
  const auto box = BoxShown();
  ASSERT_TRUE(box) << "no box for the later launch";
  EXPECT_EQ(Misplaced(), "") << "once everything before the later launch is done";
  ExpectOverTheMainWindow(*box, "the box of the later launch");
  EXPECT_EQ(x_->FramedOnScreen(main_)->client, opened->client)
      << "the window moved or changed size once it had opened";
  ASSERT_NO_FATAL_FAILURE(CloseBox(*box));
  EXPECT_EQ(Misplaced(), "") << "after a refused document";
}

// The windows the program opens over its main window, opened as the user opens
// them: keys and clicks through the X server.
class OpenedOverTheMainWindow : public FramedWindow {
 protected:
  static constexpr uint32_t kAlt = 0xffe9, kF = 0x66, kUp = 0xff52, kReturn = 0xff0d,
                            kEscape = 0xff1b;
  // The main window's design: the content area its controls' coordinates are in.
  static constexpr int kDesignHeight = 750;

  void StartEmpty() {
    ASSERT_NO_FATAL_FAILURE(StorePreferences());
    Start({});
    const auto main = Shown("Tessaline QA");
    ASSERT_TRUE(main) << "the main window never showed";
    main_ = *main;
    ExpectPlaced("once it has opened");
    ASSERT_NO_FATAL_FAILURE(Settle(main_));
  }

  Rect Area() { return *x_->WorkArea(); }
  Rect Main() { return x_->FramedOnScreen(main_)->frame; }
  Rect MainClient() { return x_->FramedOnScreen(main_)->client; }

  // The main window dragged by the user until its frame's top left corner is at
  // `x`, `y`.
  void MoveMainTo(int x, int y) {
    x_->MoveFrame(main_, x, y);
    ASSERT_TRUE(WaitUntil([&] { return Main().x == x && Main().y == y; }))
        << "the main window stayed at " << Main();
  }

  // The main window active, as a click on it makes it, so that keys go there.
  void ActivateMain() {
    x_->Activate(main_);
    ASSERT_TRUE(WaitUntil([&] { return x_->Active() == main_; }))
        << "the main window is not active";
  }

  // File > About TesQA... by the keyboard: Alt+F opens the menu, whose popup
  // tells where the menu bar ends; Up twice from its first item is About.
  void ChooseAbout() {
    ASSERT_NO_FATAL_FAILURE(ActivateMain());
    ASSERT_TRUE(OpenFileMenu([&] {
      x_->Key(kAlt, true);
      x_->Keys({kF});
      x_->Key(kAlt, false);
    }));
    x_->Keys({kUp, kUp, kReturn});
  }

  // The File menu opened by `open`: its popup, whose place tells where the menu
  // bar ends.
  std::optional<xcb_window_t> OpenFileMenu(const std::function<void()>& open) {
    const size_t from = x_->TopLevelEvents().size();
    open();
    std::optional<xcb_window_t> popup;
    const bool opened = WaitUntil([&] {
      const auto& events = x_->TopLevelEvents();
      for (size_t i = from; i < events.size() && !popup; ++i) {
        if (events[i].type == XCB_MAP_NOTIFY && events[i].unmanaged) popup = events[i].window;
      }
      return popup.has_value();
    });
    EXPECT_TRUE(opened) << "the File menu did not open";
    if (popup) menuBar_ = x_->AtFirstMap(*popup, from)->y - MainClient().y;
    return popup;
  }

  // A click on the 3D window's button, in the check-point panel at the top.
  void Click3DButton() {
    ASSERT_GT(menuBar_, 0) << "the menu bar's height is read from the File menu first";
    const Rect client = MainClient();
    x_->Click(client.x + 638 + 75, client.y + menuBar_ + 107 + 10);
  }

  // The content scrolled to its end with the mouse wheel (over the gap between
  // the two top panels, which scrolls nothing of its own), and a click on the Help
  // button at the bottom of the content, which is then at the bottom of the window.
  void ClickHelpButton() {
    ASSERT_GT(menuBar_, 0) << "the menu bar's height is read from the File menu first";
    const Rect client = MainClient();
    const int room = client.height - menuBar_;
    for (int turn = 0; turn * 20 < kDesignHeight - room; ++turn) {
      x_->Click(client.x + 586, client.y + menuBar_ + 100, 5);
    }
    const int bottom =
        room < kDesignHeight ? client.y + client.height : client.y + menuBar_ + kDesignHeight;
    x_->Click(client.x + 914 + 45, bottom - (kDesignHeight - 714) + 10);
  }

  // Opens the window of `title` by `open` and follows it from its first map until
  // it is active and where it belongs; then it is closed by `close`, and the main
  // window is active again.
  void ExpectOpensOverTheMainWindow(const std::string& title, const std::function<void()>& open,
                                    const std::function<void(xcb_window_t)>& close) {
    SCOPED_TRACE(title);
    const Rect area = Area();
    const Rect main = Main();
    const size_t from = x_->TopLevelEvents().size();
    open();
    const auto opened = Shown(title);
    ASSERT_TRUE(opened) << "it never showed";
    const xcb_window_t top = x_->TopLevelOf(*opened);
    const auto first = x_->AtFirstMap(top, from);
    ASSERT_TRUE(first) << "no map seen";
    EXPECT_TRUE(area.Contains(*first)) << "at its first map: " << *first << " on " << area;
    // Settled: active, and over the main window as far as the area allows.
    std::optional<XServer::Framed> framed;
    Rect expected;
    const bool settled = WaitUntil([&] {
      framed = x_->FramedOnScreen(*opened);
      if (!framed) return false;
      expected = Over(main, framed->frame.width, framed->frame.height, area);
      return x_->Active() == *opened && Near(framed->frame, expected);
    });
    ASSERT_TRUE(framed);
    EXPECT_TRUE(settled) << framed->frame << ", not " << expected << " over the main window at "
                         << main << " on " << area;
    // Where it stands once the window manager and the program are done with it.
    ASSERT_NO_FATAL_FAILURE(Settle(*opened));
    framed = x_->FramedOnScreen(*opened);
    ASSERT_TRUE(framed);
    expected = Over(main, framed->frame.width, framed->frame.height, area);
    EXPECT_TRUE(Near(framed->frame, expected))
        << "settled at " << framed->frame << ", not " << expected << " over the main window at "
        << main << " on " << area;
    EXPECT_TRUE(area.Contains(framed->frame)) << framed->frame << " on " << area;
    // Once settled it stays where it is.
    const size_t settledAt = x_->TopLevelEvents().size();
    ASSERT_NO_FATAL_FAILURE(Settle(*opened));
    const std::vector<Rect> later = x_->PlacesSince(top, settledAt);
    EXPECT_TRUE(later.empty() || (later.size() == 1 && later[0] == framed->frame))
        << "it moved to " << later.back() << " after it had settled";
    close(*opened);
    ASSERT_TRUE(WaitUntil([&] { return !x_->FramedOnScreen(*opened); })) << "it did not close";
    EXPECT_TRUE(WaitUntil([&] { return x_->Active() == main_; }))
        << "the main window is not active again";
  }

  void CloseByEscape(xcb_window_t) { x_->Keys({kEscape}); }

  // The menu bar's height, read from the File menu opened and closed again by
  // clicks on its title, as it is where no window is active and no key reaches
  // the program.
  void ReadMenuBarByClicks() {
    const Rect client = MainClient();
    const auto popup = OpenFileMenu([&] { x_->Click(client.x + 15, client.y + 8); });
    ASSERT_TRUE(popup);
    x_->Click(client.x + 15, client.y + 8);
    ASSERT_TRUE(WaitUntil([&] {
      auto* attributes = xcb_get_window_attributes_reply(
          x_->connection(), xcb_get_window_attributes(x_->connection(), *popup), nullptr);
      const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      return !shown;
    })) << "the File menu did not close";
  }

  // The 3D window opened by a click, once it is shown framed.
  xcb_window_t Open3DWindow() {
    if (menuBar_ == 0) ReadMenuBarByClicks();
    Click3DButton();
    const auto opened = Shown("TesQA 3D View");
    EXPECT_TRUE(opened) << "the 3D window never showed";
    return opened.value_or(XCB_NONE);
  }

  Rect FrameOf(xcb_window_t window) { return x_->FramedOnScreen(window)->frame; }

  // The user drags `window` by its title bar until its frame's top left corner is
  // at `x`, `y`, and lets it go once the program has seen it moved.
  void DragTo(xcb_window_t window, int x, int y) {
    const Rect frame = FrameOf(window);
    const int grabX = frame.x + 20, grabY = frame.y + 8;
    x_->Drag(grabX, grabY, grabX + x - frame.x, grabY + y - frame.y);
    ASSERT_NO_FATAL_FAILURE(Settle(window));
    x_->Release();
    ASSERT_NO_FATAL_FAILURE(Settle(window));
  }

  int menuBar_ = 0;
};

// On a screen with a panel along its top, with the main window in the available
// area's bottom right corner and with it dragged past the bottom edge, About, Help
// and the 3D window open wholly inside the available area, at their first map
// already, over the main window as far as the area allows, and stay there.
TEST_P(OpenedOverTheMainWindow, AboutHelpAndThe3DWindowOpenWhollyInTheAvailableArea) {
  ASSERT_NO_FATAL_FAILURE(StartEmpty());
  const Rect area = Area();
  const auto about = [&] { ASSERT_NO_FATAL_FAILURE(ChooseAbout()); };
  const auto escape = [&](xcb_window_t w) { CloseByEscape(w); };
  const auto closeButton = [&](xcb_window_t w) { x_->Close(w); };
  {
    SCOPED_TRACE("dragged past the bottom edge");
    ASSERT_NO_FATAL_FAILURE(MoveMainTo(area.x + 100, area.y + area.height - 300));
    ExpectOpensOverTheMainWindow("About TesQA", about, escape);
    ExpectOpensOverTheMainWindow(
        "TesQA 3D View", [&] { Click3DButton(); }, closeButton);
  }
  {
    SCOPED_TRACE("in the bottom right corner");
    const Rect main = Main();
    ASSERT_NO_FATAL_FAILURE(
        MoveMainTo(area.x + area.width - main.width, area.y + area.height - main.height));
    ExpectOpensOverTheMainWindow("About TesQA", about, escape);
    ExpectOpensOverTheMainWindow(
        "TesQA 3D View", [&] { Click3DButton(); }, closeButton);
    ExpectOpensOverTheMainWindow(
        "TesQA Help", [&] { ClickHelpButton(); }, escape);
  }
}

// A window that is opening is kept over the main window until the user drags it
// or a few seconds have passed: from then on it stays where it stands, and a frame
// announced later only keeps it within the available area.
using KeptWhileOpening = OpenedOverTheMainWindow;

// Dragged by the user while it opens, a window stays where the user put it, half
// past the screen's edge, whether the window manager activated it or not.
TEST_P(KeptWhileOpening, AWindowDraggedWhileItOpensStaysWhereTheUserPutsIt) {
  ASSERT_NO_FATAL_FAILURE(StartEmpty());
  const xcb_window_t view = Open3DWindow();
  ASSERT_NE(view, XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(Settle(view));
  const Rect area = Area();
  const Rect frame = FrameOf(view);
  const int pastTheEdge = area.x + area.width - frame.width / 3;
  ASSERT_NO_FATAL_FAILURE(DragTo(view, pastTheEdge, frame.y));
  EXPECT_EQ(FrameOf(view).x, pastTheEdge) << "pulled back to " << FrameOf(view);
}

// A few seconds after it opened, a window moved without the mouse (from the
// keyboard, or by a task bar) stays where it is moved, half past the screen's
// edge; while it opened, the window manager's own moves were undone.
TEST_P(KeptWhileOpening, AWindowThatHasOpenedStaysWhereItIsMoved) {
  ASSERT_NO_FATAL_FAILURE(StartEmpty());
  const xcb_window_t view = Open3DWindow();
  ASSERT_NE(view, XCB_NONE);
  ASSERT_NO_FATAL_FAILURE(Settle(view));
  // Past the few seconds of its opening, as the program counts them once it has
  // seen the window shown; the program answers once it has counted them.
  std::this_thread::sleep_for(4s);
  ASSERT_NO_FATAL_FAILURE(Settle(view));
  const Rect area = Area();
  const Rect frame = FrameOf(view);
  const int pastTheEdge = area.x + area.width - frame.width / 3;
  x_->MoveFrame(view, pastTheEdge, frame.y);
  ASSERT_TRUE(WaitUntil([&] { return FrameOf(view).x != frame.x; })) << "the move never came";
  ASSERT_NO_FATAL_FAILURE(Settle(view));
  EXPECT_EQ(FrameOf(view).x, pastTheEdge) << "pulled back to " << FrameOf(view);
}

// A frame the window manager announces once the windows have opened (a higher
// title bar, as a desktop's theme changes) keeps the main window and a window the
// user dragged to the top of the available area within it.
TEST_P(KeptWhileOpening, AFrameAnnouncedLaterKeepsTheWindowsWithinTheArea) {
  ASSERT_NO_FATAL_FAILURE(StartEmpty());
  const xcb_window_t view = Open3DWindow();
  ASSERT_NE(view, XCB_NONE);
  const Rect area = Area();
  ASSERT_NO_FATAL_FAILURE(DragTo(view, FrameOf(view).x, area.y));
  ASSERT_EQ(FrameOf(view).y, area.y);
  for (const xcb_window_t window : {view, main_}) {
    x_->Reframe(window, 60);
    ASSERT_TRUE(WaitUntil([&] { return x_->Items(window, "_NET_FRAME_EXTENTS")[2] == 60; }));
    ASSERT_NO_FATAL_FAILURE(Settle(window));
  }
  EXPECT_TRUE(area.Contains(FrameOf(view))) << FrameOf(view) << " on " << area;
  EXPECT_EQ(Misplaced(), "");
}

// A box is placed by the program's rule alone. Where the program believes its
// main window stands elsewhere than it does (a window manager moved it without
// telling it), a box never stood over that belief, not even before the window
// manager framed it: it comes over the main window where it is.
using PlacedByOneRule = OpenedOverTheMainWindow;

TEST_P(PlacedByOneRule, ABoxNeverStandsOverWhereTheMainWindowWasBelievedToBe) {
  ASSERT_NO_FATAL_FAILURE(StartEmpty());
  const Rect area = Area();
  const Rect believed = Main();
  ASSERT_NO_FATAL_FAILURE(MoveMainTo(area.x + area.width - believed.width, believed.y));
  ASSERT_NO_FATAL_FAILURE(Settle(main_));
  const size_t from = x_->TopLevelEvents().size();
  EXPECT_TRUE(Launch({Refused("later.txt")}).Succeeded());
  const auto box = BoxShown();
  ASSERT_TRUE(box) << "no box for the later launch";
  ExpectOverTheMainWindow(*box, "the box of the later launch");
  const int believedX = believed.x + believed.width / 2, believedY = believed.y + believed.height / 2;
  const auto& events = x_->TopLevelEvents();
  for (size_t i = from; i < events.size(); ++i) {
    const XServer::TopLevelEvent& e = events[i];
    if (e.window != *box || e.type == XCB_MAP_NOTIFY) continue;
    const int x = e.at.x + e.at.width / 2, y = e.at.y + e.at.height / 2;
    EXPECT_FALSE(std::abs(x - believedX) < 40 && std::abs(y - believedY) < 40)
        << "the box stood at " << e.at << ", over the main window where it was before, "
        << believed;
  }
}

constexpr Screen kRoomy{"Roomy1600x1200", 1600, 1200, "", 0, true};
constexpr Screen kLaptop{"Laptop1366x768", 1366, 768, "", 0, false};
// 1440 x 750 in the window's units.
constexpr Screen kScaled{"Scaled1920x1000", 1920, 1000, "128", 0, false};
constexpr Screen kPanel{"Panel1366x768", 1366, 768, "", 30, false};
constexpr Screen kWide{"Wide1920x1080", 1920, 1080, "", 0, true};

std::string NameOfDesktop(const ::testing::TestParamInfo<Case>& info) {
  return info.param.desktop ? info.param.desktop->name : info.param.screen.name;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FramedWindow,
    ::testing::Values(Case{kRoomy, Road::Empty}, Case{kRoomy, Road::Documents},
                      Case{kLaptop, Road::Empty}, Case{kLaptop, Road::Documents},
                      Case{kLaptop, Road::HandedOverWhileAppearing},
                      Case{kLaptop, Road::FirstStartWithDocuments},
                      Case{kLaptop, Road::RefusedDocument}, Case{kScaled, Road::Empty},
                      Case{kScaled, Road::Documents}, Case{kScaled, Road::FirstStartWithDocuments},
                      Case{kPanel, Road::Documents}, Case{kPanel, Road::HandedOverWhileAppearing},
                      Case{kWide, Road::FirstStartWithDocuments}),
    [](const ::testing::TestParamInfo<Case>& info) { return NameOf(info.param); });

INSTANTIATE_TEST_SUITE_P(Panel, OpenedOverTheMainWindow,
                         ::testing::Values(Case{kPanel, Road::Empty}), NameOfDesktop);

// Under the tests' own window manager, one behaviour of a common desktop's at a
// time, on a laptop's screen with a panel.
INSTANTIATE_TEST_SUITE_P(
    Desktops, FramedWindow,
    ::testing::Values(Case{kPanel, Road::FirstStartWithDocuments, kFrames},
                      Case{kPanel, Road::FirstStartWithDocuments, kMapsLate},
                      Case{kPanel, Road::FirstStartWithDocuments, kFrameAfterMap},
                      Case{kPanel, Road::FirstStartWithDocuments, kFrameTwice},
                      Case{kPanel, Road::FirstStartWithDocuments, kNoFrameRequest},
                      Case{kPanel, Road::FirstStartWithDocuments, kMovesAfterMap},
                      Case{kPanel, Road::FirstStartWithDocuments, kNeverActivates}),
    [](const ::testing::TestParamInfo<Case>& info) { return NameOf(info.param); });

// Opened by keys and clicks: where the window manager activates windows.
INSTANTIATE_TEST_SUITE_P(Desktops, OpenedOverTheMainWindow,
                         ::testing::Values(Case{kPanel, Road::Empty, kFrames},
                                           Case{kPanel, Road::Empty, kMapsLate},
                                           Case{kPanel, Road::Empty, kFrameAfterMap},
                                           Case{kPanel, Road::Empty, kFrameTwice},
                                           Case{kPanel, Road::Empty, kMovesAfterMap}),
                         NameOfDesktop);

INSTANTIATE_TEST_SUITE_P(Desktops, PlacedByOneRule,
                         ::testing::Values(Case{kPanel, Road::Empty, kMovesSilently}),
                         NameOfDesktop);

INSTANTIATE_TEST_SUITE_P(Desktops, KeptWhileOpening,
                         ::testing::Values(Case{kPanel, Road::Empty, kFrames},
                                           Case{kPanel, Road::Empty, kNeverActivates}),
                         NameOfDesktop);

}  // namespace
}  // namespace tesqa::testing
