#pragma once

// UTF-8, the one encoding of every text the program holds: a character read from
// its bytes and written to them, a text cut without splitting one, and the bytes
// of the blanks wider than one byte.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tesqa {

// How many bytes the UTF-8 character a byte begins has: 1 to 4, or 0 for a byte
// that begins none (a continuation byte, or one no UTF-8 holds).
constexpr size_t Utf8SizeOf(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the UTF-8 character that `text` (not empty) begins with, and
// its size; 0 when its first bytes are none (cut short, overlong, a surrogate or
// beyond U+10FFFF).
inline size_t DecodeUtf8(std::string_view text, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t size = Utf8SizeOf(lead);
  if (size <= 1 || text.size() < size) {
    code = lead;
    return size == 1 ? 1 : 0;
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  code = lead & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  if (code < kLeast[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return size;
}

// Writes `c` in UTF-8 at `out`; the end. A value from 0x10000 on takes four
// bytes whatever its top bits, as the XML parser writes one (UTF-32 may give any).
constexpr char* PutUtf8(uint32_t c, char* out) {
  const auto put = [&out](uint32_t byte) {
    *out++ = static_cast<char>(static_cast<uint8_t>(byte));
  };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return out;
}

// The start of `text` cut to at most `maxBytes` bytes without splitting a UTF-8
// character.
std::string_view TruncateUtf8(std::string_view text, size_t maxBytes);

// The size of the blank of two or three bytes that begins at `p`, of which `left`
// bytes may be read; 0 when there is none (Blanks.h says which they are). A byte
// after the first is read only when the bytes before it matched, so a text that
// ends at a zero byte is never read past that byte.
inline size_t WideBlankAt(const unsigned char* p, size_t left) {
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

}  // namespace tesqa
