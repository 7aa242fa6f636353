// What a document may cost before it is answered. A document is parsed whole into
// a tree: 64 MB of empty elements made 13 million nodes, seconds on the event
// loop and gigabytes held after their box had closed. Its file is read once into
// the buffer its tree will own, its markup counted as the bytes arrive, and a
// document with far more than any real one holds is refused before any tree is
// built; the tree of a document that does not parse or is refused is freed before
// the user is told.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/Errors.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "model/Physics.h"
#include "model/PlaqueRecords.h"
#include "model/XmlDocument.h"
#include "model/XmlHelpers.h"
#include "support/ResidentMemory.h"
#include "support/TextForms.h"

namespace {

namespace fs = std::filesystem;
using Module1::kMaxDocumentMarkup;
using Module1::TextEncoding;
using tesqa::testing::Characters;
using tesqa::testing::DemoExportXml;
using tesqa::testing::DemoPhysicsXml;
using tesqa::testing::Form;
using tesqa::testing::InForm;
using tesqa::testing::kForms;
using tesqa::testing::kMemoryKeptByTheSanitizer;
using tesqa::testing::ResidentMB;
using tesqa::testing::WriteBytes;
using tesqa::testing::Written;

// The allocations of the XML library, counted: a tree built allocates.
class CountedAllocations {
 public:
  CountedAllocations() {
    count = 0;
    pugi::set_memory_management_functions(Allocate, std::free);
  }
  ~CountedAllocations() { pugi::set_memory_management_functions(std::malloc, std::free); }
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;
  static inline size_t count = 0;

 private:
  static void* Allocate(size_t size) {
    ++count;
    return std::malloc(size);
  }
};

// The most memory this process has held since PeakResidentMBFromNow, in MB.
double PeakResidentMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// The resident memory now, from which PeakResidentMB counts again.
double PeakResidentMBFromNow() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return ResidentMB();
}

// The markup of `text` by the rules of the count, found byte by byte in the whole
// text: each start or end tag, comment, CDATA section, processing instruction and
// document type declaration by its "<", each attribute by its "=", nothing inside
// those, nothing in text.
class ReferenceCount {
 public:
  explicit ReferenceCount(std::string_view text) : t_(text) {}

  size_t Markup() {
    size_t count = 0;
    for (size_t i = 0; i < t_.size();) {
      if (t_[i] != '<') {
        ++i;
      } else if (Starts(i, "<!--")) {
        ++count;
        i = Past(i + 4, "-->");
      } else if (Starts(i, "<![CDATA[")) {
        ++count;
        i = Past(i + 9, "]]>");
      } else if (Starts(i, "<!DOCTYPE")) {
        ++count;
        i = PastDoctype(i + 9);
      } else if (Starts(i, "<?")) {
        ++count;
        i = Past(i + 2, "?>");
      } else if (Starts(i, "</")) {
        ++count;
        i = Past(i + 2, ">");
      } else if (BeginsName(At(i + 1))) {
        ++count;
        i = PastTag(i + 2, count);
      } else {
        ++i;
      }
    }
    return count;
  }

 private:
  static bool BeginsName(int c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
  int At(size_t i) const { return i < t_.size() ? static_cast<unsigned char>(t_[i]) : -1; }
  bool Starts(size_t i, std::string_view what) const { return t_.substr(i, what.size()) == what; }
  size_t Past(size_t from, std::string_view end) const {
    const size_t at = t_.find(end, std::min(from, t_.size()));
    return at == std::string_view::npos ? t_.size() : at + end.size();
  }
  size_t PastTag(size_t i, size_t& count) const {
    while (i < t_.size()) {
      if (t_[i] == '>') return i + 1;
      if (t_[i] != '=') {
        ++i;
        continue;
      }
      ++count;
      ++i;
      while (At(i) == ' ' || At(i) == '\t' || At(i) == '\n' || At(i) == '\r') ++i;
      if (At(i) == '"' || At(i) == '\'') i = Past(i + 1, t_.substr(i, 1));
    }
    return i;
  }
  size_t PastDoctype(size_t i) const {
    size_t depth = 0;
    while (i < t_.size()) {
      if (Starts(i, "<!") && At(i + 2) != '-') {
        if (At(i + 2) == '[') {
          i = PastIgnored(i + 3);
        } else {
          ++depth;
          i += 2;
        }
      } else if (t_[i] == '"' || t_[i] == '\'') {
        i = Past(i + 1, t_.substr(i, 1));
      } else if (Starts(i, "<?")) {
        i = Past(i + 2, "?>");
      } else if (Starts(i, "<!--")) {
        i = Past(i + 4, "-->");
      } else if (t_[i] == '<') {
        return i + 1;  // refused by the parser there
      } else if (t_[i] == '>') {
        ++i;
        if (depth == 0) return i;
        --depth;
      } else {
        ++i;
      }
    }
    return i;
  }
  size_t PastIgnored(size_t i) const {
    size_t depth = 0;
    while (i < t_.size()) {
      if (Starts(i, "<![")) {
        ++depth;
        i += 3;
      } else if (Starts(i, "]]>")) {
        i += 3;
        if (depth == 0) return i;
        --depth;
      } else {
        ++i;
      }
    }
    return i;
  }

  std::string_view t_;
};

size_t Reference(std::string_view text) {
  return ReferenceCount(text).Markup();
}

// The count of `text` fed as its bytes would arrive, cut at `cuts`.
template <typename Count = Module1::MarkupCount>
size_t CountInParts(std::string_view text, std::vector<size_t> cuts) {
  std::sort(cuts.begin(), cuts.end());
  Count count;
  size_t last = 0;
  for (const size_t cut : cuts) {
    const size_t counted = count.Count(text.substr(0, cut), false);
    EXPECT_GE(counted, last) << "the count went back";
    last = counted;
  }
  return count.Count(text, true);
}

// The elements, CDATA sections and attributes of the tree the parser built.
size_t Built(const pugi::xml_document& doc) {
  pugi::xml_node root = doc;
  size_t built = 0;
  struct Counter : pugi::xml_tree_walker {
    size_t* built;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element || node.type() == pugi::node_cdata) ++*built;
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) ++*built;
      return true;
    }
  } counter;
  counter.built = &built;
  root.traverse(counter);
  return built;
}

// `padding` inserted after the first `after` of `text`.
std::string Inserted(std::string text, std::string_view after, const std::string& padding) {
  text.insert(text.find(after) + after.size(), padding);
  return text;
}

std::string Repeated(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t k = 0; k < times; ++k) text += piece;
  return text;
}

// Some 60 MB that parse into a large tree until the end tag at the end, which
// is wrong.
std::string LargeAndBroken() {
  const std::string value(300, 'x');
  std::string text = "<TesQAExport><properties>";
  for (int k = 0; k < 200'000; ++k) text += "<v>" + value + "</v>";
  return text + "</propertie></TesQAExport>";
}

// Writes to `file` in `form`: `before`, `copies` copies of `padding`, then
// `after`, without holding the whole.
void WriteInForm(const fs::path& file, const Form& form, const std::string& before,
                 const std::string& padding, size_t copies, const std::string& after) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << InForm(before, form);
  const std::string part = Written(Characters(padding), form.encoding);
  for (size_t k = 0; k < copies; ++k) out << part;
  out << Written(Characters(after), form.encoding);
}

std::string RefusalOf(const std::string& bytes, pugi::xml_document& doc) {
  try {
    Module1::ParseDocument(bytes, doc);
  } catch (const tesqa::Error& e) {
    return e.what();
  }
  return {};
}

const std::string kTooMuchMarkup = "it holds more elements, attributes and other nodes than the " +
                                   std::to_string(kMaxDocumentMarkup) +
                                   " that any QA export or physics file may hold";

}  // namespace

TEST(DocumentCost, MarkupIsCountedByTheRulesOfTheMarkup) {
  const struct {
    const char* text;
    size_t markup;
  } cases[] = {
      {"<a b='1' c=\"x>y=z\"/>", 3},
      {"<a b = '>' c\t=\n\"<d e='f'/>\">x=y > z</a>", 4},
      {"<a><!-- <b c='1'/> -- > --></a>", 3},
      {"<a><![CDATA[<b c='1'/> ]] >]]></a>", 3},
      {"<?xml version=\"1.0\"?><?pi <b c='1'/> ?><a/>", 3},
      {"<!DOCTYPE a [<!ENTITY e \"<b c='1'/>\"> <!-- <b/> --> <?p <c/>?>"
       " <![IGNORE[ <![ ]]> <d/> ]]>]><a/>",
       2},
      {"<!---->x<!-->-->y<a/>", 3},
      {"<!--->->--><![CDATA[]>]]]><?a?b>?>", 3},
      {"a = b > c; d < e", 0},
      {"<a>< b><1><=></a>", 2},
      {"<a x==y z=w/>", 4},
      {"</a b='>'>", 1},
      {"<a", 1},
      {"<!-", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(Reference(k.text), k.markup);
    Module1::MarkupCount count;
    EXPECT_EQ(count.Count(k.text, true), k.markup);
  }
}

// Wherever the bytes that arrive end, the count is the count of the whole, and it
// never counts less than the parser builds.
TEST(DocumentCost, MarkupIsCountedAlikeWhereverTheBytesEnd) {
  static const char* const kPieces[] = {
      "<",     ">",     "=",    "\"",        "'",         " ",    "\n",   "a",
      "b1",    "/",     "!",    "?",         "-",         "[",    "]",    "\0",
      "\xC3",  "<!--",  "-->",  "<![CDATA[", "]]>",       "<?",   "?>",   "<!DOCTYPE",
      "<!",    "<![",   "</",   "<a",        "<a b='1'>", "x=y",  "</a>", "<!-->",
      " c=\"", "<a b=", "<?x ", "<!ELEMENT", "]>",        "<a/>", "x"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 20'000; ++round) {
    std::string text;
    for (size_t n = random() % 60; n > 0; --n) {
      const char* piece = kPieces[random() % std::size(kPieces)];
      text.append(piece, std::max<size_t>(std::strlen(piece), 1));
    }
    SCOPED_TRACE(text);
    const size_t expected = Reference(text);
    std::vector<size_t> cuts;
    for (size_t n = random() % 6; n > 0; --n) cuts.push_back(random() % (text.size() + 1));
    ASSERT_EQ(CountInParts(text, cuts), expected);
    std::vector<size_t> everyByte(text.size());
    for (size_t k = 0; k < text.size(); ++k) everyByte[k] = k;
    ASSERT_EQ(CountInParts(text, everyByte), expected);
    // What the parser builds, whole or up to its error, the count bounds: at most
    // one attribute more, left without its value where the parser stopped.
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), Module1::kXmlParseOptions, pugi::encoding_utf8);
    ASSERT_LE(Built(doc), expected + 1);
  }
}

// The encoding of a document is told from its head: a byte order mark, the
// "<" or "<?" it begins with in UTF-16 or UTF-32, or the name its XML
// declaration gives, wherever the declaration puts it.
TEST(DocumentCost, TheEncodingIsToldFromTheHead) {
  using namespace std::string_literals;
  const struct {
    std::string head;
    TextEncoding encoding;
  } cases[] = {
      {""s, TextEncoding::Utf8},
      {"<a>"s, TextEncoding::Utf8},
      {"\0\0\xFE\xFF\0\0\0<"s, TextEncoding::Utf32Be},
      {"\xFF\xFE\0\0<\0\0\0"s, TextEncoding::Utf32Le},
      {"\xFE\xFF\0<"s, TextEncoding::Utf16Be},
      {"\xFF\xFE<\0"s, TextEncoding::Utf16Le},
      {"\xEF\xBB\xBF<a/>"s, TextEncoding::Utf8},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='latin1'?>"s, TextEncoding::Utf8},
      {"\xFF\xFE<\0?\0x\0m\0l\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0'\0l\0a\0t\0i\0n\0001\0'\0"s,
       TextEncoding::Utf16Le},
      {"\0\0\0<\0\0\0a"s, TextEncoding::Utf32Be},
      {"<\0\0\0a\0\0\0"s, TextEncoding::Utf32Le},
      {"\0<\0?\0x"s, TextEncoding::Utf16Be},
      {"<\0?\0x\0"s, TextEncoding::Utf16Le},
      {"\0<\0a"s, TextEncoding::Utf16Be},
      {"<\0a\0"s, TextEncoding::Utf16Le},
      {" \0<\0"s, TextEncoding::Utf8},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"s, TextEncoding::Latin1},
      {"<?xml version='1.0' encoding = 'LATIN1' ?>"s, TextEncoding::Latin1},
      {"<?xml\tversion='1.0'\nencoding\r=\n\"Latin1\"?>"s, TextEncoding::Latin1},
      {"<?xml encoding=\"latin1\"?>"s, TextEncoding::Latin1},
      {"<?xml version='1.0' standalone='no' encoding='latin1'?>"s, TextEncoding::Latin1},
      {"<?xml version='1.0' encoding='windows-1252'?>"s, TextEncoding::Windows1252},
      {"<?xml version='1.0' encoding='ascii'?>"s, TextEncoding::Ascii},
      {"<?xml version='1.0' encoding='utf-8'?>"s, TextEncoding::Utf8},
      {"<?xml version='1.0'?>"s, TextEncoding::Utf8},
      {"<?xml version='1.0' encoding='ISO-8859-15'?>"s, TextEncoding::Unsupported},
      {"<?xml version='1.0' encoding='latin-1'?>"s, TextEncoding::Unsupported},
      {"<?xml version='1.0' encoding='UTF-16'?>"s, TextEncoding::Unsupported},
      // What names no encoding: a name not closed by its quote, a declaration
      // cut short, "encoding" not where the declaration's first "en" is, or no
      // declaration at all.
      {"<?xml version='1.0' encoding='latin1\"?>"s, TextEncoding::Utf8},
      {"<?xml version='1.0' encoding='latin1"s, TextEncoding::Utf8},
      {"<?xml version='1.0'?><a encoding='latin1'/>"s, TextEncoding::Utf8},
      {"<?xml version='1.0' enc='latin1' encoding='latin1'?>"s, TextEncoding::Utf8},
      {"<?xmlversion='1.0' encoding='latin1'?>"s, TextEncoding::Utf8},
      {"<?xml-stylesheet encoding='latin1'?>"s, TextEncoding::Utf8},
      {"<a encoding='latin1'/>"s, TextEncoding::Utf8},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(static_cast<int>(Module1::EncodingOf(k.head)), static_cast<int>(k.encoding))
        << ::testing::PrintToString(k.head);
  }
}

// The UTF-8 of `bytes`, in `encoding`, converted in parts cut at `cuts`.
std::string ConvertedInParts(std::string_view bytes, TextEncoding encoding,
                             std::vector<size_t> cuts, Module1::Utf8Conversion* used = nullptr) {
  Module1::Utf8Conversion conversion(encoding);
  cuts.push_back(0);
  cuts.push_back(bytes.size());
  std::sort(cuts.begin(), cuts.end());
  std::string converted;
  for (size_t k = 1; k < cuts.size(); ++k) {
    const std::string_view part = bytes.substr(cuts[k - 1], cuts[k] - cuts[k - 1]);
    const size_t before = converted.size();
    converted.resize(before + conversion.MostUtf8Of(part.size()));
    char* const end = conversion.Convert(part, k + 1 == cuts.size(), converted.data() + before);
    converted.resize(static_cast<size_t>(end - converted.data()));
  }
  if (used != nullptr) *used = conversion;
  return converted;
}

// The markup of a document held whole, counted on its UTF-8.
size_t MarkupOf(std::string_view bytes) {
  const std::string text = ConvertedInParts(bytes, Module1::EncodingOf(bytes), {});
  return Module1::MarkupCount().Count(text, true);
}

// A text in UTF-16, UTF-32 or Latin-1 becomes, wherever its bytes are cut, the
// UTF-8 the parser makes of it: characters of every length, a surrogate alone
// left out. A value of UTF-32 beyond the last character or a surrogate is left
// out too, and refused.
TEST(DocumentCost, TextIsConvertedAsTheParserConvertsIt) {
  const char32_t kCharacters[] = {U'a',   U' ',   U'\n',   U'>',     0x7F,       0x80,
                                  0xE9,   0xFF,   0x100,   0x7FF,    0x800,      0xFEFF,
                                  0xFFFD, 0xFFFF, 0x10000, 0x1D11E,  0x10FFFF,   0xD800,
                                  0xDBFF, 0xDC00, 0xDFFF,  0x110000, 0x7FFFFFFF, 0xFFFFFFFF};
  const TextEncoding kEncodings[] = {TextEncoding::Utf16Le, TextEncoding::Utf16Be,
                                     TextEncoding::Utf32Le, TextEncoding::Utf32Be,
                                     TextEncoding::Latin1};
  std::mt19937 random(5417);
  for (const TextEncoding encoding : kEncodings) {
    const bool utf32 = encoding == TextEncoding::Utf32Le || encoding == TextEncoding::Utf32Be;
    for (int round = 0; round < 400; ++round) {
      std::u32string text;
      std::u32string kept;  // what the parser is to make of it
      for (size_t n = random() % 40; n > 0; --n) {
        // Half of them ASCII, in runs as long as a word of units and longer.
        const char32_t c = random() % 2 == 0 ? U"ab >\n"[random() % 5]
                                             : kCharacters[random() % std::size(kCharacters)];
        if (encoding == TextEncoding::Latin1 ? c > 0xFF : !utf32 && c > 0x10FFFF) continue;
        text += c;
        if (!utf32 || (c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF))) kept += c;
      }
      const auto document = [&](const std::u32string& characters) {
        const std::string bytes = Written(characters, encoding);
        return encoding == TextEncoding::Latin1
                   ? "<?xml version='1.0' encoding='latin1'?><r>" + bytes + "</r>"
                   : Written(U"<r>", encoding, true) + bytes + Written(U"</r>", encoding);
      };
      const std::string parsedDocument = document(kept);
      pugi::xml_document doc;
      ASSERT_TRUE(
          doc.load_buffer(parsedDocument.data(), parsedDocument.size(), Module1::kXmlParseOptions));
      const std::string parsed = doc.child("r").child_value();
      const std::string bytes = Written(text, encoding);
      std::vector<size_t> cuts;
      for (size_t n = random() % 5; n > 0; --n) cuts.push_back(random() % (bytes.size() + 1));
      Module1::Utf8Conversion conversion(encoding);
      ASSERT_EQ(ConvertedInParts(bytes, encoding, cuts, &conversion), parsed)
          << ::testing::PrintToString(bytes);
      if (utf32) {
        ASSERT_EQ(conversion.Fault().has_value(), kept != text);
      }
    }
  }
}

// The markup of a document in UTF-16 or UTF-32 is counted alike wherever its
// bytes end, a unit or a pair of surrogates split included, as the count of the
// UTF-8 the parser makes of it, counted as that text grows; and it never counts
// less than the parser builds.
TEST(DocumentCost, MarkupIsCountedAlikeInEveryEncoding) {
  const char32_t kLead = 0xD800;
  const char32_t kTrail = 0xDC00;
  std::vector<std::u32string> pieces = {
      U"<",     U">",         U"=",         U"\"",        U"'",      U" ",      U"\n",
      U"a",     U"/",         U"!",         U"?",         U"-",      U"[",      U"]",
      U"<!--",  U"-->",       U"<![CDATA[", U"]]>",       U"<?",     U"?>",     U"<!DOCTYPE",
      U"<!",    U"</",        U"<a",        U"<a b='1'>", U"x=y",    U"</a>",   U" c=\"",
      U"<a b=", U"<!ELEMENT", U"]>",        U"<a/>",      U"\u00E9", U"\u20AC", U"\U0001D11E"};
  pieces.push_back(std::u32string(1, U'\0'));
  pieces.push_back(std::u32string(1, kLead));
  pieces.push_back(std::u32string(1, kTrail));
  std::mt19937 random(20240612);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    for (int round = 0; round < 600; ++round) {
      // Begun as a document, so that its encoding is told without a mark.
      std::u32string text = U"<x>";
      for (size_t n = random() % 50; n > 0; --n) {
        const std::u32string& piece = pieces[random() % pieces.size()];
        // A surrogate alone followed by the second of a pair would make a pair.
        if (text.back() == kLead && piece[0] == kTrail) continue;
        text += piece;
      }
      // The UTF-8 the parser reads: a surrogate alone is left out of UTF-16 and
      // UTF-32, and its bytes in UTF-8 stay as they are.
      std::wstring kept;
      for (const char32_t c : text) {
        if (form.encoding == TextEncoding::Utf8 || c < 0xD800 || c > 0xDFFF) {
          kept += static_cast<wchar_t>(c);
        }
      }
      const size_t expected = Reference(pugi::as_utf8(kept));
      const std::string bytes = Written(text, form.encoding, form.mark);
      SCOPED_TRACE(::testing::PrintToString(bytes));
      ASSERT_EQ(Module1::EncodingOf(bytes), form.encoding);
      // Counted on the text as each part of the bytes adds to it.
      auto countInParts = [&](std::vector<size_t> cuts) {
        cuts.push_back(bytes.size());
        std::sort(cuts.begin(), cuts.end());
        Module1::Utf8Conversion conversion(form.encoding);
        Module1::MarkupCount count;
        std::string converted;
        size_t from = 0;
        size_t last = 0;
        for (const size_t cut : cuts) {
          const std::string_view part = std::string_view(bytes).substr(from, cut - from);
          from = cut;
          const size_t before = converted.size();
          converted.resize(before + conversion.MostUtf8Of(part.size()));
          converted.resize(static_cast<size_t>(
              conversion.Convert(part, cut == bytes.size(), converted.data() + before) -
              converted.data()));
          const size_t counted = count.Count(converted, cut == bytes.size());
          EXPECT_GE(counted, last) << "the count went back";
          last = counted;
        }
        return last;
      };
      std::vector<size_t> cuts;
      for (size_t n = random() % 6; n > 0; --n) cuts.push_back(random() % (bytes.size() + 1));
      ASSERT_EQ(countInParts(cuts), expected);
      std::vector<size_t> everyByte(bytes.size());
      for (size_t k = 0; k < bytes.size(); ++k) everyByte[k] = k;
      ASSERT_EQ(countInParts(everyByte), expected);
      pugi::xml_document doc;
      doc.load_buffer(bytes.data(), bytes.size(), Module1::kXmlParseOptions);
      ASSERT_LE(Built(doc), expected + 1);
    }
  }
}

// A surrogate alone, which the parser leaves out, hides no markup: where it
// stands in what ends a comment, a CDATA section, an instruction or a value,
// the parser ends them there and builds what follows, which is counted.
TEST(DocumentCost, ASurrogateAloneHidesNoMarkup) {
  const std::u32string lone(1, char32_t{0xD800});
  const std::u32string elements = U" <a/><a/><a/><a/> ";
  const struct {
    const char* what;
    std::u32string text;
  } cases[] = {
      {"a comment", U"<r><!-- --" + lone + U">" + elements + U"--></r>"},
      {"a CDATA section", U"<r><![CDATA[ ]]" + lone + U">" + elements + U"]]></r>"},
      {"an instruction", U"<r><?p ?" + lone + U">" + elements + U"?></r>"},
      {"a value", U"<r a='" + lone + U"'>" + elements + U"</r>"},
      {"a start", U"<r><" + lone + U"!-- -->" + elements + U"</r>"},
  };
  for (const TextEncoding encoding : {TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(k.what);
      const std::string bytes = Written(k.text, encoding, true);
      const size_t counted = MarkupOf(bytes);
      std::u32string kept = k.text;
      std::erase(kept, char32_t{0xD800});
      EXPECT_EQ(counted, Reference(Written(kept, TextEncoding::Utf8)));
      pugi::xml_document doc;
      ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size(), Module1::kXmlParseOptions));
      EXPECT_LE(Built(doc), counted);
    }
  }
}

// The bound is compared where the program reads a document, at the bound and one
// over, for elements and for attributes, on both readers.
class DocumentCostRoad : public tesqa::testing::DocumentTest {
 protected:
  // The demo export or physics with markup added inside its root, up to `total`.
  struct Padded {
    const char* what;
    const char* name;
    const std::string& demo;
    const char* after;  // where the padding goes
    bool attributes;
  };
  std::string PaddedTo(const Padded& p, size_t total) {
    const size_t demoMarkup = Reference(p.demo);
    if (p.attributes) {
      const size_t attributes = total - demoMarkup - 1;
      return Inserted(p.demo, p.after, "<a" + Repeated(" b=''", attributes) + "/>");
    }
    return Inserted(p.demo, p.after, Repeated("<a/>", total - demoMarkup));
  }
  bool Read(const fs::path& file) {
    return file.extension() == ".vqa6" ? tesqa::ReadExportFile(file)
                                       : tesqa::ReadPhysicsXmlFile(file);
  }
};

TEST_F(DocumentCostRoad, TheBoundHoldsOnTheRoadAtTheBoundAndOneOver) {
  const Padded cases[] = {
      {"elements of an export", "dense.vqa6", DemoExportXml(), "<properties>", false},
      {"attributes of an export", "attributed.vqa6", DemoExportXml(), "<properties>", true},
      {"elements of a physics", "Physics.xml", DemoPhysicsXml(), "<TesPhysics>", false},
  };
  for (const Padded& k : cases) {
    SCOPED_TRACE(k.what);
    const fs::path file = folder_ / k.name;

    WriteBytes(file, PaddedTo(k, kMaxDocumentMarkup));
    {
      tesqa::testing::RecordingFeedback feedback;
      EXPECT_TRUE(Read(file));
      EXPECT_EQ(feedback.messages, std::vector<std::string>{});
    }

    WriteBytes(file, PaddedTo(k, kMaxDocumentMarkup + 1));
    Module1::InitGlobals();
    const Plaque plan = Module1::gPlaque;
    const Physics physics = Module1::gPhysics;
    tesqa::testing::RecordingFeedback feedback;
    {
      const CountedAllocations allocations;
      EXPECT_FALSE(Read(file));
      EXPECT_EQ(CountedAllocations::count, 1u) << "more than its bytes were held: a tree was built";
    }
    EXPECT_EQ(feedback.messages, std::vector<std::string>{"\"" + std::string(k.name) +
                                                          "\" is not opened: " + kTooMuchMarkup});
    EXPECT_EQ(Module1::gPlaque, plan);
    EXPECT_EQ(Module1::gPhysics, physics);
  }
}

// Only markup is counted: the same "<" and "=" that are far too many as elements
// and attributes are read in a comment, a CDATA section, a processing
// instruction, a text and attribute values.
TEST_F(DocumentCostRoad, MarkupMovedIntoCommentsCdataOrTextIsRead) {
  const std::string markup = Repeated("<a b='1'/>", kMaxDocumentMarkup);
  const std::string text = Repeated("a b='1'/> ", kMaxDocumentMarkup);
  const struct {
    const char* what;
    std::string padding;
    bool read;
  } cases[] = {
      {"as elements", markup, false},
      {"in a comment", "<!--" + markup + "-->", true},
      {"in a CDATA section", "<![CDATA[" + markup + "]]>", true},
      {"in a processing instruction", "<?note " + markup + "?>", true},
      {"in a text", "<note>" + text + "</note>", true},
      {"in attribute values", "<note a=\"" + markup + "\"/>", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const fs::path file = folder_ / "moved.vqa6";
    WriteBytes(file, Inserted(DemoExportXml(), "<properties>", k.padding));
    Module1::InitGlobals();
    tesqa::testing::RecordingFeedback feedback;
    EXPECT_EQ(tesqa::ReadExportFile(file), k.read);
    EXPECT_EQ(Module1::gPlaque.numSlots, k.read ? 13 : 0);
    EXPECT_EQ(feedback.messages,
              k.read ? std::vector<std::string>{}
                     : std::vector<std::string>{"\"moved.vqa6\" is not opened: " + kTooMuchMarkup});
  }
}

// The bound holds in every encoding the parser reads: counted on the characters
// the parser will read, a document at the bound is read and one over is refused
// before any tree is built, elements, attributes and other nodes alike.
TEST_F(DocumentCostRoad, TheBoundHoldsInEveryEncoding) {
  const std::string demo = DemoExportXml();
  const size_t demoMarkup = Reference(demo);
  std::vector<Form> every(std::begin(kForms), std::end(kForms));
  every.push_back({"Latin-1", TextEncoding::Latin1, false});
  const struct {
    const char* what;
    std::string piece;
    std::vector<Form> forms;
  } kinds[] = {{"elements", "<a/>", every}, {"other nodes", "<!---->", {kForms[1], kForms[6]}}};
  for (const auto& kind : kinds) {
    for (const Form& form : kind.forms) {
      SCOPED_TRACE(std::string(kind.what) + " in " + form.name);
      const fs::path file = folder_ / "dense.vqa6";
      // The demo in `form` with `copies` of the piece after "<properties>".
      const size_t at = demo.find("<properties>") + 12;
      const std::string piece = Written(Characters(kind.piece), form.encoding);
      auto padded = [&](size_t copies) {
        return InForm(demo.substr(0, at), form) + Repeated(piece, copies) +
               Written(Characters(demo.substr(at)), form.encoding);
      };
      WriteBytes(file, padded(kMaxDocumentMarkup - demoMarkup));
      {
        tesqa::testing::RecordingFeedback feedback;
        EXPECT_TRUE(tesqa::ReadExportFile(file));
        EXPECT_EQ(feedback.messages, std::vector<std::string>{});
        EXPECT_EQ(Module1::gPlaque.numSlots, 13);
      }
      WriteBytes(file, padded(kMaxDocumentMarkup - demoMarkup + 1));
      Module1::InitGlobals();
      const Plaque plan = Module1::gPlaque;
      tesqa::testing::RecordingFeedback feedback;
      {
        const CountedAllocations allocations;
        EXPECT_FALSE(tesqa::ReadExportFile(file));
        EXPECT_EQ(CountedAllocations::count, 1u) << "more than its bytes were held";
      }
      EXPECT_EQ(feedback.messages,
                std::vector<std::string>{"\"dense.vqa6\" is not opened: " + kTooMuchMarkup});
      EXPECT_EQ(Module1::gPlaque, plan);
    }
  }
  // Attributes, in a physics file.
  const Padded attributed{"attributes", "Physics.xml", DemoPhysicsXml(), "<TesPhysics>", true};
  const fs::path file = folder_ / "Physics.xml";
  WriteBytes(file, InForm(PaddedTo(attributed, kMaxDocumentMarkup + 1), kForms[2]));
  tesqa::testing::RecordingFeedback feedback;
  EXPECT_FALSE(tesqa::ReadPhysicsXmlFile(file));
  EXPECT_EQ(feedback.messages,
            std::vector<std::string>{"\"Physics.xml\" is not opened: " + kTooMuchMarkup});
}

// A message names the line of the fault in every encoding, as in UTF-8: the
// parser's places lie in the UTF-8 it reads, not in the file's bytes.
TEST_F(DocumentCostRoad, AMessageNamesTheSameLineInEveryEncoding) {
  std::vector<Form> forms(std::begin(kForms), std::end(kForms));
  forms.push_back({"Latin-1", TextEncoding::Latin1, false});
  forms.push_back({"windows-1252", TextEncoding::Windows1252, false});
  std::string far = DemoExportXml();
  far.replace(far.find("<qaCoord_X>7<"), 13, "<qaCoord_X>1e308<");
  std::string broken = DemoExportXml();
  broken.replace(broken.find("</seed.3>"), 9, "</seed.4>");
  std::string control = DemoExportXml();
  control.replace(control.find("<qaDescription>") + 15, 0, "\x01");
  const struct {
    const char* what;
    std::string document;
  } cases[] = {{"a value the reader refuses", far},
               {"a document that does not parse", broken},
               {"a character XML does not allow", control}};
  for (const auto& k : cases) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(k.what) + " in " + form.name);
      // Characters of every length ahead, in lines ended every way.
      const std::string ahead = form.encoding == TextEncoding::Latin1
                                    ? "\r\n<!-- \u00E9\u00FF -->\r<!-- \u00B5 -->\n"
                                : form.encoding == TextEncoding::Windows1252
                                    ? "\r\n<!-- \u00E9\u20AC\u201C -->\r<!-- \u00B5 -->\n"
                                    : "\r\n<!-- \u00E9\u20AC\U0001D11E -->\r<!-- \u00B5 -->\n";
      const std::string document = Inserted(k.document, "<properties>", ahead);
      const fs::path file = folder_ / "damaged.vqa6";
      WriteBytes(file, document);
      std::vector<std::string> inUtf8;
      {
        tesqa::testing::RecordingFeedback feedback;
        EXPECT_FALSE(tesqa::ReadExportFile(file));
        inUtf8 = feedback.messages;
      }
      ASSERT_EQ(inUtf8.size(), 1u);
      ASSERT_NE(inUtf8[0].find(", line "), std::string::npos) << inUtf8[0];
      WriteBytes(file, InForm(document, form));
      tesqa::testing::RecordingFeedback feedback;
      EXPECT_FALSE(tesqa::ReadExportFile(file));
      EXPECT_EQ(feedback.messages, inUtf8);
    }
  }
}

// Far too much markup at the head of a large file is refused before the rest of
// the file is read.
TEST_F(DocumentCostRoad, FarTooMuchMarkupIsRefusedBeforeTheRestIsRead) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string demo = DemoExportXml();
  const size_t at = demo.find("<properties>") + 12;
  const fs::path file = folder_ / "dense.vqa6";
  for (const Form& form : {Form{"UTF-8", TextEncoding::Utf8, false}, kForms[1], kForms[6]}) {
    SCOPED_TRACE(form.name);
    // Some 62 MB, whose markup passes the bound within its first 2 MB in UTF-8,
    // 4 in UTF-16 and 8 in UTF-32.
    const size_t unit = Written(U" ", form.encoding).size();
    WriteInForm(file, form, demo.substr(0, at) + Repeated("<a/>", kMaxDocumentMarkup),
                std::string(1000, ' '), (62'000'000 / unit - 2'000'000) / 1000, demo.substr(at));
    tesqa::testing::RecordingFeedback feedback;
    const double before = PeakResidentMBFromNow();
    EXPECT_FALSE(tesqa::ReadExportFile(file));
    EXPECT_EQ(feedback.messages,
              std::vector<std::string>{"\"dense.vqa6\" is not opened: " + kTooMuchMarkup});
    EXPECT_LT(PeakResidentMB() - before, 20.0);
  }
}

// The bound stands far above what the planning product writes: a plan of the
// most seed slots, each as the demo's, and a physics of the most curves.
TEST(DocumentCost, TheLargestRealDocumentsHoldATenthOfTheBoundAtMost) {
  const std::string demo = DemoExportXml();
  const size_t first = demo.find("<seed.1>");
  const size_t seedMarkup = Reference(demo.substr(first, demo.find("</seed.1>") + 9 - first));
  EXPECT_LE((Plaque::kMaxSlots * seedMarkup + Reference(demo)) * 10, kMaxDocumentMarkup);
  Physics physics;
  physics.Init();
  CurveRecord curve = physics.gr_line;
  curve.numPoints = 1;
  curve.dataPts.resize(1);
  physics.anisotropy.assign(Physics::kMaxAnisoCurves, curve);
  physics.numAnisoCurves = Physics::kMaxAnisoCurves;
  std::ostringstream own;
  physics.SaveXML(own);
  EXPECT_LE(Reference(own.str()) * 10, kMaxDocumentMarkup);
}

TEST(DocumentCost, AFailedParseGivesItsMemoryBack) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string bytes = LargeAndBroken();
  pugi::xml_document doc;
  const double before = ResidentMB();
  EXPECT_EQ(RefusalOf(bytes, doc), "XML error: Start-end tags mismatch");
  EXPECT_FALSE(doc.first_child());
  // The tree alone took some 90 MB.
  EXPECT_LT(ResidentMB() - before, 40.0);
}

// The user is told once the document's tree and bytes are freed: a box never
// holds them.
TEST_F(DocumentCostRoad, RefusalsAreToldOnceTheDocumentIsFreed) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  struct MemoryAtMessage : tesqa::testing::RecordingFeedback {
    void Message(const std::string& message) override {
      RecordingFeedback::Message(message);
      resident.push_back(ResidentMB());
    }
    std::vector<double> resident;
  };
  const std::string broken = LargeAndBroken();
  std::string refused = broken;  // parses, but is no QA export
  refused.replace(refused.rfind("</propertie>"), 12, "</properties>");
  refused.replace(0, 25, "<TesQAExport><propertiez>");
  refused.replace(refused.rfind("</properties>"), 13, "</propertiez>");
  const fs::path brokenFile = folder_ / "broken.vqa6";
  const fs::path refusedFile = folder_ / "refused.vqa6";
  WriteBytes(brokenFile, broken);
  WriteBytes(refusedFile, refused);
  const Plaque plan = Module1::gPlaque;
  for (const fs::path& file : {brokenFile, refusedFile}) {
    SCOPED_TRACE(file.filename().string());
    MemoryAtMessage feedback;
    const double before = ResidentMB();
    EXPECT_FALSE(tesqa::ReadExportFile(file));
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].rfind("\"" + file.filename().string() + "\" is not opened: ", 0),
              0u)
        << feedback.messages[0];
    EXPECT_LT(feedback.resident[0] - before, 40.0);
    EXPECT_EQ(Module1::gPlaque, plan);
  }
}

// A document kept once read holds what it says, not the bytes it came from: a
// large comment or padding is given back, the values and their blanks stay.
TEST(DocumentCost, AKeptDocumentHoldsWhatItSays) {
  pugi::xml_document doc;
  const size_t text = Module1::ParseDocument(
      "<?xml version='1.0'?>\n<r a='1' b=' '>\n  <v>a<!--c--> <!--d--> b</v>\n  <w> </w>\n"
      "  <x><![CDATA[ q ]]></x><y/>\xC2\xA0\t \n</r>\n",
      doc);
  Module1::KeepCompact(doc, text);
  std::ostringstream kept;
  doc.save(kept, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(kept.str(), "<r a=\"1\" b=\" \"><v>a  b</v><w> </w><x><![CDATA[ q ]]></x><y/></r>");
  // Layout is what the readers take for blanks.
  for (int c = 1; c < 256; ++c) {
    const std::string text(1, static_cast<char>(c));
    EXPECT_EQ(std::strchr(tesqa::kBlankBytes, c) != nullptr, tesqa::IsBlank(text)) << c;
  }
  // Nested as deep as the markup allows, without running out of stack.
  std::string deep;
  for (int k = 0; k < 200'000; ++k) deep += "<d>";
  deep += "x";
  for (int k = 0; k < 200'000; ++k) deep += "</d>";
  Module1::KeepCompact(doc, Module1::ParseDocument(deep, doc));
  pugi::xml_node node = doc.first_child();
  int depth = 0;
  for (; node.type() == pugi::node_element; node = node.first_child()) ++depth;
  EXPECT_EQ(depth, 200'000);
  EXPECT_STREQ(node.value(), "x");
}

// An accepted document of the largest size, padded with a comment or blanks,
// leaves the program holding what it read, not the file.
TEST_F(DocumentCostRoad, AnAcceptedLargeDocumentIsNotHeldWhole) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string demo = DemoExportXml();
  const fs::path file = folder_ / "padded.vqa6";
  const struct {
    const char* what;
    std::string padding;
  } cases[] = {
      {"a comment", "<!--" + std::string(60'000'000, 'c') + "-->"},
      {"blanks", std::string(60'000'000, ' ')},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    WriteBytes(file, Inserted(demo, "<properties>", k.padding));
    tesqa::testing::RecordingFeedback feedback;
    const double before = ResidentMB();
    EXPECT_TRUE(tesqa::ReadExportFile(file));
    EXPECT_EQ(feedback.messages, std::vector<std::string>{});
    // The file alone is 60 MB.
    EXPECT_LT(ResidentMB() - before, 20.0);
  }
}

// A document of the largest size in UTF-16 or windows-1252 is converted to UTF-8
// as it is read, a text of three-byte characters into half as much again or three
// times as much: still within the budget of any document, and given back once
// another takes its place.
TEST_F(DocumentCostRoad, ALargeDocumentInAnotherEncodingStaysWithinItsBudget) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string demo = DemoExportXml();
  const size_t at = demo.find("<properties>") + 12;
  const fs::path file = folder_ / "large.vqa6";
  const fs::path small = folder_ / "small.vqa6";
  WriteBytes(small, demo);
  const Form windows1252 = {"windows-1252", TextEncoding::Windows1252, false};
  const struct {
    const char* what;
    const Form& form;
    size_t unit;  // the bytes of a character in the file
    const char* open;
    const char* character;
    const char* close;
  } cases[] = {
      {"a comment in UTF-16", kForms[1], 2, "<!--", "c", "-->"},
      {"a text of three-byte characters in UTF-16", kForms[1], 2, "<note>", "\u20AC", "</note>"},
      {"a text of three-byte characters in windows-1252", windows1252, 1, "<note>", "\u20AC",
       "</note>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Up to the largest size.
    const size_t characters = (tesqa::kMaxDocumentBytes - 2 * demo.size() - 64) / k.unit;
    WriteInForm(file, k.form, demo.substr(0, at) + k.open, Repeated(k.character, 1000),
                characters / 1000, k.close + demo.substr(at));
    ASSERT_LE(fs::file_size(file), tesqa::kMaxDocumentBytes);
    tesqa::testing::RecordingFeedback feedback;
    const double before = PeakResidentMBFromNow();
    EXPECT_TRUE(tesqa::ReadExportFile(file));
    EXPECT_EQ(feedback.messages, std::vector<std::string>{});
    EXPECT_LT(PeakResidentMB() - before, 300.0);
    EXPECT_TRUE(tesqa::ReadExportFile(small));
    EXPECT_LT(ResidentMB() - before, 20.0);
  }
}

// `document` with a <note> of `text` bytes at `at`, written to `file` in parts,
// so that its text is held by the program alone.
void WriteNoted(const fs::path& file, const std::string& document, size_t at, size_t text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << document.substr(0, at) << "<note>";
  const std::string part(1'000'000, 'n');
  for (size_t k = 0; k < text / part.size(); ++k) out << part;
  out << "</note>" << document.substr(at);
}

// A large text of a document's own is held while the document is, not once
// another replaces it: not after a larger one either, whose memory the system's
// allocator takes for a measure of what is worth keeping at hand.
TEST_F(DocumentCostRoad, ADocumentReplacedGivesItsMemoryBack) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string demo = DemoExportXml();
  const fs::path file = folder_ / "noted.vqa6";
  const fs::path small = folder_ / "small.vqa6";
  WriteBytes(small, demo);
  const size_t at = demo.find("<properties>") + 12;
  for (const size_t text : {31'000'000, 30'000'000}) {
    WriteNoted(file, demo, at, text);
    const double before = ResidentMB();
    ASSERT_TRUE(tesqa::ReadExportFile(file));
    ASSERT_TRUE(tesqa::ReadExportFile(small));
    EXPECT_LT(ResidentMB() - before, 10.0) << text;
  }
}

// A large physics document gives its memory back as well when a binary physics
// file takes its place, which keeps no document.
TEST_F(DocumentCostRoad, APhysicsDocumentReplacedByABinaryFileGivesItsMemoryBack) {
  if (kMemoryKeptByTheSanitizer) GTEST_SKIP() << "freed memory is the sanitizer's";
  const std::string demo = DemoPhysicsXml();
  const fs::path file = folder_ / "noted.xml";
  const fs::path binary = folder_ / "demo.tesqa";
  WriteBytes(file, demo);
  ASSERT_TRUE(tesqa::ReadPhysicsXmlFile(file));
  ASSERT_TRUE(tesqa::SavePhysicsFile(binary, tesqa::kSaveBinary));
  const size_t at = demo.find("<TesPhysics>") + 12;
  for (const size_t text : {31'000'000, 30'000'000}) {
    WriteNoted(file, demo, at, text);
    const double before = ResidentMB();
    ASSERT_TRUE(tesqa::ReadPhysicsXmlFile(file));
    tesqa::LoadPhysicsFile(binary);
    EXPECT_LT(ResidentMB() - before, 10.0) << text;
  }
}

// Lines end as the writer's system ends them, wherever the place lies.
TEST(DocumentCost, TheLineOfAPlaceCountsEveryKindOfLineEnd) {
  const std::string text = "a\nb\r\nc\rd\r\r\n\n" + std::string(100, 'x') + "\r\n\ry";
  for (size_t offset = 0; offset <= text.size() + 2; ++offset) {
    size_t line = 1;
    for (size_t k = 0; k < offset && k < text.size(); ++k) {
      line += text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
    }
    EXPECT_EQ(Module1::LineAt(text, offset), line) << offset;
  }
}
