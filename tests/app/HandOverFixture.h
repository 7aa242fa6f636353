#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "app/HandOverClient.h"

// Test failures name a launch's outcome.
namespace tesqa::gui {
inline void PrintTo(Delivery::Outcome outcome, std::ostream* os) {
  constexpr const char* kNames[] = {"NoProgram",    "Taken",   "Silent",      "Closed",
                                    "NotListening", "TooBusy", "Unreachable", "Unanswered",
                                    "Stranger",     "NoLock"};  // in their order
  const auto n = size_t(outcome);
  *os << (n < std::size(kNames) ? kNames[n] : "an outcome of no name");
}
}  // namespace tesqa::gui

namespace tesqa::testing {

// A display that nothing serves on this machine.
inline std::string AbsentDisplay() {
  std::ifstream sockets("/proc/net/unix");
  const std::string served((std::istreambuf_iterator<char>(sockets)), {});
  for (int n = 400;; ++n) {
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    if (!std::filesystem::exists(name) && served.find(name) == std::string::npos) {
      return ":" + std::to_string(n);
    }
  }
}

// The number that heads the running program's note of what it did not open; 0
// for any other text.
inline size_t Unopened(const std::string& message) {
  const std::string note = " handed over by a later launch could not be opened: ";
  if (message.find(note) == std::string::npos) return 0;
  return std::stoul(message);
}

}  // namespace tesqa::testing
