#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The markup of a document's UTF-8 (or other 8-bit) bytes, counted as they
// arrive: each element by the "<" of its start tag and of its end tag, each
// comment, CDATA section, processing instruction and document type declaration
// by the "<" that opens it, and each attribute by the "=" in its tag. What a
// comment, a CDATA section, a processing instruction, a document type
// declaration or an attribute value (quoted, after its "=") holds is not markup,
// and neither is text. A "<" that opens nothing a parser takes is not counted
// (the parser refuses the document there).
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
  void Forget(size_t settled) { at_ -= settled; }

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

  In in_ = In::Text;
  char quote_ = 0;
  size_t at_ = 0;  // the first byte not yet looked at
  size_t count_ = 0;
  size_t groups_ = 0;
  size_t ignored_ = 0;
};

// How a document's characters are written, told from its first bytes as the
// parser tells it: by a byte order mark, by the "<" or "<?" it begins with in
// UTF-16 or UTF-32, or by an XML declaration that names Latin-1
// (encoding="ISO-8859-1" or "latin1"); anything else is UTF-8.
enum class TextEncoding : uint8_t { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Latin1 };
TextEncoding EncodingOf(std::string_view head);

// A document's text in another encoding turned into UTF-8 as its bytes arrive,
// character for character as the parser turns it: a code unit or a surrogate
// pair split between two calls is converted once whole, and a surrogate without
// its pair, like an incomplete last unit, is left out.
class Utf8Conversion {
 public:
  explicit Utf8Conversion(TextEncoding encoding) : encoding_(encoding) {}
  // Appends to `utf8` the characters that `bytes`, which follow those of the
  // earlier calls, complete; `whole` once no more will come.
  void Convert(std::string_view bytes, bool whole, std::string& utf8);

 private:
  // Writes the characters of `units` whole units at `in` to `out`; the end.
  char* Convert(const unsigned char* in, size_t units, char* out);
  template <TextEncoding kEncoding>
  char* Units(const unsigned char* in, size_t units, char* out);

  TextEncoding encoding_;
  unsigned char begun_[4] = {};  // the bytes of a unit begun
  size_t held_ = 0;
  uint32_t lead_ = 0;  // a high surrogate waiting for its pair
};

// The markup of a document in whichever encoding the parser reads it, counted
// as its bytes arrive by the rules of MarkupCount, on its characters as the
// parser will read them: a document in UTF-16, UTF-32 or Latin-1 is converted
// as it arrives, a few bytes held at a time, never whole.
class DocumentMarkupCount {
 public:
  // As MarkupCount::Count; `bytes` always begins with the document's first.
  size_t Count(std::string_view bytes, bool whole);

 private:
  MarkupCount markup_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  bool told_ = false;  // whether encoding_ is known
  Utf8Conversion conversion_{TextEncoding::Utf8};
  std::string utf8_;      // converted, from the first byte the count may look at again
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
// place with kXmlParseOptions. A document holding more than kMaxDocumentMarkup is
// refused as soon as the count passes it (tesqa::FormatError), before any tree is
// built, in whatever encoding; a document that does not parse is a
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
