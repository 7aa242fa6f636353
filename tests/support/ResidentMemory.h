#pragma once

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace tesqa::testing {

// A sanitizer keeps freed memory to itself: resident memory tells nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryKeptByTheSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryKeptByTheSanitizer = true;
#else
inline constexpr bool kMemoryKeptByTheSanitizer = false;
#endif
#else
inline constexpr bool kMemoryKeptByTheSanitizer = false;
#endif

// The resident memory of this process in MB.
inline double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

}  // namespace tesqa::testing
