/*
 * Checks DateTime's conversions between local fields, UTC fields and seconds since 1970, its text
 * parser and its replaceable clock. Tests that depend on the time zone run under ZoneTest, which
 * pins TZ for each test and puts the earlier value back afterwards. The clock tests restore the
 * system clock by passing an empty function to SetClock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "model/DateTime.h"

using tesqa::DateTime;

namespace {

// Pins the zone for the test's lifetime (tests run with TZ set, but say it here).
class ZoneTest : public ::testing::Test {
 protected:
  // tzset must follow each setenv so that the C library's local-time conversions pick up the new
  // TZ. Whether TZ existed is kept apart from its text so that TearDown can tell an empty TZ from
  // an unset one.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

}  // namespace

TEST_F(ZoneTest, LocalFieldsRoundTrip) {
  const DateTime d = DateTime::FromLocal(2026, 7, 15, 13, 45, 30);
  // In July that zone is two hours ahead of UTC, so 13:45:30 local is 11:45:30 UTC.
  EXPECT_EQ(d.Seconds(), DateTime::FromUtc(2026, 7, 15, 11, 45, 30).Seconds());  // CEST
  const auto f = d.Local();
  EXPECT_EQ(f.year, 2026);
  EXPECT_EQ(f.hour, 13);
  EXPECT_EQ(d.ToText(), "2026-07-15 13:45:30");
}

TEST_F(ZoneTest, YearOneIsRepresentable) {
  const DateTime d = DateTime::FromLocal(1, 1, 1);
  const auto f = d.Local();
  EXPECT_EQ(f.year, 1);
  EXPECT_EQ(f.month, 1);
  EXPECT_EQ(f.day, 1);
  EXPECT_EQ(f.hour, 0);
  EXPECT_LT(d, DateTime::FromUtc(1970, 1, 1));
  // Instants before 1970 are negative, and this one does not fit in 32 bits, so the seconds count
  // must be wider.
  EXPECT_EQ(DateTime::FromUtc(1, 1, 1).Seconds(), -62135596800);
}

TEST_F(ZoneTest, Parse) {
  struct Case {
    const char* text;
    DateTime expected;
  };
  // An offset is subtracted to reach UTC: 08:30:15+02:00 is 06:30:15Z, and 08:30-05:30 is 14:00Z.
  // A fraction does not change Seconds, so 08:30:15.5-01 compares equal to 09:30:15Z.
  const Case good[] = {
      {"2026-01-10", DateTime::FromLocal(2026, 1, 10)},
      {"2026-01-10 08:30", DateTime::FromLocal(2026, 1, 10, 8, 30)},
      {"2026-01-10T08:30:15", DateTime::FromLocal(2026, 1, 10, 8, 30, 15)},
      {"2026-01-10 08:30:15Z", DateTime::FromUtc(2026, 1, 10, 8, 30, 15)},
      {"2026-01-10T08:30:15+02:00", DateTime::FromUtc(2026, 1, 10, 6, 30, 15)},
      {"2026-01-10T08:30-05:30", DateTime::FromUtc(2026, 1, 10, 14, 0)},
      {"2024-02-29", DateTime::FromLocal(2024, 2, 29)},
      // Other writers' forms: surrounding whitespace, compact and hour-only offsets.
      {"  2026-01-10 08:30\n", DateTime::FromLocal(2026, 1, 10, 8, 30)},
      {"\n\t2026-01-10T08:30:15Z  ", DateTime::FromUtc(2026, 1, 10, 8, 30, 15)},
      {"\xC2\xA0"
       "2026-01-10 08:30\xE3\x80\x80",
       DateTime::FromLocal(2026, 1, 10, 8, 30)},
      {"2026-01-10T08:30:15+0100", DateTime::FromUtc(2026, 1, 10, 7, 30, 15)},
      {"2026-01-10T08:30:15+01", DateTime::FromUtc(2026, 1, 10, 7, 30, 15)},
      {"2026-01-10 08:30-0330", DateTime::FromUtc(2026, 1, 10, 12, 0)},
      {"2026-01-10T08:30:15.5-01", DateTime::FromUtc(2026, 1, 10, 9, 30, 15)},
  };
  for (const Case& k : good) {
    const auto parsed = DateTime::Parse(k.text);
    ASSERT_TRUE(parsed) << k.text;
    EXPECT_EQ(parsed->Seconds(), k.expected.Seconds()) << k.text;
  }
  // Fraction digits are scaled to nanoseconds: ".5" gives 500000000, and ".000001" gives 1000.
  // Nine digits are the most accepted.
  const std::pair<const char*, int32_t> fractions[] = {
      {"2026-01-10 08:30:15.250", 250000000},
      {"2026-01-10 08:30:15.5", 500000000},
      {"2026-01-10 08:30:15.123456789", 123456789},
      {"2026-01-10T08:30:15.000001Z", 1000},
  };
  for (const auto& [text, nanos] : fractions) {
    const auto parsed = DateTime::Parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->Nanoseconds(), nanos) << text;
  }

  // Refused: fields not zero-padded, a date that does not exist, hour 24, second 61 and year 0000.
  // Also refused: a doubled separator, a trailing dot or comma fraction, ten fraction digits, and
  // offsets with a wrong digit count, a bare colon, out-of-range hours or minutes, or following Z.
  for (const char* bad : {"",
                          "2026-1-10",
                          "2026-01-32",
                          "2023-02-29",
                          "2026-13-01",
                          "2026-01-10 24:00",
                          "2026-01-10 08:30:61",
                          "2026/01/10",
                          "10.01.2026",
                          "2026-01-10  08:30",
                          "2026-01-10x",
                          "yesterday",
                          "2026-01-10T08:30+2",
                          "0000-01-01",
                          "  ",
                          "2026-01-10 08:30:15.",
                          "2026-01-10 08:30:15.1234567890",
                          "2026-01-10 08:30+012",
                          "2026-01-10 08:30+01:",
                          "2026-01-10 08:30+2400",
                          "2026-01-10 08:30+0160",
                          "2026-01-10 08:30Z+01",
                          "2026-01-10 08:30:15,5"}) {
    EXPECT_FALSE(DateTime::Parse(bad)) << '"' << bad << '"';
  }
}

TEST(DateTimeClock, NowFollowsTheInjectedClock) {
  const DateTime fixed = DateTime::FromUtc(2020, 5, 6);
  tesqa::SetClock([&] { return fixed; });
  EXPECT_EQ(DateTime::Now(), fixed);
  // An empty function puts back the system clock, whose time is later than the fixed 2020 instant.
  tesqa::SetClock({});
  EXPECT_GT(DateTime::Now(), fixed);
}

TEST(DateTimeClock, SecondsFrom1970CountsTheFraction) {
  // The nanoseconds are added as a fraction: 3600 s plus 500000000 ns gives 3600.5.
  EXPECT_EQ(DateTime::FromSeconds(3600, 500000000).SecondsFrom1970(), 3600.5);
  EXPECT_EQ(DateTime::FromUtc(1970, 1, 2).Seconds(), 86400);
}
