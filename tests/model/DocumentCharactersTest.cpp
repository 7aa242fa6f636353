// A character reference to NUL cut a value short: "8&#0;6.028" read 8 Gy as the
// planning product's dose and "1&#0;3" one seed slot of thirteen. XML allows no
// NUL, no other control character but tab, line feed and carriage return, no
// surrogate and neither U+FFFE nor U+FFFF, by reference or as they are: such a
// document is refused as damaged, naming the line, before any value is read, and
// the case stays.
//
// A name was shown garbled without a word: an export declaring windows-1252 showed
// "Démo" as "D�mo", and so did a Latin-1 byte in a UTF-8 document. A document is
// read in its own encoding, windows-1252 included; a byte that is no character of
// it is refused, saying which encoding the document is read in.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "model/CaseOnRoad.h"
#include "model/DocumentEdits.h"
#include "model/Errors.h"
#include "model/XmlDocument.h"
#include "support/TextForms.h"

namespace {

using Module1::TextEncoding;
using tesqa::testing::Damaged;
using tesqa::testing::Declaring;
using tesqa::testing::ExpectSame;
using tesqa::testing::Intact;
using tesqa::testing::Kind;
using tesqa::testing::kMendEncoding;
using tesqa::testing::Loaded;
using tesqa::testing::Replaced;
using tesqa::testing::WithValue;

std::string ByReference(const std::string& reference, const std::string& code) {
  return "the document is damaged: it holds \"" + reference +
         "\", a reference to the character <U+" + code + ">, which XML does not allow";
}

std::string AsItIs(const std::string& code) {
  return "the document is damaged: it holds the character <U+" + code +
         ">, which XML does not allow";
}

// `what` at `place` is no character of `encoding`; a byte's refusal says how to
// mend the file.
std::string NoCharacter(const std::string& what, const std::string& place,
                        const std::string& encoding, bool byte = true) {
  return "the document is damaged: " + what + " " + place + " is no character in " + encoding +
         ", the encoding it is read in" + (byte ? kMendEncoding : "");
}

// `doc` (UTF-8) in `encoding`, its declaration naming `name`, with the character
// `c` just after the first `<tag>`.
std::string WrittenWith(const std::string& doc, TextEncoding encoding, const std::string& name,
                        const std::string& tag, char32_t c) {
  std::u32string text = tesqa::testing::Characters(Declaring(doc, name));
  const std::u32string start = tesqa::testing::Characters("<" + tag + ">");
  text.insert(text.find(start) + start.size(), 1, c);
  return tesqa::testing::Written(text, encoding, true);
}

class DocumentCharacters : public tesqa::testing::CaseOnRoad {};

}  // namespace

TEST_F(DocumentCharacters, ACharacterXmlDoesNotAllowIsRefusedAsDamaged) {
  const std::string qa = Intact(Kind::Export);
  const std::string planning = Intact(Kind::Planning);
  const std::string own = Intact(Kind::Own);
  const Refused cases[] = {
      // By reference: the parser would give the value the character, and a NUL
      // would cut it short.
      {Kind::Export, "NUL inside the planning product's dose",
       WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "8&#0;6.028"), ByReference("&#0;", "0000")},
      {Kind::Export, "NUL inside the seed slot count",
       WithValue(qa, {{"header"}, "numSeedSlots"}, "1&#x0;3"), ByReference("&#x0;", "0000")},
      {Kind::Export, "NUL after a source's name",
       WithValue(qa, {{"seed.3"}, "srceID"}, "6711&#00;"), ByReference("&#00;", "0000")},
      {Kind::Export, "a control character", WithValue(qa, {{"header"}, "patientName"}, "D&#x1;"),
       ByReference("&#x1;", "0001")},
      {Kind::Export, "the last control character",
       WithValue(qa, {{"QACheckPoint"}, "qaDescription"}, "Apex&#31;"),
       ByReference("&#31;", "001F")},
      {Kind::Export, "a vertical tab as a blank", WithValue(qa, {{"seed.2"}, "r_mm"}, "&#xB;7.1"),
       ByReference("&#xB;", "000B")},
      {Kind::Export, "a surrogate", WithValue(qa, {{"header"}, "patientName"}, "&#xD800;"),
       ByReference("&#xD800;", "D800")},
      {Kind::Export, "U+FFFE", WithValue(qa, {{"header"}, "plaqueModel"}, "COMS&#xfffe;"),
       ByReference("&#xfffe;", "FFFE")},
      {Kind::Export, "U+FFFF", WithValue(qa, {{"header"}, "plaqueModel"}, "&#65535;"),
       ByReference("&#65535;", "FFFF")},
      {Kind::Export, "beyond the last character",
       WithValue(qa, {{"header"}, "patientName"}, "&#x110000;"),
       "the document is damaged: it holds \"&#x110000;\", which refers to no character"},
      {Kind::Export, "a number the parser would wrap to NUL",
       WithValue(qa, {{"header"}, "patientName"}, "&#4294967296;"),
       "the document is damaged: it holds \"&#4294967296;\", which refers to no character"},
      {Kind::Export, "a long reference",
       WithValue(qa, {{"header"}, "patientName"}, "&#" + std::string(40, '0') + "1;"),
       ByReference("&#" + std::string(22, '0') + "...;", "0001")},
      {Kind::Export,
       "a reference in an attribute's value",
       {Replaced(qa, "<qaCoord_X>", "<qaCoord_X unit='mm&#0;'>"),
        tesqa::testing::LineOf(qa, "qaCoord_X")},
       ByReference("&#0;", "0000")},
      {Kind::Planning, "NUL in the identifier",
       WithValue(planning, {{"hdr"}, "uniqueID"}, "67&#0;11"), ByReference("&#0;", "0000")},
      {Kind::Own, "a control character in the name", WithValue(own, {{"hdr"}, "menuName"}, "I&#2;"),
       ByReference("&#2;", "0002")},
      // As they are.
      {Kind::Export, "NUL",
       WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"},
                 std::string("8\0"
                             "6",
                             3)),
       AsItIs("0000")},
      {Kind::Export, "a control character", WithValue(qa, {{"header"}, "patientName"}, "D\x01"),
       AsItIs("0001")},
      {Kind::Export, "escape", WithValue(qa, {{"seed.13"}, "srceModel"}, "\x1B[0m"),
       AsItIs("001B")},
      {Kind::Export, "a vertical tab", WithValue(qa, {{"seed.13"}, "calibStrength"}, "\v3.10"),
       AsItIs("000B")},
      {Kind::Export, "a form feed", WithValue(qa, {{"seed.13"}, "calibStrength"}, "3.10\f"),
       AsItIs("000C")},
      {Kind::Export, "U+FFFF", WithValue(qa, {{"header"}, "patientName"}, "Demo\xEF\xBF\xBF"),
       AsItIs("FFFF")},
      {Kind::Export, "a control character in a comment",
       WithValue(qa, {{"header"}, "patientName"}, "Demo<!-- \x07 -->"), AsItIs("0007")},
      {Kind::Export, "a surrogate in UTF-8",
       WithValue(qa, {{"header"}, "patientName"}, "D\xED\xA0\x80"),
       NoCharacter("the byte 0xED", "in <patientName>", "UTF-8")},
      {Kind::Planning, "a control character in a point list",
       WithValue(planning, {{"lineAttenData"}, "dataPts"}, "1,1.055\x02,1.5,1.078"),
       AsItIs("0002")},
  };
  for (const Refused& k : cases) ExpectRefused(k);
}

// What a parser does not take for a reference is none: the text of a comment or
// a CDATA section, and "&#" not followed as XML says. The characters XML allows
// may be written by reference.
TEST_F(DocumentCharacters, OnlyAReferenceTheParserReadsIsChecked) {
  const std::string qa = Intact(Kind::Export);
  const std::string name = "<patientName>Demo Patient</patientName>";
  const ReadsAsIntact intact[] = {
      {Kind::Export, "a reference in a comment",
       Replaced(qa, name, name + "<!-- &#0; &#xFFFE; -->"), qa},
      {Kind::Export, "a reference in an instruction", Replaced(qa, name, name + "<?p &#1;?>"), qa},
      {Kind::Export, "blanks by reference",
       WithValue(qa, {{"QACheckPoint"}, "tesDose_Gy"}, "&#9;86.028&#xA;&#13;&#x20;").text, qa},
  };
  for (const ReadsAsIntact& k : intact) ExpectReadsAsIntact(k);

  struct Named {
    std::string written;
    std::string read;
  };
  const Named names[] = {
      {"<![CDATA[&#0;]]>", "&#0;"},
      {"&#X41;", "&#X41;"},  // only a lower-case "x" begins a hexadecimal one
      {"&#;&#x;&#1a;", "&#;&#x;&#1a;"},
      {"&#&#65;", "&#A"},
      {"D&#233;mo &#x20AC;&#x10FFFF;&#xE000;&#xFFFD;",
       "D\xC3\xA9mo \xE2\x82\xAC\xF4\x8F\xBF\xBF\xEE\x80\x80\xEF\xBF\xBD"},
  };
  for (const Named& k : names) {
    SCOPED_TRACE(k.written);
    const Loaded read =
        ReadOf(Kind::Export, Replaced(qa, name, "<patientName>" + k.written + "</patientName>"),
               k.written);
    EXPECT_EQ(read.plaque.patientName, k.read);
  }
}

// An export from Windows, its declaration saying so: "Démo" with its euro sign and
// quotes reads as written, and a refusal after it names its line.
TEST_F(DocumentCharacters, AWindows1252DocumentIsReadAsWindows1252) {
  const std::string qa = Intact(Kind::Export);
  const std::string name = "<patientName>Demo Patient</patientName>";
  for (const char* declared : {"windows-1252", "WINDOWS-1252", "cp1252"}) {
    SCOPED_TRACE(declared);
    const std::string windows = Declaring(
        Replaced(qa, name, "<patientName>D\xE9mo \x80 \x93P\x94 \x85\x9F</patientName>"), declared);
    const Loaded read = ReadOf(Kind::Export, windows, declared);
    EXPECT_EQ(read.plaque.patientName,
              "D\xC3\xA9mo \xE2\x82\xAC \xE2\x80\x9CP\xE2\x80\x9D \xE2\x80\xA6\xC5\xB8");
    // Everything else as the demo's.
    Loaded demo = ReadOf(Kind::Export, qa, "demo");
    demo.plaque.patientName = read.plaque.patientName;
    ExpectSame(read, demo, declared);

    const Damaged refused = WithValue(windows, {{"seed.13"}, "calibStrength"},
                                      "\x93"
                                      "3.10\x94");
    ExpectRefused(Kind::Export, refused.text,
                  "\"calibStrength\" of \"seed.13\": \"<U+201C>3.10<U+201D>\" is not a number in "
                  "U (write one number, with \".\" for a decimal point, optionally followed by "
                  "\"U\")",
                  refused.line, "a number in quotes");
  }
  // Latin-1, where declared, reads as it did.
  const Loaded latin1 =
      ReadOf(Kind::Export,
             Declaring(Replaced(qa, name, "<patientName>D\xE9mo\xA0</patientName>"), "ISO-8859-1"),
             "Latin-1");
  EXPECT_EQ(latin1.plaque.patientName, "D\xC3\xA9mo\xC2\xA0");
}

// A byte that is no character of the document's encoding is never shown as
// another character.
TEST_F(DocumentCharacters, ABytePastItsEncodingIsRefusedNamingTheEncoding) {
  const std::string qa = Intact(Kind::Export);
  const std::string planning = Intact(Kind::Planning);
  const std::string named = "<patientName>Demo Patient</patientName>";
  auto name = [&](const std::string& doc, const std::string& text) {
    return Damaged{Replaced(doc, named, "<patientName>" + text + "</patientName>"),
                   tesqa::testing::LineOf(doc, "patientName")};
  };
  const std::string noDeclaration =
      Replaced(qa, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>");
  const std::string inName = "in <patientName>";
  const Refused cases[] = {
      {Kind::Export, "a Latin-1 byte in a document declared UTF-8", name(qa, "D\xE9mo"),
       NoCharacter("the byte 0xE9", inName, "UTF-8")},
      {Kind::Export, "a Latin-1 byte in a document of no declared encoding",
       name(noDeclaration, "D\xE9mo"), NoCharacter("the byte 0xE9", inName, "UTF-8")},
      {Kind::Export, "a character cut short", name(qa, "D\xC3"),
       NoCharacter("the byte 0xC3", inName, "UTF-8")},
      {Kind::Export, "a byte that begins no character", name(qa, "\xFF"),
       NoCharacter("the byte 0xFF", inName, "UTF-8")},
      {Kind::Export, "a byte windows-1252 leaves undefined",
       name(Declaring(qa, "windows-1252"), "D\x81mo"),
       NoCharacter("the byte 0x81", inName, "windows-1252")},
      {Kind::Planning, "a Latin-1 byte in a physics",
       WithValue(planning, {{"hdr"}, "menuName"}, "I-125 \xB5"),
       NoCharacter("the byte 0xB5", "in <menuName>", "UTF-8")},
  };
  for (const Refused& k : cases) ExpectRefused(k);

  // In UTF-16 and UTF-32.
  const size_t line = tesqa::testing::LineOf(qa, "patientName");
  struct Wide {
    const char* what;
    std::string text;
    std::string message;
  };
  const Wide wide[] = {
      {"a surrogate without its pair",
       WrittenWith(qa, TextEncoding::Utf16Le, "UTF-16", "patientName", 0xD800),
       NoCharacter("the surrogate 0xD800 without its pair", inName, "UTF-16", false)},
      {"the second of a pair alone",
       WrittenWith(qa, TextEncoding::Utf16Be, "UTF-16", "patientName", 0xDC00),
       NoCharacter("the surrogate 0xDC00 without its pair", inName, "UTF-16", false)},
      {"NUL", WrittenWith(qa, TextEncoding::Utf16Le, "UTF-16", "patientName", 0), AsItIs("0000")},
      {"U+FFFE", WrittenWith(qa, TextEncoding::Utf16Be, "UTF-16", "patientName", 0xFFFE),
       AsItIs("FFFE")},
      {"U+FFFF", WrittenWith(qa, TextEncoding::Utf32Le, "UTF-32", "patientName", 0xFFFF),
       AsItIs("FFFF")},
      {"a unit beyond the last character",
       WrittenWith(qa, TextEncoding::Utf32Le, "UTF-32", "patientName", 0x110000),
       NoCharacter("the unit 0x00110000", inName, "UTF-32", false)},
      {"a surrogate in UTF-32",
       WrittenWith(qa, TextEncoding::Utf32Be, "UTF-32", "patientName", 0xDFFF),
       NoCharacter("the unit 0x0000DFFF", inName, "UTF-32", false)},
  };
  for (const Wide& k : wide) {
    SCOPED_TRACE(k.what);
    ExpectRefused(Kind::Export, k.text, k.message, line, k.what);
  }
  // A last unit cut short.
  const std::string utf16 = tesqa::testing::InForm(qa, tesqa::testing::kForms[1]);
  ExpectRefused(
      Kind::Export, utf16 + "\n",
      NoCharacter("the unit cut short at its end", "after the root element", "UTF-16", false),
      tesqa::testing::LineAtOffset(qa, qa.size()), "a byte more");
}

// Plain text is checked many bytes at a time: each control character XML does
// not allow is found wherever it stands in a long run of plain text, and tab,
// line feed, carriage return, DEL and a character beyond ASCII pass there.
// Checked in the machine's widest vector registers and, as on a machine without
// them, in the narrowest.
class DocumentCharacterRun : public ::testing::TestWithParam<bool> {
 protected:
  DocumentCharacterRun() { Module1::UseNarrowVectorsOnly(GetParam()); }
  ~DocumentCharacterRun() override { Module1::UseNarrowVectorsOnly(false); }
};

TEST_P(DocumentCharacterRun, EveryControlCharacterIsFoundWhereverItStandsInALongRun) {
  const std::string head = "<?xml version=\"1.0\"?>\n<r><v>";
  const std::string allowed[] = {"\t", "\n", "\r", "\x7F", "\xC3\xA9", "\xE2\x82\xAC"};
  for (int c = 0; c < 0x20; ++c) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // In every place of the bytes looked at together, after at least as many.
    for (size_t shift = 0; shift < 64; ++shift) {
      const std::string before = head + std::string(64 + shift, 'x');
      const std::string text = before + static_cast<char>(c) + std::string(64, 'y') + "</v></r>";
      pugi::xml_document doc;
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      try {
        Module1::ParseDocument(text, doc);
        ADD_FAILURE() << c << " after " << shift << " read";
      } catch (const tesqa::FormatError& e) {
        EXPECT_EQ(e.what(), AsItIs(code)) << c << " after " << shift;
        EXPECT_EQ(static_cast<size_t>(e.Offset()), before.size()) << c << " after " << shift;
      }
    }
  }
  for (const std::string& character : allowed) {
    for (size_t shift = 0; shift < 64; ++shift) {
      const std::string text =
          head + std::string(64 + shift, 'x') + character + std::string(64, 'y') + "</v></r>";
      pugi::xml_document doc;
      EXPECT_NO_THROW(Module1::ParseDocument(text, doc))
          << ::testing::PrintToString(character) << " after " << shift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registers, DocumentCharacterRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Narrowest" : "Widest";
                         });
