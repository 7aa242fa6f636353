#include "model/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/TextCompare.h"

namespace tesqa {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Number of fractional binary digits of a finite non-zero value: its exact
// decimal expansion has exactly as many fractional decimal digits.
int FractionalBits(double v) {
  int exp = 0;
  double m = std::frexp(std::fabs(v), &exp);  // v = m * 2^exp, m in [0.5, 1)
  auto mant = static_cast<uint64_t>(std::ldexp(m, 53));
  int bits = 53 - exp;
  while (bits > 0 && (mant & 1u) == 0) {
    mant >>= 1;
    --bits;
  }
  return bits < 0 ? 0 : bits;
}

// Adds one unit in the last place to a string of decimal digits (and '.').
std::string IncrementDigits(std::string s) {
  int i = static_cast<int>(s.size()) - 1;
  for (; i >= 0; --i) {
    if (s[i] == '.') continue;
    if (s[i] == '9') {
      s[i] = '0';
    } else {
      ++s[i];
      return s;
    }
  }
  return "1" + s;
}

// |value| rounded to `decimals` places, ties away from zero, as plain digits.
std::string FixedMagnitude(double magnitude, int decimals) {
  char buf[400];
  if (magnitude != 0.0 && FractionalBits(magnitude) == decimals + 1) {
    // An exact tie: the expansion with one more digit is exact and ends in 5.
    auto r =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals + 1);
    std::string s(buf, r.ptr);
    s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return IncrementDigits(s);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// The power of ten of the first significant digit of an unsigned number with a
// significant digit ("0.05" -2, "120" 2, "3e-7" -7), saturating far beyond any Double.
int64_t DecimalOrder(std::string_view number) {
  constexpr int64_t kFar = int64_t{1} << 40;
  const size_t e = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    const bool minus = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), kFar);
    if (minus) exponent = -exponent;
  }
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return -kFar;
  const auto place = static_cast<int64_t>(point) - static_cast<int64_t>(first);
  return exponent + (first < point ? place - 1 : place);
}

// How `text` follows the one grammar of a number: blanks, an optional sign,
// digits with an optional fraction (at least one digit), an optional exponent.
struct NumberScan {
  size_t start = 0;  // after the leading blanks
  size_t end = 0;    // of the longest complete number; 0 when there is none
  // How far the text follows the grammar, a tail that more typing could finish
  // included ("-", ".", "1e", "1e-").
  size_t reach = 0;
};

NumberScan ScanNumber(std::string_view text) {
  NumberScan scan;
  size_t i = LeadingBlanks(text);
  scan.start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  scan.reach = i;
  if (digits == 0) return scan;
  scan.end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    scan.reach = j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      scan.end = scan.reach = j;
    }
  }
  return scan;
}

// The value of the number `scan` found in `text` (one with an end).
double ValueOf(std::string_view text, const NumberScan& scan) {
  std::string_view number = text.substr(scan.start, scan.end - scan.start);
  const bool negative = number.front() == '-';
  if (number.front() == '+' || negative) number.remove_prefix(1);
  double value = 0.0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), value,
                           std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on range errors: decide by the size.
    value = DecimalOrder(number) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

// The number that is the whole of `text`, blanks around it aside; nothing when
// the text holds no number or more than one number.
std::optional<double> WholeNumber(std::string_view text) {
  const NumberScan scan = ScanNumber(text);
  if (scan.end == 0 || !IsBlank(text.substr(scan.end))) return std::nullopt;
  return ValueOf(text, scan);
}

// Whether `rest`, what follows a number, is a word of `unit` and blanks, or only
// blanks.
bool IsUnit(std::string_view rest, Unit unit) {
  rest.remove_prefix(LeadingBlanks(rest));
  if (rest.empty()) return true;
  const size_t end = FirstBlank(rest);
  const std::string_view word = rest.substr(0, end);
  for (const std::string_view unitWord : WordsOf(unit).words) {
    if (!unitWord.empty() && word == unitWord) return IsBlank(rest.substr(end));
  }
  return false;
}

}  // namespace

std::optional<double> ReadFileNumber(std::string_view text, Unit unit) {
  const NumberScan scan = ScanNumber(text);
  // An exponent begun but not finished ("2e", "1.5e-") is a number cut short,
  // never a unit.
  if (scan.end == 0 || scan.reach != scan.end || !IsUnit(text.substr(scan.end), unit)) {
    return std::nullopt;
  }
  return ValueOf(text, scan);
}

std::optional<int64_t> ReadWholeNumber(std::string_view text) {
  const NumberScan scan = ScanNumber(text);
  if (scan.end == 0 || !IsBlank(text.substr(scan.end))) return std::nullopt;
  const std::string_view number = text.substr(scan.start, scan.end - scan.start);
  if (number.find_first_of("eE") == std::string_view::npos) {
    // Digits and a fraction of zeros, read exactly: a Double holds 53 bits of
    // the 64 an Int64 has.
    const size_t point = std::min(number.find('.'), number.size());
    if (point < number.size() &&
        number.find_first_not_of('0', point + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    std::string_view digits = number.substr(0, point);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits == "-") return 0;  // ".0", "-.0"
    int64_t value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
      return std::nullopt;
    }
    return value;
  }
  const double value = ValueOf(text, scan);
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(value) || value != std::floor(value) || value >= kLimit || value < -kLimit) {
    return std::nullopt;
  }
  return static_cast<int64_t>(value);
}

bool NamesNonFinite(std::string_view text) {
  size_t i = LeadingBlanks(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view word = text.substr(i, 3);
  return EqualsIgnoreCase(word, "inf") || EqualsIgnoreCase(word, "nan");
}

bool CanBeginWholeNumber(std::string_view text) {
  const NumberScan scan = ScanNumber(text);
  if (scan.reach == text.size()) return true;
  // Blanks may follow a complete number only.
  return scan.end != 0 && scan.reach == scan.end && IsBlank(text.substr(scan.end));
}

std::optional<int64_t> ReadCount(std::string_view text) {
  if (IsBlank(text)) return 0;  // blank: as an empty element
  const std::optional<double> number = WholeNumber(text);
  if (!number || std::isnan(*number) || *number < 0.0 || *number != std::floor(*number)) {
    return std::nullopt;
  }
  return ToInteger(*number);
}

std::optional<double> ReadFiniteNumber(std::string_view text, Unit unit) {
  const std::optional<double> value = ReadFileNumber(text, unit);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<double> ReadBoundedNumber(std::string_view text, double bound, Unit unit) {
  const std::optional<double> value = ReadFiniteNumber(text, unit);
  if (!value || !WithinBound(*value, bound)) return std::nullopt;
  return value;
}

std::optional<double> ReadTypedNumber(std::string_view text, double bound) {
  const std::optional<double> number = WholeNumber(text);
  if (!number || !WithinBound(*number, bound)) return std::nullopt;
  return number;
}

bool WithinBound(double value, double bound) {
  return std::fabs(value) <= bound;  // false for NaN
}

std::string OutOfRangeText(double bound) {
  return "is out of range (more than " + FormatPattern(bound, "#") + " either side of 0)";
}

int64_t ToInteger(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);  // truncates toward zero
}

std::string FormatPattern(double value, std::string_view pattern) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  const size_t point = pattern.find('.');
  const std::string_view intPart = pattern.substr(0, point);
  const std::string_view fracPart =
      point == std::string_view::npos ? std::string_view{} : pattern.substr(point + 1);
  int minInt = 0;
  for (char c : intPart) minInt += c == '0';
  if (minInt < 1) minInt = 1;  // a naked decimal point is a dose-error hazard
  int minFrac = 0;
  int maxFrac = 0;
  for (char c : fracPart) {
    if (c == '0') ++minFrac, ++maxFrac;
    if (c == '#') ++maxFrac;
  }

  std::string digits = FixedMagnitude(std::fabs(value), maxFrac);
  std::string whole = digits;
  std::string frac;
  if (const size_t p = digits.find('.'); p != std::string::npos) {
    whole = digits.substr(0, p);
    frac = digits.substr(p + 1);
  }
  while (static_cast<int>(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
  if (static_cast<int>(whole.size()) < minInt) {
    whole.insert(0, static_cast<size_t>(minInt) - whole.size(), '0');
  }

  const bool allZero = whole.find_first_not_of('0') == std::string::npos &&
                       frac.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (value < 0 && !allZero) out += '-';
  out += whole;
  if (!frac.empty()) {
    out += '.';
    out += frac;
  }
  return out;
}

std::string FormatShortest(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string FormatInteger(int64_t value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace tesqa
