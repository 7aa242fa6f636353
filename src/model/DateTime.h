#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tesqa {

// A point in time: whole seconds since 1970-01-01 00:00:00 UTC plus nanoseconds.
// Calendar fields are local time (proleptic Gregorian); year 1 is representable.
class DateTime {
 public:
  struct Fields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
  };

  DateTime() = default;

  static DateTime FromSeconds(int64_t seconds, int32_t nanoseconds = 0);
  // Local calendar time; out-of-range fields normalise as mktime does.
  static DateTime FromLocal(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);
  static DateTime FromUtc(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0);
  // "Now", through the clock in use (see SetClock).
  static DateTime Now();

  // Accepts YYYY-MM-DD, optionally followed by ' ' or 'T' and HH:MM, HH:MM:SS or
  // HH:MM:SS with a fraction of 1 to 9 digits, optionally followed by 'Z' or an
  // offset +HH:MM, +HHMM or +HH (or '-'); blanks (Blanks.h) around the text are ignored.
  // Without a zone the text is local time. Anything else gives nothing.
  static std::optional<DateTime> Parse(std::string_view text);

  int64_t Seconds() const { return seconds_; }
  int32_t Nanoseconds() const { return nanos_; }
  // Seconds since 1970 as a Double, fraction included.
  double SecondsFrom1970() const;

  Fields Local() const;
  // "YYYY-MM-DD HH:MM:SS" in local time.
  std::string ToText() const;

  friend auto operator<=>(const DateTime&, const DateTime&) = default;

 private:
  int64_t seconds_ = 0;
  int32_t nanos_ = 0;
};

using Clock = std::function<DateTime()>;
// Replaces the source of "now" (tests); an empty clock restores the system clock.
void SetClock(Clock clock);

}  // namespace tesqa
