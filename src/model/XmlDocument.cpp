#include "model/XmlDocument.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/Blanks.h"
#include "model/TextCompare.h"
#include "model/Utf8.h"
#include "model/XmlHelpers.h"

namespace Module1 {
namespace {

static_assert(std::endian::native == std::endian::little, "the scans read bytes eight at a time");

constexpr size_t kNone = std::string_view::npos;

// The byte at `at`, or -1 beyond the bytes.
int ByteAt(std::string_view bytes, size_t at) {
  return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
}

// What a tag's name may begin with; after "<" anything else is no tag.
constexpr std::array<bool, 256> kBeginsName = [] {
  std::array<bool, 256> begins{};
  for (int c = 0; c < 256; ++c) {
    begins[c] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
  }
  return begins;
}();

// The first byte of `s` from `from` up to `size` whose bits under `kMask` are
// `kValue`, or `size`. Eight bytes at a time: such a byte is 0 in the word masked
// and XORed with the value, and the lowest zero byte of a word is found exactly.
// A long run (padding, a long text or comment) is left to the library's search
// for a byte where there is one, which is faster on it.
template <uint8_t kMask, uint8_t kValue>
inline size_t FindMasked(const char* s, size_t from, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = kOnes * 0x80;
  constexpr int kNearWords = 4;
  size_t at = from;
  for (int words = 0; at + 8 <= size; at += 8) {
    if (kMask == 0xFF && ++words > kNearWords) {
      const void* found = std::memchr(s + at, kValue, size - at);
      return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - s) : size;
    }
    uint64_t word = 0;
    std::memcpy(&word, s + at, 8);
    const uint64_t x = (word & (kOnes * kMask)) ^ (kOnes * kValue);
    const uint64_t zero = (x - kOnes) & ~x & kHigh;
    if (zero != 0) return at + static_cast<size_t>(std::countr_zero(zero) >> 3);
  }
  for (; at < size; ++at) {
    if ((static_cast<uint8_t>(s[at]) & kMask) == kValue) return at;
  }
  return size;
}

template <char kByte>
inline size_t Find(const char* s, size_t from, size_t size) {
  return FindMasked<0xFF, static_cast<uint8_t>(kByte)>(s, from, size);
}

// In a start tag, the first of "<=>?", of which only "=" and ">" mean anything
// there.
inline size_t FindInTag(const char* s, size_t from, size_t size) {
  return FindMasked<0xFC, '<'>(s, from, size);
}

// The position after the first ">" at or after `from` that follows `before`, or
// kNone. The caller's `from` keeps `before` clear of the bytes that opened what
// it ends. A ">" that does not end it is none of `before`, so the next that may
// lies past `before` again.
size_t EndAfter(std::string_view bytes, size_t from, std::string_view before) {
  for (size_t at = from; (at = Find<'>'>(bytes.data(), at, bytes.size())) < bytes.size();
       at += 1 + before.size()) {
    if (bytes.substr(at - before.size(), before.size()) == before) return at + 1;
  }
  return kNone;
}

enum class Match { Yes, No, Later };

// Whether the bytes at `at` are `what`; Later when that is known only once more
// bytes have come.
Match Opens(std::string_view bytes, size_t at, std::string_view what, bool whole) {
  const std::string_view have = bytes.substr(at, what.size());
  if (have != what.substr(0, have.size())) return Match::No;
  if (have.size() == what.size()) return Match::Yes;
  return whole ? Match::No : Match::Later;
}

}  // namespace

std::string_view MarkupCount::EndBefore(In in) {
  switch (in) {
    case In::Comment:
    case In::DoctypeComment:
      return "--";
    case In::Cdata:
      return "]]";
    case In::Instruction:
    case In::DoctypeInstruction:
      return "?";
    default:
      return "";
  }
}

size_t MarkupCount::Count(std::string_view bytes, bool whole) {
  const char* const s = bytes.data();
  const size_t size = bytes.size();
  while (at_ < size) {
    switch (in_) {
      case In::Text:
        // Start and end tags, most of any document, without leaving this loop;
        // what else "<" opens below.
        for (;;) {
          const size_t at = Find<'<'>(s, at_, size);
          if (ref_ != Ref::None || MayHoldAmpersand(bytes, at_, at)) {
            References(bytes, at_, at, at < size || whole);
          }
          at_ = at;
          if (at == size) break;
          const int next = ByteAt(bytes, at + 1);
          if (next >= 0 && kBeginsName[static_cast<size_t>(next)]) {
            ++count_;
            const size_t stop = FindInTag(s, at + 2, size);
            at_ = std::min(stop + 1, size);
            if (stop < size && s[stop] == '>') continue;
            in_ = In::Tag;
            if (stop < size && s[stop] == '=') {
              ++count_;
              in_ = In::Value;
            }
          } else if (next == '/') {
            ++count_;
            const size_t end = Find<'>'>(s, at + 2, size);
            at_ = std::min(end + 1, size);
            if (end < size) continue;
            in_ = In::EndTag;
          } else if (next >= 0 && next != '!' && next != '?') {
            at_ = at + 1;  // opens nothing: the parser refuses the document here
            continue;
          } else if (!Opened(bytes, at, whole)) {
            return count_;
          }
          break;
        }
        break;
      case In::Tag: {
        const size_t at = FindInTag(s, at_, size);
        at_ = std::min(at + 1, size);
        if (at == size) break;
        if (s[at] == '>') {
          in_ = In::Text;
        } else if (s[at] == '=') {
          ++count_;
          in_ = In::Value;
        }
        break;
      }
      case In::Value:
        // A value is quoted, after blanks; a parser takes nothing else. These
        // are XML's own blanks, the markup's, not those of Blanks.h, which are
        // a value's.
        while (at_ < size &&
               (s[at_] == ' ' || s[at_] == '\t' || s[at_] == '\n' || s[at_] == '\r')) {
          ++at_;
        }
        if (at_ == size) break;
        if (s[at_] == '"' || s[at_] == '\'') {
          quote_ = s[at_++];
          in_ = In::Quoted;
        } else {
          in_ = In::Tag;
        }
        break;
      case In::Quoted:
      case In::DoctypeQuoted: {
        const size_t end = quote_ == '"' ? Find<'"'>(s, at_, size) : Find<'\''>(s, at_, size);
        if (in_ == In::Quoted && (ref_ != Ref::None || MayHoldAmpersand(bytes, at_, end))) {
          References(bytes, at_, end, end < size || whole);
        }
        at_ = std::min(end + 1, size);
        if (end != size) in_ = in_ == In::Quoted ? In::Tag : In::Doctype;
        break;
      }
      case In::EndTag:
      case In::Comment:
      case In::Cdata:
      case In::Instruction:
      case In::DoctypeComment:
      case In::DoctypeInstruction: {
        const size_t end = EndAfter(bytes, at_, EndBefore(in_));
        at_ = end == kNone ? size : end;
        if (end != kNone) in_ = in_ >= In::Doctype ? In::Doctype : In::Text;
        break;
      }
      case In::Doctype:
        if (!Doctype(bytes, whole)) return count_;
        break;
      case In::DoctypeIgnored:
        for (; at_ < size; ++at_) {
          const char c = s[at_];
          if (c != '<' && c != ']') continue;
          if (!whole && at_ + 2 >= size) return count_;
          if (c == '<' && ByteAt(bytes, at_ + 1) == '!' && ByteAt(bytes, at_ + 2) == '[') {
            ++ignored_;
            at_ += 2;
          } else if (c == ']' && ByteAt(bytes, at_ + 1) == ']' && ByteAt(bytes, at_ + 2) == '>') {
            at_ += 2;
            if (ignored_ == 0) {
              ++at_;
              in_ = In::Doctype;
              break;
            }
            --ignored_;
          }
        }
        break;
    }
  }
  return count_;
}

namespace {

// Beyond the last character: a reference's value saturates here.
constexpr uint32_t kNoCharacter = 0x110000;

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Damaged(const std::string& what) {
  return "the document is damaged: " + what;
}

// The first "&" from `from` up to `to`, or `to`.
size_t FindAmpersand(const char* s, size_t from, size_t to) {
  const void* found = std::memchr(s + from, '&', to - from);
  return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - s) : to;
}

}  // namespace

size_t MarkupCount::NextAmpersand(std::string_view bytes, size_t from) {
  // Searched once per "&" and once per arrival of bytes, not once per text:
  // most documents hold none.
  if (from < ampersand_) {
    if (ampersandFound_) return ampersand_;
    from = ampersand_;  // none before the end of the last search
    if (from == bytes.size()) return from;
  }
  ampersand_ = FindAmpersand(bytes.data(), from, bytes.size());
  ampersandFound_ = ampersand_ < bytes.size();
  return ampersand_;
}

void MarkupCount::References(std::string_view bytes, size_t from, size_t to, bool ends) {
  if (!fault_) {
    size_t at = ref_ != Ref::None ? Reference(bytes, from, to) : from;
    while ((at = FindAmpersand(bytes.data(), at, to)) < to) {
      ref_ = Ref::Amp;
      refCode_ = 0;
      refAt_ = at;
      refText_ = "&";
      at = Reference(bytes, at + 1, to);
    }
  }
  // Cut short by markup or by the end, a reference is text to the parser.
  if (ends) ref_ = Ref::None;
}

size_t MarkupCount::Reference(std::string_view bytes, size_t at, size_t to) {
  // As the parser reads one: "&#" and decimal digits, or "&#x" and hexadecimal
  // ones, then ";"; anything else leaves it as it is written, and the byte that
  // ended it is read again.
  constexpr size_t kShownBytes = 24;
  for (; at < to && ref_ != Ref::None; ++at) {
    const char c = bytes[at];
    const bool hex = ref_ == Ref::HexStart || ref_ == Ref::Hex;
    const int digit = hex ? HexDigit(c) : c >= '0' && c <= '9' ? c - '0' : -1;
    if (ref_ == Ref::Amp && c == '#') {
      ref_ = Ref::Hash;
    } else if (ref_ == Ref::Hash && c == 'x') {
      ref_ = Ref::HexStart;
    } else if (ref_ != Ref::Amp && digit >= 0) {
      if (ref_ == Ref::Hash) ref_ = Ref::Decimal;
      if (ref_ == Ref::HexStart) ref_ = Ref::Hex;
      refCode_ = std::min<uint32_t>(refCode_ * (hex ? 16 : 10) + static_cast<uint32_t>(digit),
                                    kNoCharacter);
    } else if ((ref_ == Ref::Decimal || ref_ == Ref::Hex) && c == ';') {
      ref_ = Ref::None;
      if (!IsXmlCharacter(refCode_)) {
        refText_ += ';';
        const std::string shown = "\"" + refText_ + "\"";
        fault_ = CharacterFault{
            refAt_, Damaged("it holds " + shown + ", " +
                            (refCode_ == kNoCharacter
                                 ? std::string("which refers to no character")
                                 : "a reference to the character " + ShownCharacter(refCode_) +
                                       ", which XML does not allow"))};
      }
      return at + 1;
    } else {
      ref_ = Ref::None;
      return at;
    }
    if (refText_.size() < kShownBytes) {
      refText_ += c;
    } else if (refText_.size() == kShownBytes) {
      refText_ += "...";
    }
  }
  return at;
}

// What the "<" at `at` opens, other than a start or an end tag; false when that
// is known only once more bytes have come.
bool MarkupCount::Opened(std::string_view bytes, size_t at, bool whole) {
  const int next = ByteAt(bytes, at + 1);
  if (next < 0 && !whole) return false;
  if (next == '?') {
    ++count_;
    in_ = In::Instruction;
    at_ = at + 2 + EndBefore(in_).size();
    return true;
  }
  if (next == '!') {
    static constexpr struct {
      std::string_view opening;
      In in;
    } kDeclarations[] = {
        {"<!--", In::Comment}, {"<![CDATA[", In::Cdata}, {"<!DOCTYPE", In::Doctype}};
    Match matches[std::size(kDeclarations)];
    for (size_t k = 0; k < std::size(kDeclarations); ++k) {
      matches[k] = Opens(bytes, at, kDeclarations[k].opening, whole);
      if (matches[k] == Match::Later) return false;
    }
    for (size_t k = 0; k < std::size(kDeclarations); ++k) {
      if (matches[k] != Match::Yes) continue;
      ++count_;
      in_ = kDeclarations[k].in;
      groups_ = 0;
      at_ = at + kDeclarations[k].opening.size() + EndBefore(in_).size();
      return true;
    }
  }
  at_ = at + 1;  // opens nothing: the parser refuses the document here
  return true;
}

// The body of a document type declaration, as far as the bytes go; false when
// what comes next is known only once more bytes have come.
bool MarkupCount::Doctype(std::string_view bytes, bool whole) {
  const size_t size = bytes.size();
  while (at_ < size) {
    const char c = bytes[at_];
    if (c == '"' || c == '\'') {
      quote_ = c;
      in_ = In::DoctypeQuoted;
      ++at_;
      return true;
    }
    if (c == '<') {
      if (!whole && at_ + 3 >= size) return false;
      const int c1 = ByteAt(bytes, at_ + 1);
      const int c2 = ByteAt(bytes, at_ + 2);
      if (c1 == '!' && c2 == '[') {
        in_ = In::DoctypeIgnored;
        ignored_ = 0;
        at_ += 3;
      } else if (c1 == '!' && c2 != '-') {
        ++groups_;
        at_ += 2;
        continue;
      } else if (c1 == '?') {
        in_ = In::DoctypeInstruction;
        at_ += 3;
      } else if (c1 == '!' && ByteAt(bytes, at_ + 3) == '-') {
        in_ = In::DoctypeComment;
        at_ += 6;
      } else {
        in_ = In::Text;  // the parser refuses the document here
        ++at_;
      }
      return true;
    }
    ++at_;
    if (c == '>') {
      if (groups_ == 0) {
        in_ = In::Text;
        return true;
      }
      --groups_;
    }
  }
  return true;
}

namespace {

// Whether the byte is blank in an XML declaration: XML's own blanks, not those
// of Blanks.h, which are a value's.
bool IsDeclarationBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether the byte may stand in the name of an encoding in an XML declaration.
bool InEncodingName(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '-' || c == '.' || c >= 0x80;
}

// The encoding an XML declaration at the head of `d` names: the first "en" in
// the declaration (before any "?") must begin `encoding = "name"`, or it names
// none.
std::string_view DeclaredEncoding(std::string_view d) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(d[k]); };
  if (d.size() < 6 || d.substr(0, 5) != "<?xml" || !IsDeclarationBlank(at(5))) return {};
  for (size_t i = 6; i + 1 < d.size(); ++i) {
    if (d[i] == '?') return {};
    if (d[i] != 'e' || d[i + 1] != 'n') continue;
    size_t k = i;
    if (d.substr(k, 8) != "encoding") return {};
    k += 8;
    while (k < d.size() && IsDeclarationBlank(at(k))) ++k;
    if (k >= d.size() || d[k] != '=') return {};
    ++k;
    while (k < d.size() && IsDeclarationBlank(at(k))) ++k;
    const char quote = k < d.size() && d[k] == '"' ? '"' : '\'';
    if (k >= d.size() || d[k] != quote) return {};
    const size_t name = ++k;
    while (k < d.size() && InEncodingName(at(k))) ++k;
    if (k >= d.size() || d[k] != quote) return {};
    return d.substr(name, k - name);
  }
  return {};
}

// Each encoding's code unit, the most UTF-8 a unit gives (a surrogate pair
// gives four for two), and how messages name it; in the order of TextEncoding.
struct EncodingTraits {
  TextEncoding encoding;
  size_t unit;
  size_t mostUtf8;
  std::string_view name;
};
constexpr EncodingTraits kEncodings[] = {
    {TextEncoding::Utf8, 1, 1, "UTF-8"},
    {TextEncoding::Utf16Le, 2, 3, "UTF-16"},
    {TextEncoding::Utf16Be, 2, 3, "UTF-16"},
    {TextEncoding::Utf32Le, 4, 4, "UTF-32"},
    {TextEncoding::Utf32Be, 4, 4, "UTF-32"},
    {TextEncoding::Latin1, 1, 2, "ISO-8859-1"},
    {TextEncoding::Windows1252, 1, 3, "windows-1252"},
    {TextEncoding::Ascii, 1, 1, "US-ASCII"},
    {TextEncoding::Unsupported, 1, 1, ""},  // named by the document's declaration
};

constexpr const EncodingTraits& TraitsOf(TextEncoding encoding) {
  return kEncodings[static_cast<size_t>(encoding)];
}

constexpr bool InOrder() {
  for (size_t k = 0; k < std::size(kEncodings); ++k) {
    if (static_cast<size_t>(kEncodings[k].encoding) != k) return false;
  }
  return true;
}
static_assert(InOrder(), "kEncodings lists the encodings in the order of TextEncoding");

// Whether a document in `encoding` is its own UTF-8 text, its bytes checked as
// they are (CharacterCheck) rather than converted.
constexpr bool ReadAsWritten(TextEncoding encoding) {
  return TraitsOf(encoding).unit == 1 && TraitsOf(encoding).mostUtf8 == 1;
}

// The names a declaration may give an encoding the program reads: those
// registered for it, and "UTF8", which writers use too.
constexpr struct {
  std::string_view name;
  TextEncoding encoding;
} kEncodingNames[] = {
    {"UTF-8", TextEncoding::Utf8},
    {"UTF8", TextEncoding::Utf8},
    {"csUTF8", TextEncoding::Utf8},
    {"ISO-8859-1", TextEncoding::Latin1},
    {"ISO_8859-1", TextEncoding::Latin1},
    {"ISO_8859-1:1987", TextEncoding::Latin1},
    {"iso-ir-100", TextEncoding::Latin1},
    {"latin1", TextEncoding::Latin1},
    {"l1", TextEncoding::Latin1},
    {"IBM819", TextEncoding::Latin1},
    {"CP819", TextEncoding::Latin1},
    {"csISOLatin1", TextEncoding::Latin1},
    {"windows-1252", TextEncoding::Windows1252},
    {"cp1252", TextEncoding::Windows1252},
    {"cswindows1252", TextEncoding::Windows1252},
    {"US-ASCII", TextEncoding::Ascii},
    {"ASCII", TextEncoding::Ascii},
    {"ANSI_X3.4-1968", TextEncoding::Ascii},
    {"ANSI_X3.4-1986", TextEncoding::Ascii},
    {"iso-ir-6", TextEncoding::Ascii},
    {"ISO_646.irv:1991", TextEncoding::Ascii},
    {"ISO646-US", TextEncoding::Ascii},
    {"us", TextEncoding::Ascii},
    {"IBM367", TextEncoding::Ascii},
    {"cp367", TextEncoding::Ascii},
    {"csASCII", TextEncoding::Ascii},
};

// The characters of windows-1252's bytes 0x80 to 0x9F, where Latin-1 has its
// control characters; 0 for the five it leaves undefined.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The UTF-8 of each byte of an 8-bit encoding: its bytes from the lowest, its
// size in the top byte; 0 for a byte that is no character.
template <TextEncoding kEncoding>
constexpr std::array<uint32_t, 256> kUtf8OfByte = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t byte = 0; byte < 0x100; ++byte) {
    const uint32_t c = kEncoding == TextEncoding::Windows1252 && byte >= 0x80 && byte < 0xA0
                           ? kWindows1252High[byte - 0x80]
                           : byte;
    if (c == 0 && byte != 0) continue;
    char utf8[4] = {};
    const auto size = static_cast<uint32_t>(tesqa::PutUtf8(c, utf8) - utf8);
    uint32_t packed = size << 24;
    for (uint32_t k = 0; k < size; ++k) packed |= uint32_t{static_cast<uint8_t>(utf8[k])} << 8 * k;
    table[byte] = packed;
  }
  return table;
}();

std::string HexText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// How a refusal of a byte tells the user to mend the file.
constexpr std::string_view kMend =
    " (save the file as UTF-8, or declare the encoding it is written in, such as "
    "encoding=\"windows-1252\")";

// The fault at `offset` of a document's text in UTF-8: `what` ("the byte 0xE9")
// is no character of `encoding`, whose declared name `declared` is where the
// program does not read it. Its place goes after `what`; a byte's refusal says
// how to mend the file.
CharacterFault NoCharacterFault(size_t offset, const std::string& what, TextEncoding encoding,
                                std::string_view declared, bool byte) {
  CharacterFault fault;
  fault.offset = offset;
  std::string rest;
  if (encoding == TextEncoding::Unsupported) {
    fault.message = "the document declares \"" + ShownFileText(declared) +
                    "\", an encoding the program does not read, and " + what;
    rest = " is not ASCII";
  } else {
    fault.message = Damaged(what);
    rest = " is no character in " + std::string(TraitsOf(encoding).name) +
           ", the encoding it is read in";
  }
  fault.placeAt = fault.message.size();
  fault.message += rest;
  if (byte) fault.message += kMend;
  return fault;
}

std::string NotAllowed(char32_t code) {
  return Damaged("it holds the character " + ShownCharacter(code) + ", which XML does not allow");
}

}  // namespace

TextEncoding EncodingOf(std::string_view head) {
  if (head.size() >= 4) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(head[k]); };
    const unsigned char b0 = b(0), b1 = b(1), b2 = b(2), b3 = b(3);
    // A byte order mark.
    if (b0 == 0 && b1 == 0 && b2 == 0xFE && b3 == 0xFF) return TextEncoding::Utf32Be;
    if (b0 == 0xFF && b1 == 0xFE && b2 == 0 && b3 == 0) return TextEncoding::Utf32Le;
    if (b0 == 0xFE && b1 == 0xFF) return TextEncoding::Utf16Be;
    if (b0 == 0xFF && b1 == 0xFE) return TextEncoding::Utf16Le;
    if (b0 == 0xEF && b1 == 0xBB && b2 == 0xBF) return TextEncoding::Utf8;
    // "<", "<?" in each encoding.
    if (b0 == 0 && b1 == 0 && b2 == 0 && b3 == '<') return TextEncoding::Utf32Be;
    if (b0 == '<' && b1 == 0 && b2 == 0 && b3 == 0) return TextEncoding::Utf32Le;
    if (b0 == 0 && b1 == '<') return TextEncoding::Utf16Be;
    if (b0 == '<' && b1 == 0) return TextEncoding::Utf16Le;
  }
  const std::string_view named = DeclaredEncoding(head);
  if (named.empty()) return TextEncoding::Utf8;
  for (const auto& known : kEncodingNames) {
    if (tesqa::EqualsIgnoreCase(named, known.name)) return known.encoding;
  }
  return TextEncoding::Unsupported;
}

namespace {

template <TextEncoding kEncoding>
inline uint32_t UnitAt(const unsigned char* p) {
  if constexpr (kEncoding == TextEncoding::Utf16Le) return uint32_t{p[0]} | uint32_t{p[1]} << 8;
  if constexpr (kEncoding == TextEncoding::Utf16Be) return uint32_t{p[0]} << 8 | uint32_t{p[1]};
  if constexpr (kEncoding == TextEncoding::Utf32Le) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

}  // namespace

void Utf8Conversion::Refuse(const char* out, NoCharacter what, uint32_t value) {
  if (fault_) return;
  const std::string text = what == NoCharacter::LoneSurrogate
                               ? "the surrogate " + HexText(value, 4) + " without its pair"
                           : what == NoCharacter::Unit ? "the unit " + HexText(value, 8)
                           : what == NoCharacter::Byte
                               ? "the byte " + HexText(value, 2)
                               : std::string("the unit cut short at its end");
  fault_ = NoCharacterFault(written_ + static_cast<size_t>(out - start_), text, encoding_, {},
                            what == NoCharacter::Byte);
}

template <TextEncoding kEncoding>
char* Utf8Conversion::Units(const unsigned char* in, size_t units, char* out) {
  constexpr bool kSurrogates =
      kEncoding == TextEncoding::Utf16Le || kEncoding == TextEncoding::Utf16Be;
  constexpr size_t kUnit = TraitsOf(kEncoding).unit;
  // Runs of ASCII, most of any document, eight bytes at a time: a word of
  // characters below 0x80 has none of the bits of kNotAscii.
  constexpr uint64_t kNotAscii = kEncoding == TextEncoding::Utf16Le   ? 0xFF80FF80FF80FF80
                                 : kEncoding == TextEncoding::Utf16Be ? 0x80FF80FF80FF80FF
                                 : kEncoding == TextEncoding::Utf32Le ? 0xFFFFFF80FFFFFF80
                                                                      : 0x80FFFFFF80FFFFFF;
  constexpr size_t kPerWord = 8 / kUnit;
  constexpr size_t kLow = kEncoding == TextEncoding::Utf16Be   ? 1
                          : kEncoding == TextEncoding::Utf32Be ? 3
                                                               : 0;  // the byte of the character
  uint32_t lead = lead_;  // held here: a store through `out` may change any member
  for (size_t k = 0; k < units;) {
    if (lead == 0 && units - k >= kPerWord) {
      uint64_t word = 0;
      std::memcpy(&word, in, 8);
      if ((word & kNotAscii) == 0) {
        // The byte of each character moved next to the one before.
        uint64_t characters = word >> (8 * kLow);
        if constexpr (kUnit == 2) {
          characters &= 0x00FF00FF00FF00FF;
          characters = (characters | characters >> 8) & 0x0000FFFF0000FFFF;
          characters = (characters | characters >> 16) & 0xFFFFFFFF;
        } else {
          characters &= 0x000000FF000000FF;
          characters = (characters | characters >> 24) & 0xFFFF;
        }
        std::memcpy(out, &characters, kPerWord);
        out += kPerWord;
        k += kPerWord;
        in += 8;
        continue;
      }
    }
    const uint32_t u = UnitAt<kEncoding>(in);
    ++k;
    in += kUnit;
    if constexpr (kSurrogates) {
      if (lead != 0) {
        const uint32_t first = std::exchange(lead, 0);
        if (u - 0xDC00 < 0x400) {
          out = tesqa::PutUtf8(0x10000 + ((first & 0x3FF) << 10) + (u & 0x3FF), out);
          continue;
        }
        Refuse(out, NoCharacter::LoneSurrogate, first);
      }
      if (u - 0xD800 < 0x400) {
        lead = u;
        continue;
      }
      if (u - 0xDC00 < 0x400) {  // the second of a pair without the first
        Refuse(out, NoCharacter::LoneSurrogate, u);
        continue;
      }
    } else if (u >= 0x110000 || u - 0xD800 < 0x800) {
      Refuse(out, NoCharacter::Unit, u);
      continue;
    }
    out = tesqa::PutUtf8(u, out);
  }
  lead_ = lead;
  return out;
}

template <TextEncoding kEncoding>
char* Utf8Conversion::Bytes(const unsigned char* in, size_t units, char* out) {
  // A character is stored whole in one go, a byte past it written over by the
  // next: within the room of MostUtf8Of, whose last byte is spare here.
  constexpr size_t kStore = std::bit_ceil(TraitsOf(kEncoding).mostUtf8);
  static_assert(kStore <= TraitsOf(kEncoding).mostUtf8 + 1);
  const unsigned char* const end = in + units;
  while (in != end) {
    // Runs of ASCII, most of any document, eight bytes at a time.
    uint64_t word = 0;
    if (*in < 0x80 && end - in >= 8 &&
        (std::memcpy(&word, in, 8), (word & 0x8080808080808080) == 0)) {
      std::memcpy(out, in, 8);
      in += 8;
      out += 8;
      continue;
    }
    const uint32_t utf8 = kUtf8OfByte<kEncoding>[*in];
    if (utf8 == 0) {
      Refuse(out, NoCharacter::Byte, *in);
    } else {
      std::memcpy(out, &utf8, kStore);
      out += utf8 >> 24;
    }
    ++in;
  }
  return out;
}

char* Utf8Conversion::Convert(const unsigned char* in, size_t units, char* out) {
  switch (encoding_) {
    case TextEncoding::Utf16Le:
      return Units<TextEncoding::Utf16Le>(in, units, out);
    case TextEncoding::Utf16Be:
      return Units<TextEncoding::Utf16Be>(in, units, out);
    case TextEncoding::Utf32Le:
      return Units<TextEncoding::Utf32Le>(in, units, out);
    case TextEncoding::Utf32Be:
      return Units<TextEncoding::Utf32Be>(in, units, out);
    case TextEncoding::Latin1:
      return Bytes<TextEncoding::Latin1>(in, units, out);
    case TextEncoding::Windows1252:
      return Bytes<TextEncoding::Windows1252>(in, units, out);
    case TextEncoding::Utf8:
    case TextEncoding::Ascii:
    case TextEncoding::Unsupported:
      break;
  }
  std::memcpy(out, in, units);
  return out + units;
}

size_t Utf8Conversion::MostUtf8Of(size_t bytes) const {
  const EncodingTraits& traits = TraitsOf(encoding_);
  // And room for a surrogate pair whose first unit came before.
  return (held_ + bytes) / traits.unit * traits.mostUtf8 + 1;
}

char* Utf8Conversion::Convert(std::string_view bytes, bool whole, char* out) {
  const size_t unit = TraitsOf(encoding_).unit;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t size = bytes.size();
  start_ = out;
  if (held_ > 0) {
    const size_t more = std::min(unit - held_, size);
    std::memcpy(begun_ + held_, in, more);
    held_ += more;
    in += more;
    size -= more;
    if (held_ == unit) {
      out = Convert(begun_, 1, out);
      held_ = 0;
    }
  }
  out = Convert(in, size / unit, out);
  const size_t rest = size % unit;
  std::memcpy(begun_ + held_, in + size - rest, rest);
  held_ += rest;
  if (whole) {  // an incomplete last unit and a surrogate without its pair are left out
    if (lead_ != 0) Refuse(out, NoCharacter::LoneSurrogate, lead_);
    if (held_ > 0) Refuse(out, NoCharacter::UnitCutShort, 0);
    held_ = 0;
    lead_ = 0;
  }
  written_ += static_cast<size_t>(out - start_);
  return out;
}

namespace {

// The size of a UTF-8 character by the top half of its first byte.
constexpr uint8_t kLengthOfLead[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4};

// The bytes looked at together: printable ASCII, tab, line feed and carriage
// return, most of any document, need no look one by one.
constexpr size_t kPlainRun = 64;

// Bytes looked at at once, as the machine's vector registers take them: 16, or
// 32 in the wider registers of most machines.
using Lanes16 = int8_t __attribute__((vector_size(16)));
using Lanes32 = int8_t __attribute__((vector_size(32)));

// The bytes of the lanes at `p` that need a look one by one, into `flagged`:
// those below 0x20 (as signed bytes, those from 0x80 too) but tab, line feed and
// carriage return.
template <typename Lanes>
[[gnu::always_inline]] inline void Flag(const char* p, Lanes& flagged) {
  Lanes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  // 9 | 4 and 13 | 4 are 13, and no other byte gives 13.
  const Lanes layout = ((bytes | 4) == 13) | (bytes == '\n');
  flagged = (bytes < 0x20) & ~layout;
}

// The first byte from `at` that needs a look one by one (Flag), or where fewer
// than kPlainRun bytes are left before `size`.
template <typename Lanes>
[[gnu::always_inline]] inline size_t PastPlain(const char* s, size_t at, size_t size) {
  constexpr size_t kWidth = sizeof(Lanes);
  constexpr size_t kWords = kWidth / 8;
  for (; size - at >= kPlainRun; at += kPlainRun) {
    Lanes any;
    Flag(s + at, any);
    for (size_t k = 1; k < kPlainRun / kWidth; ++k) {
      Lanes flagged;
      Flag(s + at + k * kWidth, flagged);
      any |= flagged;
    }
    uint64_t words[kWords];
    std::memcpy(words, &any, sizeof words);
    uint64_t anyWord = 0;
    for (const uint64_t word : words) anyWord |= word;
    if (anyWord == 0) continue;
    for (size_t k = 0;; ++k) {  // the first one flagged
      Lanes flagged;
      Flag(s + at + k * kWidth, flagged);
      std::memcpy(words, &flagged, sizeof words);
      for (size_t w = 0; w < kWords; ++w) {
        if (words[w] != 0) {
          return at + k * kWidth + 8 * w + static_cast<size_t>(std::countr_zero(words[w])) / 8;
        }
      }
    }
  }
  return at;
}

#if defined(__x86_64__)
// In the wider registers of a machine that has them.
[[gnu::target("avx2")]] size_t PastPlainWide(const char* s, size_t at, size_t size) {
  return PastPlain<Lanes32>(s, at, size);
}
size_t PastPlainNarrow(const char* s, size_t at, size_t size) {
  return PastPlain<Lanes16>(s, at, size);
}
#endif

using PastPlainRoad = size_t (*)(const char*, size_t, size_t);

// PastPlain in the machine's widest registers, or in the narrowest.
PastPlainRoad PastPlainIn(bool narrowest) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return narrowest || !__builtin_cpu_supports("avx2") ? PastPlainNarrow : PastPlainWide;
#else
  (void)narrowest;
  return PastPlain<Lanes16>;
#endif
}

PastPlainRoad& PastPlainInUse() {
  static PastPlainRoad road = PastPlainIn(false);
  return road;
}

size_t PastPlainBytes(const char* s, size_t at, size_t size) {
  return PastPlainInUse()(s, at, size);
}

}  // namespace

void UseNarrowVectorsOnly(bool narrow) {
  PastPlainInUse() = PastPlainIn(narrow);
}

void CharacterCheck::RefuseCharacter(size_t at, char32_t code) {
  fault_ = CharacterFault{at, NotAllowed(code)};
}

void CharacterCheck::RefuseByte(std::string_view text, size_t at) {
  const std::string_view declared =
      encoding_ == TextEncoding::Unsupported ? DeclaredEncoding(text) : std::string_view();
  fault_ = NoCharacterFault(at, "the byte " + HexText(static_cast<unsigned char>(text[at]), 2),
                            encoding_, declared, true);
}

size_t CharacterCheck::Utf8At(std::string_view text, size_t at, bool whole) {
  // A character the next bytes may complete waits for them.
  if (!whole && text.size() - at < 4) return 0;
  char32_t code = 0;
  const size_t length = tesqa::DecodeUtf8(text.substr(at), code);
  if (length == 0) {
    RefuseByte(text, at);
  } else if (!IsXmlCharacter(code)) {
    RefuseCharacter(at, code);
    return 0;
  }
  return length;
}

void CharacterCheck::Check(std::string_view text, bool whole) {
  if (fault_) return;
  const char* const s = text.data();
  const size_t size = text.size();
  auto byteAt = [s](size_t at) { return static_cast<unsigned char>(s[at]); };
  size_t at = at_;
  while (at < size) {
    at = PastPlainBytes(s, at, size);
    if (at == size) break;
    const unsigned char c = byteAt(at);
    if (c < 0x80) {
      if (!IsXmlCharacter(c)) return RefuseCharacter(at, c);
      ++at;
      continue;
    }
    // A run of characters from 0x80 (a name in another script) one by one.
    switch (encoding_) {
      case TextEncoding::Utf8:
        do {
          const size_t length = Utf8At(text, at, whole);
          if (length == 0) {  // refused, or to be completed by the next bytes
            at_ = at;
            return;
          }
          at += length;
        } while (at < size && byteAt(at) >= 0x80);
        break;
      case TextEncoding::Ascii:
      case TextEncoding::Unsupported:
        return RefuseByte(text, at);
      default:
        // Converted: whole characters, of which only U+FFFE and U+FFFF (EF BF BE
        // and EF BF BF) are none XML allows.
        do {
          const unsigned char lead = byteAt(at);
          if (lead == 0xEF && byteAt(at + 1) == 0xBF && (byteAt(at + 2) | 1) == 0xBF) {
            return RefuseCharacter(at, 0xFFFE | (byteAt(at + 2) & 1));
          }
          at += kLengthOfLead[lead >> 4];
        } while (at < size && byteAt(at) >= 0x80);
        break;
    }
  }
  at_ = at;
}

bool IsXmlText(std::string_view text) {
  CharacterCheck check;
  check.Check(text, true);
  return !check.Fault();
}

namespace {

// Asks the system to back a large buffer with large pages: the first touch of
// 64 MB in small pages costs more than its reading and parsing together.
void GiveLargePages(char* buffer, size_t size) {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(buffer) + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A buffer of the XML library's, which a document parsed in place owns.
struct LibraryFree {
  void operator()(char* buffer) const { pugi::get_memory_deallocation_function()(buffer); }
};
using LibraryBuffer = std::unique_ptr<char, LibraryFree>;

LibraryBuffer Allocate(size_t size) {
  LibraryBuffer buffer(
      static_cast<char*>(pugi::get_memory_allocation_function()(size > 0 ? size : 1)));
  if (!buffer) throw std::bad_alloc();
  GiveLargePages(buffer.get(), size);
  return buffer;
}

// Whether the byte ends a name in a tag.
bool EndsName(char c) {
  return IsDeclarationBlank(static_cast<unsigned char>(c)) || c == '/' || c == '>' || c == '=' ||
         c == '<' || c == '"' || c == '\'';
}

// Where the character just after `before`, a document's text up to it, lies, as
// a message says it: in the element that holds it, or, inside a tag, in the name
// as far as it goes or in an attribute's value. Only a refusal asks, so the text
// is scanned from its start: the names of the open elements on a stack, past
// comments, CDATA sections, processing instructions, declarations and quoted
// values.
std::string PlaceOf(std::string_view before) {
  constexpr size_t kNone = std::string_view::npos;
  const std::string_view t = before;
  const size_t n = t.size();
  std::vector<std::string_view> open;
  bool rooted = false;
  auto name = [](std::string_view text) { return ShownFileText(text); };
  auto within = [&] {
    if (!open.empty()) return "in <" + name(open.back()) + ">";
    return std::string(rooted ? "after the root element" : "before the root element");
  };
  auto past = [&](size_t from, std::string_view end) {
    const size_t at = from < n ? t.find(end, from) : kNone;
    return at == kNone ? kNone : at + end.size();
  };
  auto nameEnd = [&](size_t from) {
    while (from < n && !EndsName(t[from])) ++from;
    return from;
  };
  auto blanks = [&](size_t from) {
    while (from < n && IsDeclarationBlank(static_cast<unsigned char>(t[from]))) ++from;
    return from;
  };
  for (size_t i = 0;;) {
    i = t.find('<', i);
    if (i == kNone) return within();
    const std::string_view rest = t.substr(i);
    size_t next = 0;
    if (rest.starts_with("<!--")) {
      next = past(i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      next = past(i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      next = past(i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      // A document type declaration, its internal subset between "[" and "]".
      next = t.find_first_of("[>", i);
      if (next != kNone) next = t[next] == '>' ? next + 1 : past(past(next, "]"), ">");
    } else if (rest.starts_with("</")) {
      const size_t end = nameEnd(i + 2);
      if (end == n) return "in an end tag, after \"</" + name(t.substr(i + 2)) + "\"";
      next = past(end, ">");
      if (!open.empty()) open.pop_back();
    } else if (i + 1 < n && !kBeginsName[static_cast<unsigned char>(t[i + 1])]) {
      next = i + 1;  // opens nothing
    } else {
      const size_t end = nameEnd(i + 1);
      const std::string_view element = t.substr(i + 1, end - i - 1);
      if (end == n) return "in an element name, after \"<" + name(element) + "\"";
      const std::string of = " of <" + name(element) + ">";
      for (i = end;;) {
        i = blanks(i);
        if (i == n) return "in an attribute name" + of;
        if (t[i] == '>' || t.substr(i, 2) == "/>") {
          if (t[i] == '>') open.push_back(element);
          rooted = true;
          next = i + (t[i] == '>' ? 1 : 2);
          break;
        }
        const size_t attribute = i;
        i = nameEnd(i);
        const std::string_view attributeName = t.substr(attribute, i - attribute);
        if (i == n) return "in an attribute name" + of + ", after \"" + name(attributeName) + "\"";
        if (i == attribute) {
          ++i;  // a byte out of place: the parser refuses it
          continue;
        }
        i = blanks(i);
        if (i < n && t[i] == '=') i = blanks(i + 1);
        const std::string value =
            "in the value of the attribute \"" + name(attributeName) + "\"" + of;
        if (i == n) return value;
        if (t[i] == '"' || t[i] == '\'') {
          i = t.find(t[i], i + 1);
          if (i == kNone) return value;
          ++i;
        }
      }
    }
    if (next == kNone) return within();  // in a comment or such, or at the end of a tag
    i = next;
  }
}

// `fault` as the error that refuses the document of `text` (its text in UTF-8
// so far), naming where the fault lies.
[[noreturn]] void Refuse(const CharacterFault& fault, std::string_view text) {
  std::string message = fault.message;
  if (fault.placeAt != std::string::npos) {
    message.insert(fault.placeAt, " " + PlaceOf(text.substr(0, fault.offset)));
  }
  tesqa::FormatError error(message);
  error.SetOffset(static_cast<std::ptrdiff_t>(fault.offset));
  throw error;
}

// The first in the document of the faults found; at one place, the first given
// says the most.
const CharacterFault* FirstFault(std::initializer_list<const std::optional<CharacterFault>*> all) {
  const CharacterFault* first = nullptr;
  for (const auto* fault : all) {
    if (*fault && (first == nullptr || (*fault)->offset < first->offset)) first = &**fault;
  }
  return first;
}

// The document of `bytes` in UTF-8, in a buffer of the XML library's, its size in
// `written`: read a chunk at a time, each converted once straight into the
// buffer (a document in UTF-8 read into it), its markup counted and its
// characters checked as the text grows. A document of far too much markup
// holds only what was read of it until then.
LibraryBuffer ReadText(DocumentBytes& bytes, size_t& written) {
  const size_t size = bytes.Size();
  // The head tells the encoding.
  const size_t head = std::min(kReadPartBytes, size);
  const auto chunk = std::make_unique_for_overwrite<char[]>(std::max<size_t>(head, 1));
  bytes.ReadAt(chunk.get(), head, 0);
  const TextEncoding encoding = EncodingOf({chunk.get(), head});
  const bool asWritten = ReadAsWritten(encoding);
  Utf8Conversion conversion(encoding);
  LibraryBuffer text = Allocate(conversion.MostUtf8Of(size));
  char* const out = text.get();
  CharacterCheck check(encoding);
  MarkupCount markup;
  written = 0;
  for (size_t held = 0, n = head;; n = std::min(kReadPartBytes, size - held)) {
    const char* in = chunk.get();
    if (held > 0) {
      char* const into = asWritten ? out + held : chunk.get();
      bytes.ReadAt(into, n, held);
      in = into;
    } else if (asWritten) {
      std::memcpy(out, in, n);
    }
    held += n;
    const bool whole = held == size;
    written = asWritten
                  ? held
                  : static_cast<size_t>(conversion.Convert({in, n}, whole, out + written) - out);
    const std::string_view utf8(out, written);
    check.Check(utf8, whole);
    const size_t count = markup.Count(utf8, whole);
    if (const CharacterFault* fault =
            FirstFault({&conversion.Fault(), &check.Fault(), &markup.Fault()})) {
      Refuse(*fault, utf8);
    }
    if (count > kMaxDocumentMarkup) {
      throw tesqa::FormatError("it holds more elements, attributes and other nodes than the " +
                               std::to_string(kMaxDocumentMarkup) +
                               " that any QA export or physics file may hold");
    }
    if (whole) break;
  }
  bytes.ExpectUnchanged();
  return text;
}

// Bytes held in memory.
class HeldBytes : public DocumentBytes {
 public:
  explicit HeldBytes(std::string_view bytes) : bytes_(bytes) {}
  size_t Size() const override { return bytes_.size(); }
  void ReadAt(char* into, size_t size, size_t offset) override {
    if (size > 0) std::memcpy(into, bytes_.data() + offset, size);
  }
  void ExpectUnchanged() override {}

 private:
  std::string_view bytes_;
};

}  // namespace

size_t ParseDocument(DocumentBytes& bytes, pugi::xml_document& doc) {
  doc.reset();
  size_t size = 0;
  LibraryBuffer text = ReadText(bytes, size);
  // The document owns the buffer from here on, parsed or not. Its encoding is
  // given: the parser would read a declaration of Latin-1 as its own.
  const pugi::xml_parse_result result =
      doc.load_buffer_inplace_own(text.release(), size, kXmlParseOptions, pugi::encoding_utf8);
  if (result) return size;
  doc.reset();
  tesqa::XmlError error(std::string("XML error: ") + result.description());
  error.SetOffset(result.offset);
  throw error;
}

size_t ParseDocument(std::string_view bytes, pugi::xml_document& doc) {
  HeldBytes held(bytes);
  return ParseDocument(held, doc);
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

namespace {

bool HoldsAnElement(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return true;
  }
  return false;
}

// The bytes of the texts of `doc`'s elements, but those of only blanks, most of
// which are layout.
size_t TextBytes(const pugi::xml_document& doc) {
  struct : pugi::xml_tree_walker {
    size_t bytes = 0;
    bool for_each(pugi::xml_node& node) override {
      if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
          !tesqa::IsBlankCString(node.value())) {
        bytes += std::strlen(node.value());
      }
      return true;
    }
  } texts;
  const_cast<pugi::xml_document&>(doc).traverse(texts);
  return texts.bytes;
}

}  // namespace

void KeepCompact(pugi::xml_document& doc, size_t textBytes) {
  // A copy of texts that are most of what was read would give little back, and
  // would hold both at once.
  if (TextBytes(doc) > textBytes / 2) return;
  pugi::xml_document kept;
  // Blanks beside elements are layout; in a value they are part of its text.
  std::vector<bool> layout{true};
  // Without recursion: a document may nest as deep as its markup allows.
  pugi::xml_node from = doc.first_child();
  pugi::xml_node into = kept;
  while (from) {
    pugi::xml_node copy;
    if (from.type() == pugi::node_element) {
      copy = into.append_child(from.name());
      for (const pugi::xml_attribute attribute : from.attributes()) copy.append_copy(attribute);
    } else if (from.type() != pugi::node_pcdata || !layout.back() ||
               !tesqa::IsBlankCString(from.value())) {
      into.append_copy(from);
    }
    if (copy && from.first_child()) {
      layout.push_back(HoldsAnElement(from));
      from = from.first_child();
      into = copy;
      continue;
    }
    while (from && !from.next_sibling()) {
      from = from.parent();
      into = into.parent();
      layout.pop_back();
      if (from.type() == pugi::node_document) from = pugi::xml_node();
    }
    if (from) from = from.next_sibling();
  }
  doc = std::move(kept);
}

namespace {

// How many bytes of `bytes` equal `a` or `b`.
size_t CountBytes(std::string_view bytes, char a, char b) {
  // Eight bytes at a time: a byte equal to one sought becomes 0 in the word
  // XORed with it, and each zero byte gives a 1 in its lane of `hits`; the
  // lanes are added up before any can pass 255.
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  auto zeroBytes = [](uint64_t x) { return ~(((x & kLow7) + kLow7) | x) >> 7 & kOnes; };
  size_t count = 0;
  size_t at = 0;
  while (bytes.size() - at >= 8) {
    uint64_t hits = 0;
    for (int round = 0; round < 127 && bytes.size() - at >= 8; ++round, at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, 8);
      hits += zeroBytes(word ^ (kOnes * static_cast<unsigned char>(a))) +
              zeroBytes(word ^ (kOnes * static_cast<unsigned char>(b)));
    }
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    const uint64_t pairs = (hits & kEvenBytes) + (hits >> 8 & kEvenBytes);
    count += static_cast<size_t>((pairs * 0x0001000100010001) >> 48);
  }
  for (; at < bytes.size(); ++at) count += (bytes[at] == a) + (bytes[at] == b);
  return count;
}

}  // namespace

size_t LineAt(std::string_view bytes, size_t offset) {
  const std::string_view before = bytes.substr(0, std::min(offset, bytes.size()));
  // A line ends in LF, CR LF or a CR alone, as the writer's system ends it.
  size_t ends = CountBytes(before, '\n', '\r');
  for (size_t cr = before.find('\r'); cr != std::string_view::npos;
       cr = before.find('\r', cr + 1)) {
    ends -= cr + 1 < bytes.size() && bytes[cr + 1] == '\n';
  }
  return ends + 1;
}

size_t LineOf(DocumentBytes& bytes, size_t offset) {
  const size_t size = bytes.Size();
  std::string read(std::min(kReadPartBytes, size), '\0');
  bytes.ReadAt(read.data(), read.size(), 0);
  size_t done = read.size();
  Utf8Conversion conversion(EncodingOf(read));
  std::string text;  // in UTF-8, from `at` on
  size_t at = 0;
  size_t ends = 0;
  for (;;) {
    const bool whole = done == size;
    const size_t kept = text.size();
    text.resize(kept + conversion.MostUtf8Of(read.size()));
    text.resize(
        static_cast<size_t>(conversion.Convert(read, whole, text.data() + kept) - text.data()));
    // The last byte waits for what follows: a CR there may end its line with an LF.
    const size_t held = text.size();
    const size_t counted = std::min(offset - at, whole ? held : held - (held > 0));
    ends += LineAt(text, counted) - 1;
    at += counted;
    text.erase(0, counted);
    if (at == offset || whole) break;
    read.resize(std::min(kReadPartBytes, size - done));
    bytes.ReadAt(read.data(), read.size(), done);
    done += read.size();
  }
  return ends + 1;
}

}  // namespace Module1
