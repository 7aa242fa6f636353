#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/NumberText.h"

using tesqa::FormatPattern;
using tesqa::ToInteger;

// A number in a file is one number, with blanks around it and at most a word of
// its element's unit after it; read by its leading part, or with another unit
// thrown away, a typo would silently be another number.
TEST(NumberText, ReadFileNumber) {
  using tesqa::Unit;
  const std::string nbsp = "\xC2\xA0";
  const std::string ideographic = "\xE3\x80\x80";
  const std::string zeroWidth = "\xE2\x80\x8B";
  struct Case {
    std::string text;
    std::optional<double> value;
    Unit unit = Unit::None;
  };
  const Case cases[] = {
      {"12.5", 12.5},
      {"  7", 7.0},
      {"-3", -3.0},
      {"+4.25", 4.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"-0", -0.0},
      {"59.4", 59.4},
      {"0.965", 0.965},
      {"1e999", INFINITY},
      {"1e-999", 0.0},
      // Values of a pretty-printed file stand on lines of their own.
      {"\n    59.4\n  ", 59.4},
      {"\r\n\t-0.5", -0.5},
      {"\v\f3\r", 3.0},
      // Every blank is one: a no-break space around a number or before its unit.
      {nbsp + "3.10" + nbsp, 3.10},
      {ideographic + "7\xE2\x80\xA8", 7.0},
      {"12.5" + nbsp + "mm", 12.5, Unit::Millimetres},
      // The unit of the element, its symbol or its word, case as written.
      {"12.5 mm", 12.5, Unit::Millimetres},
      {"12.5mm", 12.5, Unit::Millimetres},
      {"59.4 d", 59.4, Unit::Days},
      {"59.4 day", 59.4, Unit::Days},
      {"59.4days", 59.4, Unit::Days},
      {"100 h", 100.0, Unit::Hours},
      {"1 hour", 1.0, Unit::Hours},
      {"100 hours ", 100.0, Unit::Hours},
      {"100 hrs", 100.0, Unit::Hours},
      {"100hr", 100.0, Unit::Hours},
      {"86.028 Gy ", 86.028, Unit::Gray},
      {"3.10U", 3.10, Unit::Strength},
      {"3.10 U", 3.10, Unit::Strength},
      // Any other word is another unit, or no unit at all.
      {"12.5 mm", std::nullopt},
      {"1E-2 x", std::nullopt},
      {"3.10U", std::nullopt},
      {"0.3 cm", std::nullopt, Unit::Millimetres},
      {"12.5 MM", std::nullopt, Unit::Millimetres},
      {"12.5 millimetres", std::nullopt, Unit::Millimetres},
      {"1425.6 h", std::nullopt, Unit::Days},
      {"59.4 D", std::nullopt, Unit::Days},
      {"59.4 d.", std::nullopt, Unit::Days},
      {"59.4 days", std::nullopt, Unit::Hours},
      {"100 HRS", std::nullopt, Unit::Hours},
      {"100 hrs.", std::nullopt, Unit::Hours},
      {"59.4 hrs", std::nullopt, Unit::Days},
      {"86.028 gy", std::nullopt, Unit::Gray},
      {"86.028 cGy", std::nullopt, Unit::Gray},
      {"3.10 mCi", std::nullopt, Unit::Strength},
      {"3.10 u", std::nullopt, Unit::Strength},
      {"3.10 Gy", std::nullopt, Unit::Strength},
      // A decimal comma, a second point, a second number, another notation.
      {"3,10", std::nullopt},
      {"86,028", std::nullopt},
      {"7.0.0", std::nullopt},
      {"100-2", std::nullopt},
      {"0x10", std::nullopt},
      {"0xA", std::nullopt, Unit::Millimetres},
      {"0x", std::nullopt, Unit::Strength},
      {"0xD", std::nullopt, Unit::Days},
      {"1.#INF", std::nullopt},
      {"1 2", std::nullopt},
      {"1 e5", std::nullopt},
      // An exponent begun is no unit.
      {"2e", std::nullopt},
      {"2e+", std::nullopt},
      {"1.5e-", std::nullopt, Unit::Millimetres},
      // A unit is one word, the last thing in the text.
      {"12.5 mm 3", std::nullopt, Unit::Millimetres},
      {"12.5 m m", std::nullopt, Unit::Millimetres},
      {"12.5 mm mm", std::nullopt, Unit::Millimetres},
      {"3.10 U-125", std::nullopt, Unit::Strength},
      {"3.10 %", std::nullopt},
      // No number at all.
      {"abc", std::nullopt},
      {"mm", std::nullopt, Unit::Millimetres},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"", std::nullopt},
      {"\n\n", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      // A zero-width space is no blank.
      {zeroWidth + "3.10", std::nullopt},
      {"3.10" + zeroWidth, std::nullopt},
      {"3.10" + zeroWidth + "U", std::nullopt, Unit::Strength},
  };
  for (const Case& k : cases) {
    const std::optional<double> read = tesqa::ReadFileNumber(k.text, k.unit);
    EXPECT_EQ(read, k.value) << '"' << k.text << "\" in " << tesqa::WordsOf(k.unit).name;
    if (read && k.value) {
      EXPECT_EQ(std::signbit(*read), std::signbit(*k.value)) << k.text;
    }
  }
  // Beyond the Doubles by its digits alone: the size of the number decides.
  const std::string zeros(100000, '0');
  EXPECT_EQ(tesqa::ReadFileNumber("0." + zeros + "1"), 0.0);
  EXPECT_EQ(tesqa::ReadFileNumber("-0." + zeros + "7e5"), -0.0);
  EXPECT_EQ(tesqa::ReadFileNumber("1" + zeros), INFINITY);
  EXPECT_EQ(tesqa::ReadFileNumber("0.0" + zeros + "1e100500"), INFINITY);
  EXPECT_EQ(tesqa::ReadFileNumber("1" + zeros + "e-100400"), 0.0);
  EXPECT_EQ(tesqa::ReadFileNumber("1e99999999999999999999999"), INFINITY);
}

// What a file may hold: a number that no Double holds is refused as the words for
// one are.
TEST(NumberText, ReadFiniteNumber) {
  const std::string digits(100000, '9');
  struct Case {
    std::string text;
    std::optional<double> value;
    bool namesNonFinite;
  };
  const Case cases[] = {
      {"1e999", std::nullopt, false},
      {"-1e999", std::nullopt, false},
      {digits, std::nullopt, false},
      {"-" + digits, std::nullopt, false},
      {"inf", std::nullopt, true},
      {" -Infinity", std::nullopt, true},
      {"+INF5", std::nullopt, true},
      {"nan", std::nullopt, true},
      {"\n  NaN(0x1)", std::nullopt, true},
      {"\xC2\xA0nan", std::nullopt, true},
      {"1e-320", 1e-320, false},
      {"1e-999", 0.0, false},
      {"2.5x", std::nullopt, false},
      {"-0.5", -0.5, false},
      {"abc", std::nullopt, false},
      {"in", std::nullopt, false},
      {"i nf", std::nullopt, false},
      {"1.#INF", std::nullopt, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(tesqa::ReadFiniteNumber(k.text), k.value) << '"' << k.text.substr(0, 20) << '"';
    EXPECT_EQ(tesqa::NamesNonFinite(k.text), k.namesNonFinite) << '"' << k.text.substr(0, 20);
  }
}

// An Integer or a Boolean in a file is one whole number, exactly as written and
// within what an Int64 holds: truncated, a fraction would silently be another
// count, slot or flag, and clamped, a number beyond would be another number.
TEST(NumberText, ReadWholeNumber) {
  struct Case {
    std::string text;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"13", 13},
      {"13.0", 13},
      {" -1 ", -1},
      {"+0", 0},
      {"-0.0", 0},
      {"1e3", 1000},
      {"\n  2\n", 2},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"+9223372036854775807.000", std::numeric_limits<int64_t>::max()},
      {"9007199254740993", 9007199254740993},  // 2^53 + 1, which no Double holds
      {"-.0", 0},
      {"9.2e18", 9'200'000'000'000'000'000},
      {"-9.223372036854775808e18", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"9223372036854775807.5", std::nullopt},
      {"9.223372036854775808e18", std::nullopt},
      {"1e19", std::nullopt},
      {"1e300", std::nullopt},
      {"-1e300", std::nullopt},
      {"13 h", std::nullopt},
      {"13 hrs", std::nullopt},
      {"12.5", std::nullopt},
      {"2.9", std::nullopt},
      {"-1.5", std::nullopt},
      {"0.5", std::nullopt},
      {"1e-3", std::nullopt},
      {"13 slots", std::nullopt},
      {"1 U", std::nullopt},
      {"0xD", std::nullopt},
      {"true", std::nullopt},
      {"1e999", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(tesqa::ReadWholeNumber(k.text), k.value) << k.text;
}

TEST(NumberText, ShortestFormReadsBackExactly) {
  for (double v : {59.4, 0.965, 1.0 / 3.0, -2.5e-17, 1e300, 0.0, 12345678.9, 5e-324}) {
    EXPECT_EQ(tesqa::ReadFileNumber(tesqa::FormatShortest(v)), v) << v;
  }
  EXPECT_EQ(tesqa::FormatShortest(59.4), "59.4");
  EXPECT_EQ(tesqa::FormatInteger(-42), "-42");
}

TEST(NumberText, ToIntegerTruncatesAndSaturates) {
  EXPECT_EQ(ToInteger(2.9), 2);
  EXPECT_EQ(ToInteger(-1.5), -1);
  EXPECT_EQ(ToInteger(NAN), 0);
  EXPECT_EQ(ToInteger(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ToInteger(-INFINITY), std::numeric_limits<int64_t>::min());
}

TEST(NumberText, FormatPattern) {
  struct Case {
    double value;
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {0.948, "###.000", "0.948"},  // leading zero, never ".948"
      {-0.5, "###.000", "-0.500"},  // sign shown even without "-" in the pattern
      {-1.5, "-##.000", "-1.500"},
      {1.5, "-##.000", "1.500"},
      {-0.0001, "-##.000", "0.000"},  // never "-0.000"
      {-0.0, "##.000", "0.000"},
      {12345.678, "##.000", "12345.678"},  // every integer digit
      {0.0005, "#.000", "0.001"},          // just above the tie in binary
      {0.125, "#.00", "0.13"},             // exact tie: away from zero
      {-0.125, "-#.00", "-0.13"},
      {2.5, "#", "3"},
      {0.375, "##.00", "0.38"},
      {1.005, "#.00", "1.00"},  // below the tie in binary
      {9.9996, "####.000", "10.000"},
      {5, "0000.0000", "0005.0000"},
      {3.14159, "000.000", "003.142"},
      {1.25, "#.##", "1.25"},
      {1.2, "#.##", "1.2"},
      {1, "#.##", "1"},
      {7, "##.0", "7.0"},
      {123.4567, "-####.0000", "123.4567"},
      {NAN, "##.000", "nan"},
      {INFINITY, "##.000", "inf"},
      {-INFINITY, "##.000", "-inf"},
      {1e20, "#.00", "100000000000000000000.00"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FormatPattern(k.value, k.pattern), k.text) << k.value << " " << k.pattern;
  }
}

namespace {

// A comma-decimal locale for the process: the system's German one, or else one
// built with localedef (from the "locales" package the set-up installs) into a
// folder of the test's own that LOCPATH points at. Everything is put back after.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    const char* old = std::setlocale(LC_ALL, nullptr);
    saved_ = old ? old : "C";
    if (const char* path = std::getenv("LOCPATH")) savedPath_ = path;
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return;
    folder_ = std::filesystem::temp_directory_path() /
              ("tesqa-locale-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    ::setenv("LOCPATH", folder_.c_str(), 1);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (savedPath_) {
      ::setenv("LOCPATH", savedPath_->c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

 private:
  std::string saved_;
  std::optional<std::string> savedPath_;
  std::filesystem::path folder_;
};

}  // namespace

TEST(NumberText, LocaleIndependent) {
  const CommaDecimalLocale locale;
  ASSERT_STREQ(std::localeconv()->decimal_point, ",")
      << "no comma-decimal locale: install the \"locales\" package (scripts/debian-packages.txt)";
  EXPECT_EQ(FormatPattern(1.5, "#.00"), "1.50");
  EXPECT_EQ(FormatPattern(-1234.5, "#.0"), "-1234.5");
  EXPECT_EQ(tesqa::ReadFileNumber("1.5"), 1.5);
  EXPECT_EQ(tesqa::ReadFileNumber("1,5"), std::nullopt);
  EXPECT_EQ(tesqa::ReadCount("6.0"), 6);
  EXPECT_EQ(tesqa::FormatShortest(0.25), "0.25");
  EXPECT_EQ(tesqa::FormatShortest(1e-7), "1e-07");
}

// What a user commits is one whole number within its bound, or nothing: a text
// that only begins with a number is no number, unlike in a file.
TEST(NumberText, ReadTypedNumber) {
  using tesqa::ReadTypedNumber;
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"10000", 10000.0},
      {" -1e4 ", -10000.0},
      {"\t0.965\n", 0.965},
      {"\xC2\xA0"
       "0.965\xE2\x80\xAF",
       0.965},
      {"1e-300", 1e-300},
      {"-.5", -0.5},
      {"5.", 5.0},
      {"+2", 2.0},
      // The typos that read as another number by their leading part.
      {"0.9.65", std::nullopt},
      {"0..9", std::nullopt},
      {"1..2", std::nullopt},
      {"1-2", std::nullopt},
      {"--1", std::nullopt},
      {"-1 mm", std::nullopt},
      {"1 2", std::nullopt},
      {"1e", std::nullopt},
      {"0.9.", std::nullopt},
      // No number at all.
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"abc", std::nullopt},
      // Beyond the bound or not finite.
      {"10000.001", std::nullopt},
      {"-10001", std::nullopt},
      {"1e308", std::nullopt},
      {"-1.7976931348623157e308", std::nullopt},
      {"1e999", std::nullopt},
      {std::string(100000, '9'), std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ReadTypedNumber(k.text, 1e4), k.value) << '"' << k.text.substr(0, 20) << '"';
  }
}

// What a key may leave in a field: a text that more typing could still make one
// whole number.
TEST(NumberText, CanBeginWholeNumber) {
  struct Case {
    const char* text;
    bool can;
  };
  const Case cases[] = {
      {"", true},      {" ", true},    {"-", true},     {"+", true},     {".", true},
      {"-.", true},    {"12", true},   {"1.", true},    {".5", true},    {"1e", true},
      {"1E-", true},   {"1e+5", true}, {" 2.5 ", true}, {"0.965", true}, {".-12", false},
      {".-", false},   {"1-2", false}, {"12-", false},  {"--1", false},  {"1..2", false},
      {"0.9.", false}, {"1 2", false}, {"2 m", false},  {"- 1", false},  {"1e ", false},
      {"1e5.", false}, {"1,5", false}, {"e5", false},   {".e5", false},  {"abc", false},
      {"inf", false},
  };
  for (const Case& k : cases) EXPECT_EQ(tesqa::CanBeginWholeNumber(k.text), k.can) << k.text;
}

// The keys and the commit follow one grammar: every text the commit reads began
// with texts the keys let through, and a text the keys refuse never becomes one
// the commit reads, whatever is typed after it.
TEST(NumberText, TheKeysAndTheCommitAgree) {
  const std::string alphabet = "01.-e ";
  std::vector<std::string> texts{""};
  for (size_t length = 1, from = 0; length <= 6; ++length) {
    const size_t to = texts.size();
    for (size_t k = from; k < to; ++k) {
      for (char c : alphabet) texts.push_back(texts[k] + c);
    }
    from = to;
  }
  std::vector<bool> reads(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    reads[k] = tesqa::ReadTypedNumber(texts[k], 1e300).has_value();
  }
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string& text = texts[k];
    if (reads[k]) {
      for (size_t n = 0; n <= text.size(); ++n) {
        ASSERT_TRUE(tesqa::CanBeginWholeNumber(text.substr(0, n))) << '"' << text << '"';
      }
    }
    if (text.size() <= 3 && !tesqa::CanBeginWholeNumber(text)) {
      for (size_t j = 0; j < texts.size(); ++j) {
        if (reads[j] && texts[j].compare(0, text.size(), text) == 0) {
          ADD_FAILURE() << '"' << text << "\" is refused, yet \"" << texts[j] << "\" is read";
          break;
        }
      }
    }
  }
}

// A count is the whole text: what its leading part would cut to a count is no count.
TEST(NumberText, ReadCount) {
  struct Case {
    const char* text;
    std::optional<int64_t> count;
  };
  const Case cases[] = {
      {"6", 6},
      {"\n   6\n  ", 6},
      {"+6", 6},
      {"6.0", 6},
      {"1e3", 1000},
      {"-0", 0},
      {"", 0},
      {" \t", 0},
      {"\xC2\xA0"
       "6\xE3\x80\x80",
       6},
      {"1e300", std::numeric_limits<int64_t>::max()},
      {"-1", std::nullopt},
      {"5.5", std::nullopt},
      {"six", std::nullopt},
      {"6 curves", std::nullopt},
      {"6,", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(tesqa::ReadCount(k.text), k.count) << k.text;
}
