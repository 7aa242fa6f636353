#include "model/Blanks.h"

#include <array>
#include <cstring>
#include <limits>

namespace tesqa {
namespace {

constexpr std::array<bool, 256> kIsBlankByte = [] {
  std::array<bool, 256> table{};
  for (const char* c = kBlankBytes; *c != '\0'; ++c) table[static_cast<unsigned char>(*c)] = true;
  return table;
}();

// The size of the blank of two or three bytes that begins at `p`, of which `left`
// bytes may be read; 0 when there is none. A byte after the first is read only
// when the bytes before it matched, so a text that ends at a zero byte is never
// read past that byte.
size_t WideBlankAt(const unsigned char* p, size_t left) {
  switch (p[0]) {
    case 0xC2:  // U+0085, U+00A0
      return left >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
    case 0xE1:  // U+1680
      return left >= 3 && p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;
    case 0xE2:
      if (left < 3) return 0;
      if (p[1] == 0x80) {  // U+2000 to U+200A, U+2028, U+2029, U+202F
        return (p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF ? 3
                                                                                              : 0;
      }
      return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:                                      // U+3000
      return left >= 3 && p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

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
  return LeadingBlanks(text) == text.size();
}

bool IsBlankCString(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    p += std::strspn(reinterpret_cast<const char*>(p), kBlankBytes);
    const size_t wide = WideBlankAt(p, std::numeric_limits<size_t>::max());
    if (wide == 0) return *p == '\0';
    p += wide;
  }
}

}  // namespace tesqa
