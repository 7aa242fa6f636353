/*
 * Finds blanks in UTF-8 text. A one-byte blank is found by a table lookup. A wider blank is found
 * by WideBlankAt, which gives the blank's size in bytes at a position, or 0. All counts are in
 * bytes. WithoutBlanks and IsBlank are built on the leading and trailing counts.
 */
#include "model/Blanks.h"

#include <array>
#include <cstring>
#include <limits>

#include "model/Utf8.h"

namespace tesqa {
namespace {

// Indexed by byte value and true for each byte of kBlankBytes. It is built at compile time, so
// each test is one lookup.
constexpr std::array<bool, 256> kIsBlankByte = [] {
  std::array<bool, 256> table{};
  for (const char* c = kBlankBytes; *c != '\0'; ++c) table[static_cast<unsigned char>(*c)] = true;
  return table;
}();

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

size_t LeadingBlanks(std::string_view text) {
  const unsigned char* p = Bytes(text);
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    if (kIsBlankByte[p[i]]) {
      ++i;
    } else if (const size_t wide = WideBlankAt(p + i, size - i)) {
      i += wide;
    } else {
      break;
    }
  }
  return i;
}

size_t TrailingBlanks(std::string_view text) {
  const unsigned char* p = Bytes(text);
  size_t end = text.size();
  while (end > 0) {
    if (kIsBlankByte[p[end - 1]]) {
      --end;
    } else if (end >= 2 && WideBlankAt(p + end - 2, 2) == 2) {
      end -= 2;
    } else if (end >= 3 && WideBlankAt(p + end - 3, 3) == 3) {
      end -= 3;
    } else {
      break;
    }
  }
  return text.size() - end;
}

size_t FirstBlank(std::string_view text) {
  const unsigned char* p = Bytes(text);
  const size_t size = text.size();
  for (size_t i = 0; i < size; ++i) {
    // Bytes below 0xC2 (ASCII and continuation bytes) cannot start a multi-byte character, so the
    // call is skipped for them.
    if (kIsBlankByte[p[i]] || (p[i] >= 0xC2 && WideBlankAt(p + i, size - i) != 0)) return i;
  }
  return size;
}

std::string_view WithoutBlanks(std::string_view text) {
  text.remove_prefix(LeadingBlanks(text));
  text.remove_suffix(TrailingBlanks(text));
  return text;
}

bool IsBlank(std::string_view text) {
  // An empty text has 0 leading blanks of size 0, so it counts as blank.
  return LeadingBlanks(text) == text.size();
}

bool IsBlankCString(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    // The zero byte is not in kBlankBytes, so strspn stops at the end as well.
    p += std::strspn(reinterpret_cast<const char*>(p), kBlankBytes);
    const size_t wide = WideBlankAt(p, std::numeric_limits<size_t>::max());
    // With no wide blank here, the text is blank only if the scan stopped at its terminating zero.
    if (wide == 0) return *p == '\0';
    p += wide;
  }
}

}  // namespace tesqa
