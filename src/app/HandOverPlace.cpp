#include "app/HandOverPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>

#include "app/LocalSocket.h"
#include "app/ProgramLock.h"
#include "model/Feedback.h"

namespace tesqa::gui {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool Digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// This machine's own name, lower-case.
std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return Lower(name);
}

// True when an X display on `host` is a display of this machine.
bool LocalHost(const std::string& host) {
  if (host.empty() || host == "unix" || host == "localhost" || host == "127.0.0.1" ||
      host == "::1") {
    return true;
  }
  const std::string own = HostName();
  return !own.empty() && (host == own || host == own.substr(0, own.find('.')));
}

// True when `path` is a folder of the user's own that no one else may enter.
bool PrivateFolder(const std::string& path, std::string& why) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    why = path + ": " + std::strerror(errno);
  } else if (S_ISLNK(info.st_mode)) {
    why = path + " is a symbolic link";
  } else if (!S_ISDIR(info.st_mode)) {
    why = path + " is no folder";
  } else if (info.st_uid != ::geteuid()) {
    why = path + " belongs to another user";
  } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    why = path + " is open to other users";
  } else {
    return true;
  }
  return false;
}

}  // namespace

std::string SessionDisplay() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && value[0]) return value;
  }
  return {};
}

std::string NormalDisplayName(const std::string& display) {
  // [protocol/][host]:number[.screen]
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return display;
  const std::string numbers = display.substr(colon + 1);
  const size_t dot = numbers.find('.');
  const std::string number = numbers.substr(0, dot);
  if (!Digits(number) || (dot != std::string::npos && !Digits(numbers.substr(dot + 1)))) {
    return display;
  }
  std::string host = Lower(display.substr(0, colon));
  if (const size_t slash = host.find('/'); slash != std::string::npos) host.erase(0, slash + 1);
  // The display's number as the system reads it: ":00" is ":0".
  const std::string plain =
      number.substr(std::min(number.find_first_not_of('0'), number.size() - 1));
  return (LocalHost(host) ? "" : host) + ":" + plain;
}

// --- The place -------------------------------------------------------------------------

namespace {

// True when this user may make files in `folder`, as the lock and the socket need.
bool Writable(const std::string& folder, std::string& why) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  why = folder + ": " + std::strerror(errno);
  return false;
}

const char* KindOf(mode_t type) {
  switch (type) {
    case S_IFSOCK:
      return "a socket";
    case S_IFREG:
      return "a file";
    case S_IFDIR:
      return "a folder";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "a special file";
  }
}

// True when nothing stands at `name`, or something of the kind `type`. The name
// is looked at, never followed: what stands there is the user's and stays as it is.
bool FreeFor(const std::string& name, mode_t type, std::string& why) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) {
    if (errno == ENOENT) return true;
    why = name + ": " + std::strerror(errno);
    return false;
  }
  if ((info.st_mode & S_IFMT) == type) return true;
  why = name + " is " + KindOf(info.st_mode & S_IFMT) + ", not " + KindOf(type);
  return false;
}

// True when `place` in `folder` can hold the lock and the socket: the folder
// takes files of this user's, and what stands at their names (left behind by a
// program that ended) is of their kind.
bool CanHold(const std::string& folder, const HandOverPlace& place, std::string& why) {
  return Writable(folder, why) && FreeFor(place.socket, S_IFSOCK, why) &&
         FreeFor(place.lock, S_IFREG, why);
}

}  // namespace

std::optional<HandOverPlace> FindHandOverPlace(const std::string& display) {
  std::string name = "TesQACheck-";
  for (const char c : NormalDisplayName(display)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    name += plain ? c : '_';
  }
  auto placeIn = [&](const std::string& folder, std::string& why) -> std::optional<HandOverPlace> {
    if (!PrivateFolder(folder, why)) return std::nullopt;
    HandOverPlace place{folder + "/" + name, folder + "/" + name + ".lock"};
    sockaddr_un address;
    if (!SocketAddress(place.socket, address)) {
      why = place.socket + ": " + std::strerror(ENAMETOOLONG);
      return std::nullopt;
    }
    return place;
  };
  std::string whyRuntime = "no runtime folder is set";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::optional<HandOverPlace> inRuntime;
  if (runtime && runtime[0] == '/') inRuntime = placeIn(runtime, whyRuntime);
  // A folder of the user's own in the shared temporary folder: made private, and
  // refused unless it is (someone else may have made it first).
  const std::string own = QFile::encodeName(QDir::tempPath()).toStdString() + "/TesQACheck-" +
                          std::to_string(::geteuid());
  std::string whyOwn;
  std::optional<HandOverPlace> inOwn = placeIn(own, whyOwn);
  // The place of a program that runs is the place, wherever a launch would
  // choose now: the runtime folder may have changed its mode since it started.
  for (const auto* place : {&inRuntime, &inOwn}) {
    if (*place && LockHeld((*place)->lock)) return *place;
  }
  // A runtime folder that cannot hold the lock and the socket is no place for them.
  if (inRuntime && CanHold(runtime, *inRuntime, whyRuntime)) return inRuntime;
  if (!inOwn) {
    if (::mkdir(own.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      whyOwn = own + ": " + std::strerror(errno);
    } else {
      inOwn = placeIn(own, whyOwn);
    }
  }
  if (inOwn && CanHold(own, *inOwn, whyOwn)) return inOwn;
  static bool logged = false;
  if (!logged) {
    logged = true;
    CurrentFeedback().SystemLog(
        "No folder of the user's own for the hand-over of later launches (" + whyRuntime + "; " +
        whyOwn + "): every launch runs as a program of its own");
  }
  return std::nullopt;
}

}  // namespace tesqa::gui
