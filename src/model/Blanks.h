#pragma once

// What the program takes for a blank, wherever it skips or tests blanks: around a
// number, in a value of only blanks, around a source's name, in the texts of every
// file it reads.
//
// A blank is a white-space character of Unicode, in UTF-8: the one-byte blanks of
// kBlankBytes, U+0085, the no-break space U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. The zero-width characters (U+200B,
// U+FEFF and the like) are no blanks: Unicode does not count them as white space,
// and taken for nothing they would hide what a file holds; a message that quotes
// one shows it (Module1::ShownFileText).

#include <cstddef>
#include <string_view>

namespace tesqa {

// The one-byte blanks: blank, tab, line feed, carriage return, vertical tab and
// form feed.
inline constexpr char kBlankBytes[] = " \t\n\r\v\f";

// How many of `text`'s first bytes are blanks.
size_t LeadingBlanks(std::string_view text);
// How many of `text`'s last bytes are blanks.
size_t TrailingBlanks(std::string_view text);
// Where the first blank of `text` begins; its size when it holds none.
size_t FirstBlank(std::string_view text);
// `text` without the blanks around it.
std::string_view WithoutBlanks(std::string_view text);

// True when `text` holds nothing but blanks, or nothing.
bool IsBlank(std::string_view text);
// As IsBlank, for a text that ends at its first zero byte, tested without a pass
// to find that end first: padding may be most of a large document.
bool IsBlankCString(const char* text);

}  // namespace tesqa
