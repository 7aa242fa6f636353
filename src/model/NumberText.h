#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The blanks around a number are Blanks.h's.
#include "model/Blanks.h"

namespace tesqa {

// The grammar of a number, one for the files and the fields: optional sign,
// digits with an optional fraction (at least one digit), optional exponent,
// independent of the locale, with blanks (Blanks.h) around it.
//
// Files: ReadFiniteNumber, or ReadBoundedNumber for a value with a bound (a
// value that is not finite is refused, never used), each in its element's unit;
// ReadWholeNumber for an Integer or a Boolean, ReadCount for a count. Fields
// and cells: ReadTypedNumber for what the user committed, CanBeginWholeNumber
// for what a key would leave.

// The unit a number in a file is in: the one its format gives its element.
// Which element has which unit is told beside each format's elements
// (BoundedFields.h); an element not told there has none (counts, integers,
// flags, factors, coefficients, the dose rate constant, a point list's items).
enum class Unit : uint8_t { None, Millimetres, Days, Hours, Gray, Strength };

// A unit as a file may write it after a number: its symbol or its plain English
// word, case as written ("hrs" as the program's own labels write hours); and
// how messages name it.
struct UnitWords {
  Unit unit;
  std::string_view name;                  // "days"; empty for no unit
  std::array<std::string_view, 5> words;  // "d", "day", "days"; the rest empty
};
inline constexpr UnitWords kUnitWords[] = {
    {Unit::None, {}, {}},
    {Unit::Millimetres, "mm", {"mm"}},           // coordinates, lengths, distances, radii
    {Unit::Days, "days", {"d", "day", "days"}},  // the half-life
    {Unit::Hours,
     "hours",
     {"h", "hr", "hrs", "hour", "hours"}},  // the implant's and a source's time
    {Unit::Gray, "Gy", {"Gy"}},             // doses
    {Unit::Strength, "U", {"U"}},           // source strengths
};
inline constexpr const UnitWords& WordsOf(Unit unit) {
  return kUnitWords[static_cast<size_t>(unit)];
}
inline constexpr bool UnitsInOrder() {
  for (size_t k = 0; k < std::size(kUnitWords); ++k) {
    if (static_cast<size_t>(kUnitWords[k].unit) != k) return false;
  }
  return true;
}
static_assert(UnitsInOrder(), "kUnitWords lists the units in the order of Unit");

// A number as a file holds it: the whole text is one number, optionally followed
// by a word of its unit (blanks or none before it), blanks around it ("12.5 mm"
// and "3.10U" in a unit of mm and U, "\n  59.4\n" in any). Nothing for any
// other text ("3,10", "86,028", "7.0.0", "100-2", "0x10", "0xA", "1e", "abc",
// "1.#INF", "", a word of another unit: "1425.6 h" in days, "3.10 mCi" in U, or
// any word after a number of no unit): read by its leading part, or with its
// unit thrown away, it would silently be another number. A number too large
// gives infinity, which a file's value never is (ReadFiniteNumber).
std::optional<double> ReadFileNumber(std::string_view text, Unit unit = Unit::None);

// A value a file gives as an Integer or a Boolean: the whole text, blanks around
// it aside, is one number without a fraction and without a unit ("13", "-1",
// "13.0", "1e3"), read exactly, within what an Int64 holds (kLeastWhole to
// kMostWhole). Nothing for anything else ("12.5", "abc", "1 slot", "13 h",
// "inf", "1e19"): clamped, or read by its leading part, it would silently be
// another number.
std::optional<int64_t> ReadWholeNumber(std::string_view text);
inline constexpr int64_t kLeastWhole = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMostWhole = std::numeric_limits<int64_t>::max();

// Whether `text` names a value that is not finite ("inf", "-Infinity", "NaN")
// after its blanks and a sign.
bool NamesNonFinite(std::string_view text);

// A count as a file holds it: the whole text, blanks around it aside, is one
// number without a fraction and not negative, and without a unit ("6",
// "+6", "6.0"; huge ones saturate). A blank text is 0, as an empty element is.
// Nothing for anything else ("-1", "5.5", "six", "6 curves").
std::optional<int64_t> ReadCount(std::string_view text);

// The number of a text a file holds (ReadFileNumber), or nothing when there is
// none or it is not finite (1e999, a hundred thousand digits): such a value is
// refused, never used.
std::optional<double> ReadFiniteNumber(std::string_view text, Unit unit = Unit::None);

// As ReadFiniteNumber, and nothing too when the number lies more than `bound`
// either side of 0 (the bounds of NumberBounds.h).
std::optional<double> ReadBoundedNumber(std::string_view text, double bound,
                                        Unit unit = Unit::None);

// A number the user typed or pasted into a field or cell, as it is committed:
// the whole text, blanks around it aside, is one number ("0.965", "-.5", "1e3"),
// finite and at most `bound` either side of 0 (the bounds of NumberBounds.h).
// Nothing for anything else: a text that only begins with a number ("0.9.65",
// "1-2", "0.9.") would otherwise commit a plausible wrong value, and a text
// without one ("", "-", ".") would commit 0.
std::optional<double> ReadTypedNumber(std::string_view text, double bound);

// Whether more typed after `text` could make it one whole number as
// ReadTypedNumber reads it ("", "-", ".", "1e-" can; ".-", "1-", "1 2" cannot):
// a key is refused when the text it would leave cannot.
bool CanBeginWholeNumber(std::string_view text);

// True for a finite value within `bound` either side of 0.
bool WithinBound(double value, double bound);
// How a read error says that a number lies beyond `bound`.
std::string OutOfRangeText(double bound);

// Truncation toward zero; NaN gives 0 and values beyond the Int64 range saturate.
int64_t ToInteger(double value);

// Renders `value` through a pattern of '#', '0', '.' and an optional leading '-':
// '0' a digit place always shown, '#' one shown only when significant.
// Always a leading zero before the point, always the sign of a negative value,
// never "-0.000", every integer digit, ties rounded away from zero, "." whatever
// the locale; non-finite values as "nan", "inf" or "-inf".
std::string FormatPattern(double value, std::string_view pattern);

// Shortest text that reads back to the same Double ("59.4", "0.965").
std::string FormatShortest(double value);

// Integer in plain decimal digits.
std::string FormatInteger(int64_t value);

}  // namespace tesqa
