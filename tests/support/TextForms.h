#pragma once

// A document's text written in each encoding the parser reads, by the test's own
// hand (the library converts only what it is asked to: UTF-8 to UTF-32 here).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "model/XmlDocument.h"

namespace tesqa::testing {

using Module1::TextEncoding;

// A form a document's characters may be written in.
struct Form {
  const char* name;
  TextEncoding encoding;
  bool mark;  // a byte order mark first
};

inline const Form kForms[] = {
    {"UTF-8 with a byte order mark", TextEncoding::Utf8, true},
    {"UTF-16 LE", TextEncoding::Utf16Le, true},
    {"UTF-16 BE", TextEncoding::Utf16Be, true},
    {"UTF-16 LE without a mark", TextEncoding::Utf16Le, false},
    {"UTF-16 BE without a mark", TextEncoding::Utf16Be, false},
    {"UTF-32 LE", TextEncoding::Utf32Le, true},
    {"UTF-32 BE", TextEncoding::Utf32Be, true},
    {"UTF-32 LE without a mark", TextEncoding::Utf32Le, false},
    {"UTF-32 BE without a mark", TextEncoding::Utf32Be, false},
};

// The characters of UTF-8 `text` (the library's own conversion: wchar_t holds
// UTF-32 here).
inline std::u32string Characters(const std::string& text) {
  const std::wstring wide = pugi::as_wide(text.c_str());
  return {wide.begin(), wide.end()};
}

// `text` written in `encoding`: a character from 0x10000 in UTF-16 as a pair of
// surrogates, a surrogate's value alone as one unit.
inline std::string Written(std::u32string_view text, TextEncoding encoding, bool mark = false) {
  std::u32string all = mark ? U"\uFEFF" : U"";
  all += text;
  if (encoding == TextEncoding::Utf8) return pugi::as_utf8(std::wstring(all.begin(), all.end()));
  std::string bytes;
  bytes.reserve(all.size() * 4);
  auto unit = [&](uint32_t u, int size, bool big) {
    for (int k = 0; k < size; ++k) {
      const int shift = 8 * (big ? size - 1 - k : k);
      bytes += static_cast<char>(u >> shift & 0xFF);
    }
  };
  for (const char32_t c : all) {
    switch (encoding) {
      case TextEncoding::Utf16Le:
      case TextEncoding::Utf16Be: {
        const bool big = encoding == TextEncoding::Utf16Be;
        if (c >= 0x10000) {
          unit(0xD800 + ((c - 0x10000) >> 10), 2, big);
          unit(0xDC00 + ((c - 0x10000) & 0x3FF), 2, big);
        } else {
          unit(c, 2, big);
        }
        break;
      }
      case TextEncoding::Utf32Le:
      case TextEncoding::Utf32Be:
        unit(c, 4, encoding == TextEncoding::Utf32Be);
        break;
      case TextEncoding::Windows1252: {
        // Its bytes 0x80 to 0x9F are these characters, where Latin-1 has controls.
        static constexpr char16_t kHigh[] =
            u"\u20AC?\u201A\u0192\u201E\u2026\u2020\u2021"
            u"\u02C6\u2030\u0160\u2039\u0152?\u017D??"
            u"\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
            u"\u02DC\u2122\u0161\u203A\u0153?\u017E\u0178";
        const std::u16string_view high(kHigh, 32);
        const size_t at =
            c > 0xFF ? high.find(static_cast<char16_t>(c)) : std::u16string_view::npos;
        bytes += static_cast<char>(at != std::u16string_view::npos ? 0x80 + at : c);
        break;
      }
      case TextEncoding::Latin1:
      case TextEncoding::Ascii:
      case TextEncoding::Unsupported:
      case TextEncoding::Utf8:
        bytes += static_cast<char>(c);
        break;
    }
  }
  return bytes;
}

// The demo `document` in `form`, its declaration naming its encoding.
inline std::string InForm(std::string document, const Form& form) {
  static const std::map<TextEncoding, std::string> kNames = {
      {TextEncoding::Utf8, "UTF-8"},
      {TextEncoding::Utf16Le, "UTF-16"},
      {TextEncoding::Utf16Be, "UTF-16"},
      {TextEncoding::Utf32Le, "UTF-32"},
      {TextEncoding::Utf32Be, "UTF-32"},
      {TextEncoding::Latin1, "ISO-8859-1"},
      {TextEncoding::Windows1252, "windows-1252"}};
  const std::string declared = "encoding=\"UTF-8\"";
  const size_t at = document.find(declared);
  if (at != std::string::npos) {
    document.replace(at, declared.size(), "encoding=\"" + kNames.at(form.encoding) + "\"");
  }
  return Written(Characters(document), form.encoding, form.mark);
}

}  // namespace tesqa::testing
