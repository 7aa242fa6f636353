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

// A character a document may not hold, where it first stands: at an offset in
// its text in UTF-8 as the parser reads it, and what a message says of it.
struct CharacterFault {
  size_t offset = 0;
  std::string message;
};

// The markup of a document's UTF-8 (or other 8-bit) bytes, counted as they
// arrive: each element by the "<" of its start tag and of its end tag, each
// comment, CDATA section, processing instruction and document type declaration
// by the "<" that opens it, and each attribute by the "=" in its tag. What a
// comment, a CDATA section, a processing instruction, a document type
// declaration or an attribute value (quoted, after its "=") holds is not markup,
// and neither is text. A "<" that opens nothing a parser takes is not counted
// (the parser refuses the document there).
//
// On its way it follows each character reference ("&#...;") of a text or an
// attribute value as the parser reads one, and keeps the first that refers to a
// character XML does not allow (Fault): the parser would give a value the
// character, and a NUL would cut it short.
class MarkupCount {
 public:
  // Counts what `bytes` adds to the bytes of the earlier calls, which it begins
  // with (after those Forget dropped); `whole` once no more will come. Returns
  // the count so far.
  size_t Count(std::string_view bytes, bool whole);
  // How many of the first of the `size` bytes last counted it never looks at
  // again.
  size_t Settled(size_t size) const;
  // The bytes given from now on begin `settled` (at most Settled) bytes later.
  void Forget(size_t settled) {
    at_ -= settled;
    forgotten_ += settled;
  }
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
    return ampersand_ < forgotten_ + to && NextAmpersand(bytes, from) < to;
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
  size_t refAt_ = 0;      // where its "&" stands, from the first byte given
  std::string refText_;   // as written, its first bytes
  size_t forgotten_ = 0;  // the bytes given before the first given now
  // The first "&" the last search found, or where it ended finding none.
  size_t ampersand_ = 0;
  bool ampersandFound_ = false;
  std::optional<CharacterFault> fault_;
};

// How a document's characters are written, told from its first bytes as the
// parser tells it: by a byte order mark, by the "<" or "<?" it begins with in
// UTF-16 or UTF-32, or by an XML declaration that names Latin-1
// (encoding="ISO-8859-1" or "latin1"); and windows-1252 where its declaration
// names it (encoding="windows-1252" or "cp1252"), which the program turns into
// UTF-8 for the parser. Anything else is UTF-8.
enum class TextEncoding : uint8_t { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Latin1, Windows1252 };
TextEncoding EncodingOf(std::string_view head);

// A text in UTF-8 made as its bytes arrive: room is given without being written
// first, as a conversion writes every byte it keeps.
class Utf8Buffer {
 public:
  std::string_view View() const { return {data_.get(), size_}; }
  size_t Size() const { return size_; }
  // Room for `more` bytes after the text; where they go. Only EndAt makes them
  // part of it.
  char* Room(size_t more);
  // The text now ends at `end`, within the room last given.
  void EndAt(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  // Drops the first `count` bytes.
  void Erase(size_t count);

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A document's text in another encoding turned into UTF-8 as its bytes arrive,
// character for character as the parser turns it: a code unit or a surrogate
// pair split between two calls is converted once whole, and a surrogate without
// its pair, like an incomplete last unit, is left out. What is no character of
// the encoding (a surrogate without its pair, a UTF-32 unit beyond U+10FFFF or a
// surrogate, a byte windows-1252 leaves undefined, an incomplete last unit) is
// kept as the first fault (Fault), at its place in the UTF-8.
class Utf8Conversion {
 public:
  explicit Utf8Conversion(TextEncoding encoding) : encoding_(encoding) {}
  // Appends to `utf8` the characters that `bytes`, which follow those of the
  // earlier calls, complete; `whole` once no more will come.
  void Convert(std::string_view bytes, bool whole, Utf8Buffer& utf8);
  // As above, written at `out`, which has room for MostUtf8Of(bytes.size())
  // bytes; the end.
  char* Convert(std::string_view bytes, bool whole, char* out);
  size_t MostUtf8Of(size_t bytes) const;
  const std::optional<CharacterFault>& Fault() const { return fault_; }

 private:
  // Writes the characters of `units` whole units at `in` to `out`; the end.
  char* Convert(const unsigned char* in, size_t units, char* out);
  template <TextEncoding kEncoding>
  char* Units(const unsigned char* in, size_t units, char* out);
  // Keeps the first fault: a unit at `out` that is no character of the encoding,
  // `value` the unit or byte.
  enum class Stray : uint8_t { Surrogate, Unit, Byte, CutShort };
  [[gnu::cold, gnu::noinline]] void NoCharacter(const char* out, Stray stray, uint32_t value);

  TextEncoding encoding_;
  unsigned char begun_[4] = {};  // the bytes of a unit begun
  size_t held_ = 0;
  uint32_t lead_ = 0;            // a high surrogate waiting for its pair
  size_t written_ = 0;           // the UTF-8 of the earlier calls
  const char* start_ = nullptr;  // where this call writes
  std::optional<CharacterFault> fault_;
};

// The characters of a document's text in UTF-8, as the parser reads it, checked
// as they arrive: a byte that begins no UTF-8 character, and a character that
// XML does not allow (a control character but tab, line feed and carriage
// return, U+FFFE, U+FFFF), is kept as the first fault (Fault) at its place.
class CharacterCheck {
 public:
  CharacterCheck() = default;
  // `readIn`: how messages name the encoding the document is read in.
  explicit CharacterCheck(std::string readIn) : readIn_(std::move(readIn)) {}
  // Checks what `bytes` adds to the bytes of the earlier calls, which it begins
  // with (after those Forget dropped); `whole` once no more will come.
  void Check(std::string_view bytes, bool whole);
  // How many of the bytes last checked it never looks at again.
  size_t Settled() const { return at_; }
  void Forget(size_t settled) {
    at_ -= settled;
    forgotten_ += settled;
  }
  const std::optional<CharacterFault>& Fault() const { return fault_; }

 private:
  void Refuse(size_t at, std::string message);

  std::string readIn_;
  size_t at_ = 0;  // the first byte not yet checked
  size_t forgotten_ = 0;
  std::optional<CharacterFault> fault_;
};

// Whether `text` is UTF-8 of characters XML allows (CharacterCheck): what a
// document may hold.
bool IsXmlText(std::string_view text);

// The markup of a document in whichever encoding the parser reads it, counted
// as its bytes arrive by the rules of MarkupCount, on its characters as the
// parser will read them: a document in UTF-16, UTF-32, Latin-1 or windows-1252
// is converted as it arrives, a few bytes held at a time, never whole. Its
// characters are checked on the way (Utf8Conversion, CharacterCheck and the
// references of MarkupCount).
class DocumentMarkupCount {
 public:
  // As MarkupCount::Count; `bytes` always begins with the document's first.
  size_t Count(std::string_view bytes, bool whole);
  // The first character found so far that the document may not hold, or null.
  const CharacterFault* Fault() const;

 private:
  MarkupCount markup_;
  CharacterCheck check_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  bool told_ = false;  // whether encoding_ is known
  Utf8Conversion conversion_{TextEncoding::Utf8};
  Utf8Buffer utf8_;       // converted, from the first byte the count may look at again
  size_t converted_ = 0;  // of the document's bytes
};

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

// Reads the document of `bytes` once into a buffer that `doc` then owns,
// counting its markup as the bytes arrive (DocumentMarkupCount), and parses it in
// place with kXmlParseOptions (a document in windows-1252 turned into UTF-8
// first). A document holding more than kMaxDocumentMarkup, or a character it may
// not hold (DocumentMarkupCount::Fault), is refused as soon as that is found
// (tesqa::FormatError, at the character's place), before any tree is built, in
// whatever encoding; a document that does not parse is a
// tesqa::XmlError "XML error: <message>" at its place (an offset in its text as
// the parser reads it: LineOf). Either way, and when `bytes` throws, `doc` is
// left empty; the caller gives the memory of a large one back to the system
// (ReleaseFreedMemory).
void ParseDocument(DocumentBytes& bytes, pugi::xml_document& doc);
// As above, for bytes held in memory.
void ParseDocument(std::string_view bytes, pugi::xml_document& doc);

// Gives the memory freed after a large document back to the system.
void ReleaseFreedMemory();

// Keeps of a document read what it says: its elements, attributes and texts, in
// memory of their own, without the blanks between elements and without the
// bytes it was read from (a large comment or padding is not held on to).
void KeepCompact(pugi::xml_document& doc);

// The line, from 1, of the byte at `offset` of `bytes`; a line ends in LF, CR LF
// or a CR alone.
size_t LineAt(std::string_view bytes, size_t offset);

// The line, from 1, of a place the parser gives (a parse error's offset, a
// node's) in the document of `bytes`: an offset in its text in UTF-8, as the
// parser reads it whatever the encoding of its bytes. Throws as `bytes` does.
size_t LineOf(DocumentBytes& bytes, size_t offset);

}  // namespace Module1
