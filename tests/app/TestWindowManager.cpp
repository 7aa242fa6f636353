// A small window manager for the framed-window tests: it frames each window in a
// frame with a title bar, keeps a work area less a panel along the top, answers
// frame requests and activates the windows it maps, as common desktops do; each
// flag gives it one behaviour that some desktops have:
//   --panel=N          a panel N pixels high along the top of the screen
//   --map-late         takes a window in (frames, places, announces and maps it)
//                      only once its program has answered a few pings in a row
//                      without changing it, one window at a time; a frame request
//                      is answered at once
//   --moves-silently   tells a window nothing when it moves it
//   --frame-after-map  announces a window's frame only once it has mapped it, and
//                      answers no frame request before that
//   --frame-twice      announces an empty frame first, the real one after the map
//   --no-frame-request answers no frame request
//   --move-after-map   moves a window to the work area's top left corner once it
//                      has mapped it, as a placement of its own
//   --never-activate   gives no window the keyboard
// A window the program placed (a position in its size hints) goes there; any other
// to the work area's top left corner. Dialogs get a lower title bar than windows.
// A drag on a title bar moves the window. A client message _TESQA_WM_REFRAME to
// the root (data: a height) gives a window a title bar of that height. A client message _TESQA_WM_SYNC to the
// root (data: a number, and a window or none) is answered by setting the root's
// _TESQA_WM_SYNCED to that number once everything the window manager was about to
// do is done and, for a window, once its program has answered two pings after it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace {

struct Extents {
  uint32_t left, right, top, bottom;
};
constexpr Extents kWindowFrame{4, 4, 26, 4};
constexpr Extents kDialogFrame{3, 3, 20, 3};
constexpr Extents kNoFrame{0, 0, 0, 0};

// What the window manager does once a window's program has answered a ping.
using Later = std::function<void()>;

struct Client {
  xcb_window_t frame = XCB_NONE;
  Extents extents = kWindowFrame;
  // Where the window stands on the screen, and its size.
  int x = 0, y = 0, width = 0, height = 0;
  bool mapped = false;
};

class WindowManager {
 public:
  explicit WindowManager(const std::vector<std::string>& flags) {
    for (const std::string& flag : flags) {
      if (flag.rfind("--panel=", 0) == 0) panel_ = std::atoi(flag.c_str() + 8);
      mapLate_ |= flag == "--map-late";
      frameAfterMap_ |= flag == "--frame-after-map";
      frameTwice_ |= flag == "--frame-twice";
      noFrameRequest_ |= flag == "--no-frame-request";
      moveAfterMap_ |= flag == "--move-after-map";
      neverActivate_ |= flag == "--never-activate";
      movesSilently_ |= flag == "--moves-silently";
    }
  }

  bool Start() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    screenWidth_ = screen->width_in_pixels;
    screenHeight_ = screen->height_in_pixels;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                          XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (xcb_generic_error_t* error = xcb_request_check(
            c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask))) {
      std::free(error);
      std::fprintf(stderr, "another window manager runs\n");
      return false;
    }
    const uint32_t area[4] = {0, uint32_t(panel_), uint32_t(screenWidth_),
                              uint32_t(screenHeight_ - panel_)};
    SetCardinals(root_, "_NET_WORKAREA", area, 4);
    const xcb_atom_t supported[] = {Atom("_NET_WORKAREA"),       Atom("_NET_FRAME_EXTENTS"),
                                    Atom("_NET_REQUEST_FRAME_EXTENTS"), Atom("_NET_ACTIVE_WINDOW"),
                                    Atom("_NET_CLIENT_LIST"),    Atom("_NET_MOVERESIZE_WINDOW"),
                                    Atom("_NET_WM_PING"),        Atom("_NET_SUPPORTING_WM_CHECK")};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM,
                        32, sizeof supported / sizeof supported[0], supported);
    SetActive(XCB_NONE);
    // Nothing has the keyboard until the window manager gives it.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE, XCB_CURRENT_TIME);
    UpdateClientList();
    // Said last: the tests wait for it.
    const xcb_window_t check = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, check, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, check, Atom("_NET_SUPPORTING_WM_CHECK"),
                        XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_SUPPORTING_WM_CHECK"),
                        XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_flush(c_);
    return true;
  }

  void Run() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(c_)) {
      Handle(event);
      std::free(event);
      AnswerSyncs();
      xcb_flush(c_);
    }
  }

 private:
  void Handle(xcb_generic_event_t* event) {
    switch (event->response_type & ~0x80) {
      case XCB_MAP_REQUEST:
        Manage(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
        break;
      case XCB_CONFIGURE_REQUEST:
        Configure(*reinterpret_cast<xcb_configure_request_event_t*>(event));
        break;
      case XCB_UNMAP_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
        if (clients_.contains(e->window) && e->event == clients_[e->window].frame) {
          Unmanage(e->window, false);
        }
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (clients_.contains(e->window)) {
          Unmanage(e->window, true);
        } else {
          Forget(e->window);
        }
        break;
      }
      case XCB_CLIENT_MESSAGE:
        Message(*reinterpret_cast<xcb_client_message_event_t*>(event));
        break;
      case XCB_BUTTON_PRESS: {
        const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
        const xcb_window_t client = ClientOfFrame(e->event);
        if (client == XCB_NONE || e->detail != 1) break;
        dragged_ = client;
        dragX_ = e->root_x - clients_[client].x;
        dragY_ = e->root_y - clients_[client].y;
        Activate(client);
        break;
      }
      case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        if (clients_.contains(dragged_)) MoveTo(dragged_, e->root_x - dragX_, e->root_y - dragY_);
        break;
      }
      case XCB_BUTTON_RELEASE:
        dragged_ = XCB_NONE;
        break;
      default:
        break;
    }
  }

  void Manage(xcb_window_t window) {
    if (clients_.contains(window)) {
      Map(window);
      return;
    }
    if (mapLate_) {
      if (std::find(late_.begin(), late_.end(), window) != late_.end()) return;
      late_.push_back(window);
      if (late_.size() == 1) TakeInLate();
      return;
    }
    TakeIn(window);
  }

  // The window in turn is taken in once its program has answered three pings in
  // a row without changing the window meanwhile.
  void TakeInLate() {
    if (late_.empty()) return;
    const xcb_window_t window = late_.front();
    const uint32_t round = ++lateRound_;
    AfterPings(window, 10, [this, window, round] {
      if (round != lateRound_) return;
      late_.pop_front();
      TakeIn(window);
      TakeInLate();
    });
  }

  void TakeIn(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    if (!geometry) return;
    Client& client = clients_[window];
    client.extents = FrameFor(window);
    client.width = geometry->width;
    client.height = geometry->height;
    const std::vector<uint32_t> hints = Cardinals(window, "WM_NORMAL_HINTS");
    constexpr uint32_t kUserPosition = 1, kProgramPosition = 4, kGravity = 1 << 9;
    constexpr uint32_t kStatic = 10;
    const Extents& e = client.extents;
    if (!hints.empty() && (hints[0] & (kUserPosition | kProgramPosition))) {
      const bool framePlaced = !(hints[0] & kGravity) || hints.size() < 18 || hints[17] != kStatic;
      client.x = geometry->x + (framePlaced ? int(e.left) : 0);
      client.y = geometry->y + (framePlaced ? int(e.top) : 0);
    } else {
      client.x = int(e.left);
      client.y = panel_ + int(e.top);
    }
    std::free(geometry);
    client.frame = xcb_generate_id(c_);
    const uint32_t values[] = {0x5060a0, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                             XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                             XCB_EVENT_MASK_BUTTON_PRESS |
                                             XCB_EVENT_MASK_BUTTON_RELEASE |
                                             XCB_EVENT_MASK_BUTTON_1_MOTION};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, client.frame, root_, int16_t(client.x - e.left),
                      int16_t(client.y - e.top), uint16_t(client.width + e.left + e.right),
                      uint16_t(client.height + e.top + e.bottom), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_change_save_set(c_, XCB_SET_MODE_INSERT, window);
    xcb_reparent_window(c_, window, client.frame, int16_t(e.left), int16_t(e.top));
    if (frameTwice_) {
      Announce(window, kNoFrame);
    } else if (!frameAfterMap_) {
      Announce(window, client.extents);
    }
    Map(window);
  }

  void Map(xcb_window_t window) {
    if (!clients_.contains(window)) return;
    Client& client = clients_[window];
    const uint32_t normal[] = {1, XCB_NONE};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("WM_STATE"), Atom("WM_STATE"), 32,
                        2, normal);
    xcb_map_window(c_, window);
    xcb_map_window(c_, client.frame);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, client.frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    client.mapped = true;
    std::erase(order_, window);
    order_.push_back(window);
    Tell(window);
    UpdateClientList();
    if (frameAfterMap_) Announce(window, client.extents);
    if (frameTwice_) {
      AfterPings(window, 1, [this, window] {
        if (clients_.contains(window)) Announce(window, clients_[window].extents);
      });
    }
    Activate(window);
    if (moveAfterMap_) {
      AfterPings(window, 1, [this, window] {
        if (!clients_.contains(window)) return;
        const Extents& e = clients_[window].extents;
        MoveTo(window, int(e.left), panel_ + int(e.top));
      });
    }
  }

  void Unmanage(xcb_window_t window, bool destroyed) {
    const Client client = clients_[window];
    clients_.erase(window);
    std::erase(order_, window);
    if (!destroyed) {
      // Withdrawn: back on the root where it stood, out of the frame.
      xcb_reparent_window(c_, window, root_, int16_t(client.x), int16_t(client.y));
      xcb_change_save_set(c_, XCB_SET_MODE_DELETE, window);
      const uint32_t withdrawn[] = {0, XCB_NONE};
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom("WM_STATE"), Atom("WM_STATE"),
                          32, 2, withdrawn);
    }
    xcb_destroy_window(c_, client.frame);
    // What waited for its program's answer is done without it.
    std::vector<Later> left;
    for (auto it = pings_.begin(); it != pings_.end();) {
      if (it->second.window == window) {
        left.push_back(it->second.then);
        it = pings_.erase(it);
      } else {
        ++it;
      }
    }
    for (const Later& then : left) then();
    UpdateClientList();
    if (dragged_ == window) dragged_ = XCB_NONE;
    if (active_ == window) {
      SetActive(XCB_NONE);
      // The window mapped last that is still there has the keyboard.
      for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        if (clients_.contains(*it) && clients_[*it].mapped) {
          Activate(*it);
          break;
        }
      }
    }
  }

  // A window gone before it was taken in: nothing waits for its program.
  void Forget(xcb_window_t window) {
    const bool inTurn = !late_.empty() && late_.front() == window;
    std::erase(late_, window);
    std::erase_if(pings_, [window](const auto& ping) { return ping.second.window == window; });
    if (inTurn) TakeInLate();
  }

  void Configure(const xcb_configure_request_event_t& asked) {
    if (!late_.empty() && late_.front() == asked.window) TakeInLate();
    if (!clients_.contains(asked.window)) {
      // Not managed yet: as it asks.
      std::vector<uint32_t> values;
      const uint16_t fields[] = {XCB_CONFIG_WINDOW_X, XCB_CONFIG_WINDOW_Y,
                                 XCB_CONFIG_WINDOW_WIDTH, XCB_CONFIG_WINDOW_HEIGHT,
                                 XCB_CONFIG_WINDOW_BORDER_WIDTH};
      const int32_t given[] = {asked.x, asked.y, asked.width, asked.height, asked.border_width};
      uint16_t mask = 0;
      for (int i = 0; i < 5; ++i) {
        if (asked.value_mask & fields[i]) {
          mask |= fields[i];
          values.push_back(uint32_t(given[i]));
        }
      }
      xcb_configure_window(c_, asked.window, mask, values.data());
      return;
    }
    Client& client = clients_[asked.window];
    const std::vector<uint32_t> hints = Cardinals(asked.window, "WM_NORMAL_HINTS");
    constexpr uint32_t kGravity = 1 << 9, kStatic = 10;
    const bool framePlaced = hints.empty() || !(hints[0] & kGravity) || hints.size() < 18 ||
                             hints[17] != kStatic;
    const Extents& e = client.extents;
    if (asked.value_mask & XCB_CONFIG_WINDOW_X) client.x = asked.x + (framePlaced ? int(e.left) : 0);
    if (asked.value_mask & XCB_CONFIG_WINDOW_Y) client.y = asked.y + (framePlaced ? int(e.top) : 0);
    if (asked.value_mask & XCB_CONFIG_WINDOW_WIDTH) client.width = asked.width;
    if (asked.value_mask & XCB_CONFIG_WINDOW_HEIGHT) client.height = asked.height;
    Place(asked.window);
  }

  void MoveTo(xcb_window_t window, int x, int y) {
    clients_[window].x = x;
    clients_[window].y = y;
    Place(window, !movesSilently_);
  }

  // The frame round the window where the window stands, and the window told.
  void Place(xcb_window_t window, bool tell = true) {
    const Client& client = clients_[window];
    const Extents& e = client.extents;
    const uint32_t frame[] = {uint32_t(client.x - int(e.left)), uint32_t(client.y - int(e.top)),
                              uint32_t(client.width) + e.left + e.right,
                              uint32_t(client.height) + e.top + e.bottom};
    xcb_configure_window(c_, client.frame,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         frame);
    const uint32_t inner[] = {e.left, e.top, uint32_t(client.width), uint32_t(client.height)};
    xcb_configure_window(c_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         inner);
    if (tell) Tell(window);
  }

  // Where the window stands, as window managers tell a window they moved.
  void Tell(xcb_window_t window) {
    const Client& client = clients_[window];
    xcb_configure_notify_event_t told = {};
    told.response_type = XCB_CONFIGURE_NOTIFY;
    told.event = window;
    told.window = window;
    told.x = int16_t(client.x);
    told.y = int16_t(client.y);
    told.width = uint16_t(client.width);
    told.height = uint16_t(client.height);
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&told));
  }

  void Activate(xcb_window_t window) {
    if (neverActivate_ || !clients_.contains(window) || !clients_[window].mapped) return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, clients_[window].frame, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    SetActive(window);
  }

  void SetActive(xcb_window_t window) {
    active_ = window;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_ACTIVE_WINDOW"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
  }

  void Announce(xcb_window_t window, const Extents& e) {
    const uint32_t extents[] = {e.left, e.right, e.top, e.bottom};
    SetCardinals(window, "_NET_FRAME_EXTENTS", extents, 4);
  }

  void Message(const xcb_client_message_event_t& m) {
    const xcb_atom_t type = m.type;
    if (type == Atom("_NET_REQUEST_FRAME_EXTENTS")) {
      if (noFrameRequest_ || frameAfterMap_) return;
      Announce(m.window, frameTwice_ ? kNoFrame : FrameFor(m.window));
    } else if (type == Atom("_NET_ACTIVE_WINDOW")) {
      Activate(m.window);
    } else if (type == Atom("_NET_MOVERESIZE_WINDOW") && clients_.contains(m.window)) {
      const Extents& e = clients_[m.window].extents;
      MoveTo(m.window, int(m.data.data32[1]) + int(e.left), int(m.data.data32[2]) + int(e.top));
    } else if (type == Atom("WM_PROTOCOLS") && m.data.data32[0] == Atom("_NET_WM_PING")) {
      const auto waiting = pings_.find(m.data.data32[1]);
      if (waiting == pings_.end()) return;
      const Later next = waiting->second.then;
      pings_.erase(waiting);
      next();
    } else if (type == Atom("_TESQA_WM_REFRAME") && clients_.contains(m.window)) {
      // A frame of another height, as a desktop's theme changing gives.
      clients_[m.window].extents.top = m.data.data32[0];
      Place(m.window);
      Announce(m.window, clients_[m.window].extents);
    } else if (type == Atom("_TESQA_WM_SYNC")) {
      syncs_.push_back({m.data.data32[0], m.data.data32[1]});
    }
  }

  // Runs `then` once the window's program has answered `pings` pings, one after
  // the other.
  void AfterPings(xcb_window_t window, int pings, Later then) {
    if (pings == 0) {
      then();
      return;
    }
    const uint32_t token = ++lastPing_;
    pings_[token] = {window, [this, window, pings, then] { AfterPings(window, pings - 1, then); }};
    xcb_client_message_event_t ping = {};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = window;
    ping.type = Atom("WM_PROTOCOLS");
    ping.data.data32[0] = Atom("_NET_WM_PING");
    ping.data.data32[1] = token;
    ping.data.data32[2] = window;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
  }

  // A sync is answered once nothing waits for a program; one that names a window
  // waits for two pings of its own first.
  void AnswerSyncs() {
    while (!syncs_.empty() && pings_.empty()) {
      const auto [number, window] = syncs_.front();
      syncs_.pop_front();
      if (window != XCB_NONE && window != root_) {
        // Its pings go out now; the answer comes when they are back.
        AfterPings(window, 2, [this, number] {
          const uint32_t n = number;
          SetCardinals(root_, "_TESQA_WM_SYNCED", &n, 1);
        });
        return;
      }
      SetCardinals(root_, "_TESQA_WM_SYNCED", &number, 1);
    }
  }

  void UpdateClientList() {
    std::vector<xcb_window_t> list;
    for (const auto& [window, client] : clients_) {
      if (client.mapped) list.push_back(window);
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, uint32_t(list.size()), list.data());
  }

  const Extents& FrameFor(xcb_window_t window) {
    const std::vector<uint32_t> type = Cardinals(window, "_NET_WM_WINDOW_TYPE");
    const bool dialog = !Cardinals(window, "WM_TRANSIENT_FOR").empty() ||
                        (!type.empty() && type[0] == Atom("_NET_WM_WINDOW_TYPE_DIALOG"));
    return dialog ? kDialogFrame : kWindowFrame;
  }

  xcb_window_t ClientOfFrame(xcb_window_t frame) {
    for (const auto& [window, client] : clients_) {
      if (client.frame == frame) return window;
    }
    return XCB_NONE;
  }

  xcb_atom_t Atom(const char* name) {
    if (const auto known = atoms_.find(name); known != atoms_.end()) return known->second;
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    atoms_[name] = atom;
    return atom;
  }

  void SetCardinals(xcb_window_t window, const char* name, const uint32_t* values, uint32_t n) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, Atom(name), XCB_ATOM_CARDINAL, 32, n,
                        values);
  }

  std::vector<uint32_t> Cardinals(xcb_window_t window, const char* name) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
      const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  int screenWidth_ = 0, screenHeight_ = 0;
  int panel_ = 0;
  bool mapLate_ = false, frameAfterMap_ = false, frameTwice_ = false, noFrameRequest_ = false,
       moveAfterMap_ = false, neverActivate_ = false, movesSilently_ = false;
  std::deque<xcb_window_t> late_;  // windows waiting to be taken in, the first in turn
  uint32_t lateRound_ = 0;         // the pings of the window in turn that count
  std::map<xcb_window_t, Client> clients_;
  std::vector<xcb_window_t> order_;
  xcb_window_t active_ = XCB_NONE;
  xcb_window_t dragged_ = XCB_NONE;
  int dragX_ = 0, dragY_ = 0;
  uint32_t lastPing_ = 0;
  struct Waiting {
    xcb_window_t window;
    Later then;
  };
  std::map<uint32_t, Waiting> pings_;
  std::deque<std::pair<uint32_t, xcb_window_t>> syncs_;
  std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace

int main(int argc, char** argv) {
  WindowManager manager(std::vector<std::string>(argv + 1, argv + argc));
  if (!manager.Start()) return 1;
  manager.Run();
  return 0;
}
