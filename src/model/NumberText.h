#pragma once

#include <cstdint>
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
// value that is not finite is refused, never used). Fields and cells:
// ReadTypedNumber for what the user committed, CanBeginWholeNumber for what a key
// would leave.

// A number as a file holds it: the whole text is one number, optionally followed
// by a unit (blanks or none, then a word that begins with a letter and holds no
// digit, "." or ","), blanks around it ("12.5 mm", "3.10U", "\n  59.4\n").
// Nothing for any other text ("3,10", "86,028", "7.0.0", "100-2", "0x10", "1e",
// "abc", "1.#INF", ""): read by its leading part it would silently be another
// number. A number too large gives infinity, which a file's value never is
// (ReadFiniteNumber).
std::optional<double> ReadFileNumber(std::string_view text);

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
std::optional<double> ReadFiniteNumber(std::string_view text);

// As ReadFiniteNumber, and nothing too when the number lies more than `bound`
// either side of 0 (the bounds of NumberBounds.h).
std::optional<double> ReadBoundedNumber(std::string_view text, double bound);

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

// A Boolean from a number, by way of its Integer: 0.5 is False, -1 is True.
bool ToBoolean(double value);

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
