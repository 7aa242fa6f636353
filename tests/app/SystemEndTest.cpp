// The program ended by the system (a shutdown or logout sends SIGTERM, a closed
// terminal SIGHUP, Ctrl+C SIGINT) ends as File > Quit ends it: the real program,
// started as users start it in a home of its own, is sent the signal while the
// user works in it, keys and clicks reaching it through the X server; what it
// saved is read back with the program's own reader.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/Module1.h"
#include "support/GuiTestSupport.h"

namespace tesqa::testing {
namespace {

// A program that has not shown its window, or not ended, by then never will: a
// limit for a program that hangs, not a verdict on its speed.
constexpr int kStartMs = 300000;
constexpr int kEndMs = 60000;

// The X server the program runs on, as the test reads and drives it.
class XDisplay {
 public:
  XDisplay() : c_(xcb_connect(nullptr, nullptr)) {
    if (!xcb_connection_has_error(c_))
      root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~XDisplay() { xcb_disconnect(c_); }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Connected() const { return root_ != 0; }

  // A top-level window of the program, shown on the screen: the main window by
  // its title, a box or dialog by the window it belongs to, a menu (a popup no
  // window manager frames) by its type.
  enum class Kind { Main, Box, Menu };
  std::optional<xcb_window_t> Shown(pid_t pid, Kind kind) {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (!tree) return std::nullopt;
    const std::vector<xcb_window_t> tops(
        xcb_query_tree_children(tree),
        xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    free(tree);
    for (const xcb_window_t window : tops) {
      const std::vector<uint32_t> owner = Property(window, "_NET_WM_PID");
      if (owner.empty() || pid_t(owner[0]) != pid) continue;
      auto* attributes =
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
      const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      const bool popup = attributes && attributes->override_redirect;
      free(attributes);
      if (!viewable || popup != (kind == Kind::Menu)) continue;
      const bool is = kind == Kind::Main  ? Title(window) == "Tessaline QA"
                      : kind == Kind::Box ? !Property(window, "WM_TRANSIENT_FOR").empty()
                                          : IsMenu(window);
      if (is) return window;
    }
    return std::nullopt;
  }

  // Where `window` shows its content, in the screen's coordinates.
  struct Area {
    int x, y, width, height;
  };
  Area AreaOf(xcb_window_t window) {
    auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
    Area area{};
    if (geometry && at) area = {at->dst_x, at->dst_y, geometry->width, geometry->height};
    free(geometry);
    free(at);
    return area;
  }

  // Gives `window` the keyboard, as a window manager does to the window clicked.
  void Focus(xcb_window_t window) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    Sync();
  }

  void Click(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x), int16_t(y),
                        XCB_NONE);
    for (const uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
      xcb_test_fake_input(c_, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
    }
    Sync();
  }

  // Each key pressed and released, those in `held` kept down around them.
  void Keys(std::initializer_list<uint32_t> keysyms, std::initializer_list<uint32_t> held = {}) {
    for (const uint32_t keysym : held) Key(keysym, XCB_KEY_PRESS);
    for (const uint32_t keysym : keysyms) {
      Key(keysym, XCB_KEY_PRESS);
      Key(keysym, XCB_KEY_RELEASE);
    }
    for (const uint32_t keysym : held) Key(keysym, XCB_KEY_RELEASE);
    Sync();
  }

 private:
  xcb_atom_t Atom(const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
  }

  // A window's property as stored, if its items are of `format` bits.
  std::string Bytes(xcb_window_t window, const char* name, uint8_t format) {
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::string bytes;
    if (reply && reply->format == format) {
      bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   size_t(xcb_get_property_value_length(reply)));
    }
    free(reply);
    return bytes;
  }

  std::vector<uint32_t> Property(xcb_window_t window, const char* name) {
    const std::string bytes = Bytes(window, name, 32);
    std::vector<uint32_t> items(bytes.size() / 4);
    std::memcpy(items.data(), bytes.data(), items.size() * 4);
    return items;
  }

  std::string Title(xcb_window_t window) { return Bytes(window, "_NET_WM_NAME", 8); }

  bool IsMenu(xcb_window_t window) {
    const std::vector<uint32_t> types = Property(window, "_NET_WM_WINDOW_TYPE");
    return !types.empty() && (types[0] == Atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU") ||
                              types[0] == Atom("_NET_WM_WINDOW_TYPE_POPUP_MENU"));
  }

  void Key(uint32_t keysym, uint8_t type) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    xcb_keycode_t code = 0;
    for (int i = 0; map && i < count && !code; ++i) {
      if (xcb_get_keyboard_mapping_keysyms(map)[i * map->keysyms_per_keycode] == keysym) {
        code = setup->min_keycode + i;
      }
    }
    free(map);
    xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, XCB_NONE);
  }

  // Waits until the server has dealt with what was sent before.
  void Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

// A home of the program's own, on the tests' display: its preferences, its place
// for the hand-over and its temporary files, never the user's.
class SystemEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Connected()) << "no X server: run under xvfb-run";
    for (const fs::path& folder : {Config(), Runtime()}) fs::create_directories(folder);
    ::chmod(Runtime().c_str(), 0700);
  }

  fs::path Config() const { return home_ / "config"; }
  fs::path Runtime() const { return home_ / "run"; }
  fs::path Preferences() const { return Config() / tesqa::kPreferencesFileName; }
  fs::path PrinterSettings() const { return Config() / tesqa::kPrinterSettingsFileName; }

  // Preferences as an earlier run left them, so that no first start's box comes.
  void StorePreferences() {
    Module1::InitGlobals();
    ASSERT_TRUE(tesqa::WritePreferences(Config()));
  }

  void Start(QProcess& program, const std::vector<fs::path>& documents) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home_.path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(Config().string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime().string()));
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    QStringList arguments;
    for (const fs::path& item : documents) arguments << QString::fromStdString(item.string());
    program.start(TESQA_PROGRAM, arguments);
    ASSERT_TRUE(program.waitForStarted(kStartMs));
  }

  std::optional<xcb_window_t> WaitForShown(QProcess& program, XDisplay::Kind kind) {
    std::optional<xcb_window_t> shown;
    WaitUntil(
        [&] {
          shown = x_.Shown(pid_t(program.processId()), kind);
          return shown || program.state() == QProcess::NotRunning;
        },
        kStartMs);
    return shown;
  }

  // Sends `signal` to the program, and `then` (if any) once its main window has
  // gone, while it ends; true when it ended by `signal`, as a program that has
  // done its work passes the signal on.
  bool EndBy(QProcess& program, int signal, int then = 0) {
    const auto pid = pid_t(program.processId());
    ::kill(pid, signal);
    if (then != 0) {
      WaitUntil([&] {
        return program.state() == QProcess::NotRunning || !x_.Shown(pid, XDisplay::Kind::Main);
      });
      if (program.state() != QProcess::NotRunning) ::kill(pid, then);
    }
    if (!program.waitForFinished(kEndMs)) {
      program.kill();
      program.waitForFinished();
      ADD_FAILURE() << "the program did not end";
      return false;
    }
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended with " << program.exitCode();
    EXPECT_EQ(program.exitCode(), signal);
    return program.exitStatus() == QProcess::CrashExit && program.exitCode() == signal;
  }

  TempFolder home_;
  XDisplay x_;
};

// The physics loaded from a bundle and a value typed into the Physics tab are
// what the next start reads, whichever signal ends the program, whether another
// follows while it ends, and whether the value is still being edited with the
// File menu open or File > Open's dialog is open.
TEST_F(SystemEnd, TheProgramSavesThePhysicsAsItStandsWhenASignalEndsIt) {
  constexpr uint32_t kAlt = 0xffe9, kEnd = 0xff57, kBackSpace = 0xff08, kF = 0x66, kPeriod = 0x2e,
                     kDown = 0xff54, kReturn = 0xff0d;
  const auto digit = [](int d) { return uint32_t(0x30 + d); };
  const struct {
    const char* what;
    int signal;
    int then = 0;
    bool dialog = false;
  } cases[] = {
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
      {"SIGINT", SIGINT},
      {"SIGTERM, then SIGINT while it ends", SIGTERM, SIGINT},
      {"SIGTERM with the Open dialog open", SIGTERM, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StorePreferences());
    // A document it refuses after the bundle: its box says the bundle is open.
    const fs::path notes = home_ / "notes.txt";
    WriteBytes(notes, "notes\n");
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(Start(program, {SampleFile("I125-6711.vphys6"), notes}));
    const auto box = WaitForShown(program, XDisplay::Kind::Box);
    ASSERT_TRUE(box) << "no box for the refused document";
    x_.Focus(*box);
    x_.Keys({kReturn});
    ASSERT_TRUE(WaitUntil([&] {
      return !x_.Shown(pid_t(program.processId()), XDisplay::Kind::Box);
    })) << "the box stayed";
    const auto main = WaitForShown(program, XDisplay::Kind::Main);
    ASSERT_TRUE(main) << "no main window";

    // The half-life field of the Physics tab, on a screen with room for the
    // window's design (750 high below its menu bar): clicked, cleared, typed into.
    const XDisplay::Area area = x_.AreaOf(*main);
    const int menuBar = area.height - 750;
    ASSERT_GT(menuBar, 0) << "the window is not at its design size";
    x_.Focus(*main);
    x_.Click(area.x + 155 + 30, area.y + menuBar + 383 + 10);
    x_.Keys({kEnd, kBackSpace, kBackSpace, kBackSpace, kBackSpace, kBackSpace, kBackSpace});
    x_.Keys({digit(6), digit(1), kPeriod, digit(2), digit(5)});
    // The menu opened by the keys after them, or the dialog chosen in it, shows
    // that the program has had them.
    x_.Keys({kF}, {kAlt});
    ASSERT_TRUE(WaitForShown(program, XDisplay::Kind::Menu)) << "the File menu did not open";
    if (c.dialog) {
      x_.Keys({kDown, kReturn});
      ASSERT_TRUE(WaitForShown(program, XDisplay::Kind::Box)) << "File > Open showed no dialog";
    }

    ASSERT_TRUE(EndBy(program, c.signal, c.then));
    Module1::InitGlobals();
    ASSERT_EQ(tesqa::ReadPreferences(Config()), tesqa::PreferencesRead::Loaded);
    EXPECT_EQ(Module1::gPhysics.uniqueID, "6711") << "the physics loaded is lost";
    EXPECT_EQ(Module1::gPhysics.halfLife, 61.25) << "the value typed is lost";
    EXPECT_EQ(Module1::gCalcMode, 1);
  }
}

// At the first start, with its box open and documents waiting behind it (given
// on the command line and handed over by a later launch), a signal closes the
// box, saves the preferences and printer settings, and names the documents not
// opened on standard error; nothing waits for the user.
TEST_F(SystemEnd, ASignalWhileTheFirstStartsBoxIsOpenSavesAndNamesTheWaitingDocuments) {
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(Start(program, {SampleFile("I125-6711.vphys6")}));
  ASSERT_TRUE(WaitForShown(program, XDisplay::Kind::Box)) << "no first start's box";
  QProcess later;
  ASSERT_NO_FATAL_FAILURE(Start(later, {SampleFile("Demo-COMS16.vqa6")}));
  ASSERT_TRUE(later.waitForFinished(kStartMs));
  ASSERT_EQ(later.exitCode(), 0) << "not handed over: " << later.readAllStandardError().data();
  // What the start wrote goes: what is there afterwards, the end wrote.
  ASSERT_TRUE(fs::remove(Preferences()));
  ASSERT_TRUE(fs::remove(PrinterSettings()));

  ASSERT_TRUE(EndBy(program, SIGTERM));
  const std::string said = program.readAllStandardError().toStdString();
  const std::string named =
      "TesQACheck ended before it opened \"I125-6711.vphys6\", \"Demo-COMS16.vqa6\".";
  const size_t at = said.find(named);
  EXPECT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find(named, at + 1), std::string::npos) << "named twice: " << said;
  Module1::InitGlobals();
  EXPECT_EQ(tesqa::ReadPreferences(Config()), tesqa::PreferencesRead::Loaded);
  EXPECT_TRUE(fs::exists(PrinterSettings()));
}

}  // namespace
}  // namespace tesqa::testing
