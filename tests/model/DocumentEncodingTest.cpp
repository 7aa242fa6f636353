// A document in another encoding than UTF-8 was converted twice, and one that
// declared an encoding the program does not read was read as UTF-8: "Démo" in
// windows-1250 showed as "DĂ©mo" without a word, and Latin-1 under another of its
// names ("l1", "IBM819") was refused. A document is read in the encoding its
// declaration names, under any of the names registered for it; one in another
// encoding is refused naming it, unless it is ASCII. A byte that is no character
// of the encoding is refused naming the element it lies in and how to mend the
// file.

#include <gtest/gtest.h>

#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <optional>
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
using tesqa::testing::Intact;
using tesqa::testing::Kind;
using tesqa::testing::kMendEncoding;
using tesqa::testing::Loaded;
using tesqa::testing::Replaced;

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The refusal of `byte` at `place` in a document read in `encoding`.
std::string NoCharacter(unsigned char byte, const std::string& place, const std::string& encoding) {
  return "the document is damaged: the byte " + Hex(byte) + " " + place + " is no character in " +
         encoding + ", the encoding it is read in" + kMendEncoding;
}

const std::string kName = "<patientName>Demo Patient</patientName>";

// The demo export with the patient's name `name`, its declaration naming
// `encoding`.
std::string Named(const std::string& name, const std::string& encoding = "UTF-8") {
  return Declaring(Replaced(Intact(Kind::Export), kName, "<patientName>" + name + "</patientName>"),
                   encoding);
}

// `bytes` in `from` as glibc's iconv, a converter of its own, makes them UTF-8;
// nothing where it finds no character.
std::optional<std::string> Iconv(const char* from, std::string bytes) {
  const iconv_t cd = iconv_open("UTF-8", from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
  std::string out(4 * bytes.size(), '\0');
  char* in = bytes.data();
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t outLeft = out.size();
  const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

class DocumentEncoding : public tesqa::testing::CaseOnRoad {
 protected:
  size_t NameLine() const { return tesqa::testing::LineOf(Intact(Kind::Export), "patientName"); }
  std::string NameOf(const std::string& text, const std::string& what) {
    return ReadOf(Kind::Export, text, what).plaque.patientName;
  }
};

}  // namespace

// Each encoding under each name registered for it, in any case: what it reads
// as, and the byte it refuses.
TEST_F(DocumentEncoding, AnEncodingIsReadUnderEachOfItsNames) {
  const struct {
    const char* read;
    std::vector<std::string> names;
    std::string bytes;
    std::string name;  // as read, in UTF-8
  } encodings[] = {
      {"UTF-8", {"UTF-8", "utf8", "csUTF8"}, "D\xC3\xA9mo", "D\xC3\xA9mo"},
      {"ISO-8859-1",
       {"ISO-8859-1", "ISO_8859-1", "ISO_8859-1:1987", "iso-ir-100", "latin1", "l1", "IBM819",
        "CP819", "csISOLatin1"},
       "D\xE9mo \xB5\x80",
       "D\xC3\xA9mo \xC2\xB5\xC2\x80"},
      {"windows-1252",
       {"windows-1252", "cp1252", "cswindows1252"},
       "D\xE9mo \x80\x93\x94",
       "D\xC3\xA9mo \xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D"},
  };
  auto swapped = [](std::string name) {
    for (char& c : name) c = std::isupper(c) ? std::tolower(c) : std::toupper(c);
    return name;
  };
  for (const auto& encoding : encodings) {
    for (const std::string& declared : encoding.names) {
      for (const std::string& written : {declared, swapped(declared)}) {
        SCOPED_TRACE(written);
        EXPECT_EQ(NameOf(Named(encoding.bytes, written), written), encoding.name);
      }
    }
  }
  // US-ASCII holds no byte from 0x80.
  const std::vector<std::string> ascii = {
      "US-ASCII",  "ASCII", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "iso-ir-6", "ISO_646.irv:1991",
      "ISO646-US", "us",    "IBM367",         "cp367",          "csASCII"};
  for (const std::string& declared : ascii) {
    for (const std::string& written : {declared, swapped(declared)}) {
      SCOPED_TRACE(written);
      EXPECT_EQ(NameOf(Named("Demo ~", written), written), "Demo ~");
      ExpectRefused(Kind::Export, Named("D\xC3\xA9mo", written),
                    NoCharacter(0xC3, "in <patientName>", "US-ASCII"), NameLine(), written);
    }
  }
}

// An encoding the program does not read is refused naming it, where the bytes
// would read as another name in UTF-8 too; a document all ASCII reads alike in
// every one of them.
TEST_F(DocumentEncoding, AnEncodingTheProgramDoesNotReadIsRefusedUnlessTheDocumentIsAscii) {
  const char* const unread[] = {"windows-1250", "ISO-8859-15", "KOI8-R",  "Shift_JIS",
                                "UTF-7",        "UTF-16",      "latin-1", "x-unknown"};
  for (const char* declared : unread) {
    SCOPED_TRACE(declared);
    EXPECT_EQ(NameOf(Named("Demo ~", declared), declared), "Demo ~");
    ExpectRefused(Kind::Export, Named("D\xC3\xA9mo", declared),
                  "the document declares \"" + std::string(declared) +
                      "\", an encoding the program does not read, and the byte 0xC3 in "
                      "<patientName> is not ASCII" +
                      kMendEncoding,
                  NameLine(), declared);
  }
  // A physics alike, the byte in its menu name.
  const std::string planning = Intact(Kind::Planning);
  const tesqa::testing::Damaged menu =
      tesqa::testing::WithValue(planning, {{"hdr"}, "menuName"}, "I-125 \xB5");
  ExpectRefused(Kind::Planning, Declaring(menu.text, "ISO-8859-2"),
                "the document declares \"ISO-8859-2\", an encoding the program does not read, "
                "and the byte 0xB5 in <menuName> is not ASCII" +
                    kMendEncoding,
                menu.line, "a physics in ISO-8859-2");
}

// Every byte from 0x80 reads as glibc's iconv reads it, in windows-1252 and in
// Latin-1: the 27 characters of windows-1252's bytes 0x80 to 0x9F among them;
// a byte iconv finds no character for (the five windows-1252 leaves undefined)
// is refused.
TEST_F(DocumentEncoding, EveryByteReadsAsAnotherConverterReadsIt) {
  const struct {
    const char* declared;
    const char* iconv;
  } encodings[] = {{"windows-1252", "CP1252"}, {"ISO-8859-1", "ISO-8859-1"}};
  for (const auto& encoding : encodings) {
    int undefined = 0;
    for (int c = 0x80; c < 0x100; ++c) {
      const std::string bytes = "D" + std::string(1, static_cast<char>(c)) + "mo";
      const std::string what = std::string(encoding.declared) + " " + Hex(c);
      SCOPED_TRACE(what);
      const std::string text = Named(bytes, encoding.declared);
      if (const std::optional<std::string> expected = Iconv(encoding.iconv, bytes)) {
        EXPECT_EQ(NameOf(text, what), *expected);
      } else {
        ++undefined;
        ExpectRefused(
            Kind::Export, text,
            NoCharacter(static_cast<unsigned char>(c), "in <patientName>", encoding.declared),
            NameLine(), what);
      }
    }
    EXPECT_EQ(undefined, std::string(encoding.declared) == "windows-1252" ? 5 : 0);
  }
}

// UTF-8 has one way to write each character: a longer form of a shorter one, a
// surrogate and a value beyond U+10FFFF are none, refused at their first byte;
// the characters at the edges of each are read.
TEST_F(DocumentEncoding, AnOverlongOrSurrogateOrTooLargeUtf8SequenceIsRefused) {
  std::vector<std::string> refused = {
      "\xC0\x80",         "\xC1\xBF",     "\xE0\x80\x80", "\xE0\x9F\xBF",     "\xF0\x80\x80\x80",
      "\xF0\x8F\xBF\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF4\xBF\xBF\xBF"};
  for (int lead = 0xF5; lead <= 0xFF; ++lead)
    refused.push_back(std::string(1, lead) + "\x80\x80\x80");
  for (const std::string& bytes : refused) {
    const std::string what = ::testing::PrintToString(bytes);
    SCOPED_TRACE(what);
    ExpectRefused(Kind::Export, Named("D" + bytes + "mo"),
                  NoCharacter(static_cast<unsigned char>(bytes[0]), "in <patientName>", "UTF-8"),
                  NameLine(), what);
  }
  const char* const read[] = {"\xC2\x80",         "\xDF\xBF",        "\xE0\xA0\x80",
                              "\xED\x9F\xBF",     "\xEE\x80\x80",    "\xEF\xBF\xBD",
                              "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"};
  for (const std::string bytes : read) {
    const std::string what = ::testing::PrintToString(bytes);
    EXPECT_EQ(NameOf(Named("D" + bytes + "mo"), what), "D" + bytes + "mo") << what;
  }
}

// The reader takes a document a part at a time: a character the end of a part
// splits is read whole, whatever its size and wherever it begins, in UTF-8 and
// in UTF-16 (a pair of surrogates split between the parts too).
TEST_F(DocumentEncoding, ACharacterSplitBetweenTwoPartsOfTheReadIsReadWhole) {
  const std::string qa = Intact(Kind::Export);
  const size_t at = qa.find(kName) + 13;  // the name's first character
  const tesqa::testing::Form forms[] = {{"UTF-8", TextEncoding::Utf8, false},
                                        tesqa::testing::kForms[1]};
  const char* const characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const tesqa::testing::Form& form : forms) {
    const std::string before = tesqa::testing::InForm(qa.substr(0, at), form);
    const size_t unit = form.encoding == TextEncoding::Utf8 ? 1 : 2;
    for (const std::string character : characters) {
      for (int from = -4; from <= 1; ++from) {
        if (from % static_cast<int>(unit) != 0) continue;
        const std::string what = std::string(form.name) + ", " +
                                 ::testing::PrintToString(character) + " from " +
                                 std::to_string(from);
        SCOPED_TRACE(what);
        const size_t first = Module1::kReadPartBytes + from - before.size();
        const std::string name = std::string(first / unit, 'x') + character + "yz";
        const std::string text = tesqa::testing::InForm(
            Replaced(qa, kName, "<patientName>" + name + "</patientName>"), form);
        ASSERT_EQ(text.find(tesqa::testing::Written(tesqa::testing::Characters(character),
                                                    form.encoding)),
                  Module1::kReadPartBytes + from);
        EXPECT_EQ(NameOf(text, what), name);
      }
    }
  }
}

// A byte that is no character is named where it lies: in the element that holds
// it, or inside a tag in the name as far as it goes, or in an attribute's value.
TEST(DocumentEncodingPlace, ARefusedByteIsNamedWhereItLies) {
  const struct {
    const char* what;
    std::string text;
    std::string place;
  } cases[] = {
      {"in a text", "<r><a>x</a><b>D\xE9</b></r>", "in <b>"},
      {"after elements closed", "<r><a><b><c>x</c></b><d/>\xE9</a></r>", "in <a>"},
      {"in a comment", "<r><a><!-- </a> \xE9 --></a></r>", "in <a>"},
      {"in a CDATA section", "<r><a><![CDATA[ </a> \xE9]]></a></r>", "in <a>"},
      {"in an instruction", "<r><a><?p </a> \xE9?></a></r>", "in <a>"},
      {"in an attribute's value", "<r><a unit='m\xE9'/></r>",
       "in the value of the attribute \"unit\" of <a>"},
      {"after a value holding markup", "<r><a b='<c/>' c = \"x\xE9\"/></r>",
       "in the value of the attribute \"c\" of <a>"},
      {"in an element's name", "<r><pati\xE9ntName/></r>", "in an element name, after \"<pati\""},
      {"first in an element's name", "<r><\xE9/></r>", "in an element name, after \"<\""},
      {"in an attribute's name", "<r><a b='1' un\xE9it='1'/></r>",
       "in an attribute name of <a>, after \"un\""},
      {"first in an attribute's name", "<r><a \xE9='1'/></r>", "in an attribute name of <a>"},
      {"in an end tag", "<r><abc></ab\xE9></r>", "in an end tag, after \"</ab\""},
      {"in the declaration", "<?xml version='1.0' standalone='\xE9'?><r/>",
       "before the root element"},
      {"in a document type declaration", "<!DOCTYPE r [<!ENTITY e '\xE9'>]><r/>",
       "before the root element"},
      {"after a document type declaration", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>\xE9</r>", "in <r>"},
      {"after the root element", "<r/><!-- \xE9 -->", "after the root element"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pugi::xml_document doc;
    try {
      Module1::ParseDocument(k.text, doc);
      ADD_FAILURE() << "read";
    } catch (const tesqa::FormatError& e) {
      EXPECT_EQ(e.what(), NoCharacter(0xE9, k.place, "UTF-8"));
      EXPECT_EQ(static_cast<size_t>(e.Offset()), k.text.find('\xE9'));
    }
  }
}
