#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "model/Errors.h"

// How the bytes of a document become its tree: read once into the buffer the
// tree will own, their markup counted as they arrive, a document of far too much
// markup refused before any tree is built.
namespace Module1 {

// The most markup a document may hold: its elements and other nodes, each
// opened by a "<", and its attributes, each given by a "=". The largest
// documents the planning product writes hold about 40 000 (1000 seed slots of
// some 20 values each, written as start and end tags; a physics of 1000 curves
// about 30 000): twelve times that bounds what any document can cost (at most
// about a million nodes, some 70 MB of tree) far below the size bound.
inline constexpr size_t kMaxDocumentMarkup = 500'000;

// The size from which the memory a document's tree and bytes leave behind is
// worth giving back to the system, and a document kept once read is worth
// copying without its bytes; below it the heap keeps little.
inline constexpr size_t kLargeDocumentBytes = size_t{1} << 20;

// The bytes of a document read at a time, each part converted, counted and
// checked as it arrives.
inline constexpr size_t kReadPartBytes = size_t{1} << 18;

// A character a document may not hold, where it first stands: at an offset in
// its text in UTF-8 as the parser reads it, and what a message says of it. A
// byte or unit that is no character of its encoding is named where it lies:
// the place (" in <name>") goes into the message at `placeAt`.
struct CharacterFault {
  size_t offset = 0;
  std::string message;
  size_t placeAt = std::string::npos;
};

// The markup of a document's text in UTF-8, counted as it arrives: each element
// by the "<" of its start tag and of its end tag, each comment, CDATA section,
// processing instruction and document type declaration by the "<" that opens
// it, and each attribute by the "=" in its tag. What a comment, a CDATA section,
// a processing instruction, a document type declaration or an attribute value
// (quoted, after its "=") holds is not markup, and neither is text. A "<" that
// opens nothing a parser takes is not counted (the parser refuses the document
// there).
//
// On its way it follows each character reference ("&#...;") of a text or an
// attribute value as the parser reads one, and keeps the first that refers to a
// character XML does not allow (Fault): the parser would give a value the
// character, and a NUL would cut it short.
class MarkupCount {
 public:
  // Counts what `text`, the document's text from its first byte, holds beyond
  // what the earlier calls were given; `whole` once no more will come. Returns
  // the count so far.
  size_t Count(std::string_view text, bool whole);
  // The first character reference to a character XML does not allow, once met.
  const std::optional<CharacterFault>& Fault() const { return fault_; }

 private:
  // Where the count is; those inside a document type declaration last.
  enum class In : uint8_t {
    Text,
    Tag,                 // a start tag, after its name began
    Value,               // after a "=" in it
    Quoted,              // an attribute value, up to quote_
    EndTag,              // up to ">"
    Comment,             // up to "-->"
    Cdata,               // up to "]]>"
    Instruction,         // up to "?>"
    Doctype,             // a document type declaration: groups_ open
    DoctypeQuoted,       // a literal in it, up to quote_
    DoctypeComment,      // up to "-->"
    DoctypeInstruction,  // up to "?>"
    DoctypeIgnored,      // a conditional section, up to its "]]>"; ignored_ more open
  };
  // The bytes before the ">" that ends what `in` skips up to it.
  static std::string_view EndBefore(In in);
  bool Opened(std::string_view bytes, size_t at, bool whole);
  bool Doctype(std::string_view bytes, bool whole);
  // Follows the references in the text or value bytes from `from` to `to`;
  // `ends` when no more of that text or value comes after `to`.
  void References(std::string_view bytes, size_t from, size_t to, bool ends);
  // Goes on with the reference begun, from `at`; where it stopped.
  size_t Reference(std::string_view bytes, size_t at, size_t to);
  // Where the first "&" at or after `from` lies, or the size of `bytes`; `from`
  // never goes back.
  size_t NextAmpersand(std::string_view bytes, size_t from);
  // Whether the bytes from `from` up to `to` hold an "&"; without a call while
  // the last search answers.
  bool MayHoldAmpersand(std::string_view bytes, size_t from, size_t to) {
    return ampersand_ < to && NextAmpersand(bytes, from) < to;
  }

  In in_ = In::Text;
  char quote_ = 0;
  size_t at_ = 0;  // the first byte not yet looked at
  size_t count_ = 0;
  size_t groups_ = 0;
  size_t ignored_ = 0;

  // A reference begun: after its "&", "&#", "&#x", or among its digits.
  enum class Ref : uint8_t { None, Amp, Hash, HexStart, Decimal, Hex };
  Ref ref_ = Ref::None;
  uint32_t refCode_ = 0;  // its digits' value so far, at most kNoCharacter
  size_t refAt_ = 0;      // where its "&" stands
  std::string refText_;   // as written, its first bytes
  // The first "&" the last search found, or where it ended finding none.
  size_t ampersand_ = 0;
  bool ampersandFound_ = false;
  std::optional<CharacterFault> fault_;
};

// How a document's characters are written, told from its first bytes: by a
// byte order mark or by the "<" or "<?" it begins with in UTF-16 or UTF-32;
// otherwise by the encoding its XML declaration names, UTF-8 where it names
// none. Latin-1, windows-1252 and US-ASCII are read under each of their
// registered names; a document that declares any other encoding (Unsupported) is
// read as long as it is ASCII, in which all of them agree.
enum class TextEncoding : uint8_t {
  Utf8,
  Utf16Le,
  Utf16Be,
  Utf32Le,
  Utf32Be,
  Latin1,
  Windows1252,
  Ascii,
  Unsupported,
};
TextEncoding EncodingOf(std::string_view head);

// A document's text in its encoding turned into UTF-8 as its bytes arrive: a
// code unit or a surrogate pair split between two calls is converted once whole.
// What is no character of the encoding (a surrogate without its pair, a UTF-32
// unit beyond U+10FFFF or a surrogate, a byte windows-1252 leaves undefined, an
// incomplete last unit) is left out, and the first is kept as the fault (Fault)
// at its place in the UTF-8. A text in UTF-8, US-ASCII or an unsupported
// encoding is copied as it is: its bytes are checked as they are
// (CharacterCheck).
class Utf8Conversion {
 public:
  explicit Utf8Conversion(TextEncoding encoding) : encoding_(encoding) {}
  // Writes at `out` the UTF-8 of the characters that `bytes`, which follow those
  // of the earlier calls, complete; `whole` once no more will come. `out` has
  // room for MostUtf8Of(bytes.size()) bytes; the end of what was written.
  char* Convert(std::string_view bytes, bool whole, char* out);
  // The most UTF-8 the next `bytes` bytes can give, and the most a whole
  // document of `bytes` bytes gives.
  size_t MostUtf8Of(size_t bytes) const;
  const std::optional<CharacterFault>& Fault() const { return fault_; }

 private:
  // Writes the characters of `units` whole units at `in` to `out`; the end.
  char* Convert(const unsigned char* in, size_t units, char* out);
  template <TextEncoding kEncoding>
  char* Units(const unsigned char* in, size_t units, char* out);
  template <TextEncoding kEncoding>
  char* Bytes(const unsigned char* in, size_t units, char* out);
  // What is no character: `value` the unit or byte.
  enum class NoCharacter : uint8_t { LoneSurrogate, Unit, Byte, UnitCutShort };
  // Keeps the first fault, whose character would have gone at `out`.
  [[gnu::cold, gnu::noinline]] void Refuse(const char* out, NoCharacter what, uint32_t value);

  TextEncoding encoding_;
  unsigned char begun_[4] = {};  // the bytes of a unit begun
  size_t held_ = 0;
  uint32_t lead_ = 0;            // a high surrogate waiting for its pair
  size_t written_ = 0;           // the UTF-8 of the earlier calls
  const char* start_ = nullptr;  // where this call writes
  std::optional<CharacterFault> fault_;
};

// The characters of a document's text in UTF-8, as the parser reads it, checked
// as they arrive: a character that XML does not allow (a control character but
// tab, line feed and carriage return, U+FFFE, U+FFFF) and, in a document read as
// it is written, a byte that is no character of its encoding (a byte that begins
// no UTF-8 character; in US-ASCII or an unsupported encoding, any byte from
// 0x80) are kept as the first fault (Fault) at their place. A text converted to
// UTF-8 (Utf8Conversion) holds only whole characters.
class CharacterCheck {
 public:
  // `encoding`: what the document is written in.
  explicit CharacterCheck(TextEncoding encoding = TextEncoding::Utf8) : encoding_(encoding) {}
  // Checks what `text`, the document's text from its first byte, holds beyond
  // what the earlier calls were given; `whole` once no more will come.
  void Check(std::string_view text, bool whole);
  const std::optional<CharacterFault>& Fault() const { return fault_; }

 private:
  // The UTF-8 character from 0x80 at `at`: its size, or 0 when it is refused or
  // begun only (not `whole`).
  size_t Utf8At(std::string_view text, size_t at, bool whole);
  // Keeps the first fault: the character `code` at `at`, which XML does not
  // allow; the byte at `at` of `text`, which is no character of the encoding.
  [[gnu::cold, gnu::noinline]] void RefuseCharacter(size_t at, char32_t code);
  [[gnu::cold, gnu::noinline]] void RefuseByte(std::string_view text, size_t at);

  TextEncoding encoding_;
  size_t at_ = 0;  // the first byte not yet checked
  std::optional<CharacterFault> fault_;
};

// Whether `text` is UTF-8 of characters XML allows (CharacterCheck): what a
// document may hold.
bool IsXmlText(std::string_view text);

// Where the bytes of a document come from: its file, or bytes held in memory.
class DocumentBytes {
 public:
  virtual ~DocumentBytes() = default;
  // How many bytes the document has.
  virtual size_t Size() const = 0;
  // Fills `into` with the `size` bytes at `offset`. Throws a tesqa::Error when
  // the document cannot give them all.
  virtual void ReadAt(char* into, size_t size, size_t offset) = 0;
  // Throws a tesqa::Error when the document has changed since it was first
  // asked for its size: it holds more bytes, or it is no longer the one it was.
  virtual void ExpectUnchanged() = 0;
};

// Reads the document of `bytes` once, a chunk at a time, into its text in UTF-8
// in a buffer that `doc` then owns (each chunk converted once, Utf8Conversion),
// counting its markup (MarkupCount) and checking its characters
// (CharacterCheck) as the text grows, and parses it in place with
// kXmlParseOptions. A document holding more than kMaxDocumentMarkup, or a
// character it may not hold, is refused as soon as that is found
// (tesqa::FormatError, at the character's place), before any tree is built, in
// whatever encoding; a document that does not parse is a tesqa::XmlError "XML
// error: <message>" at its place (an offset in its text in UTF-8: LineOf).
// Either way, and when `bytes` throws, `doc` is left empty; the caller gives the
// memory of a large one back to the system (ReleaseFreedMemory). Gives the size
// of the text in UTF-8.
size_t ParseDocument(DocumentBytes& bytes, pugi::xml_document& doc);
// As above, for bytes held in memory.
size_t ParseDocument(std::string_view bytes, pugi::xml_document& doc);

// A test's seam: the character check looks at bytes in the narrowest vector
// registers only, as on a machine without wider ones, or again in the widest.
void UseNarrowVectorsOnly(bool narrow);

// Gives the memory freed after a large document back to the system.
void ReleaseFreedMemory();

// Keeps of a document read what it says: its elements, attributes and texts, in
// memory of their own, without the blanks between elements and without the
// bytes it was read from (a large comment or padding is not held on to), unless
// its texts are more than half of the `textBytes` of UTF-8 it was parsed from:
// then the document stays as it is, holding those bytes.
void KeepCompact(pugi::xml_document& doc, size_t textBytes);

// The line, from 1, of the byte at `offset` of `bytes`; a line ends in LF, CR LF
// or a CR alone.
size_t LineAt(std::string_view bytes, size_t offset);

// The line, from 1, of a place the parser gives (a parse error's offset, a
// node's) in the document of `bytes`: an offset in its text in UTF-8, as the
// parser reads it whatever the encoding of its bytes. Throws as `bytes` does.
size_t LineOf(DocumentBytes& bytes, size_t offset);

}  // namespace Module1
