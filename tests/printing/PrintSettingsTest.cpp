/*
 * Tests FormatPrintSettings and ParsePrintSettings, which turn a PrintSettings value into
 * versioned key=value lines and back. It covers round trips down to the last bit of each number,
 * edits a text editor may make, and a parameterised table of foreign or damaged texts that must
 * parse to nullopt. It also covers the one rule used for reading numbers and the accepted limits
 * on paper size, margins and printer name. With builds each damaged text by swapping a single line
 * of kLetterLandscape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "printing/PrintSettings.h"

namespace {

using tesqa::FormatPrintSettings;
using tesqa::ParsePrintSettings;
using tesqa::PrintSettings;

const std::string kLetterLandscape =
    "TesQAPrintSettings 1\n"
    "orientation=landscape\n"
    "paper=Letter\n"
    "paper-width=215.9\n"
    "paper-height=279.4\n"
    "margin-left=10\n"
    "margin-top=12.5\n"
    "margin-right=0\n"
    "margin-bottom=6.35\n"
    "printer=Office 2nd floor\n";

// The PrintSettings value that kLetterLandscape stands for, field by field.
PrintSettings LetterLandscape() {
  PrintSettings s;
  s.landscape = true;
  s.paper = "Letter";
  s.paperWidth = 215.9;
  s.paperHeight = 279.4;
  s.marginLeft = 10.0;
  s.marginTop = 12.5;
  s.marginRight = 0.0;
  s.marginBottom = 6.35;
  s.printer = "Office 2nd floor";
  return s;
}

TEST(PrintSettingsText, IsWrittenAsVersionedKeyValueLinesAndReadBack) {
  EXPECT_EQ(FormatPrintSettings(LetterLandscape()), kLetterLandscape);
  EXPECT_EQ(ParsePrintSettings(kLetterLandscape), LetterLandscape());

  PrintSettings a4;  // the defaults: A4 upright, no margins, the default printer
  EXPECT_EQ(FormatPrintSettings(a4),
            "TesQAPrintSettings 1\norientation=portrait\npaper=\npaper-width=210\n"
            "paper-height=297\nmargin-left=0\nmargin-top=0\nmargin-right=0\n"
            "margin-bottom=0\nprinter=\n");

  // Numbers come back to the bit.
  PrintSettings odd = LetterLandscape();
  // 0.1 + 0.2 is 0.30000000000000004, not 0.3, so a writer that rounded to fewer digits would read
  // back a different double.
  odd.marginLeft = 0.1 + 0.2;
  odd.paperWidth = 1.0 / 3.0 * 600.0;
  EXPECT_EQ(ParsePrintSettings(FormatPrintSettings(odd)), odd);
}

TEST(PrintSettingsText, ToleratesWhatAnEditorMayDoToIt) {
  // Windows line ends, blank lines, no final line end, keys in another order,
  // and the two names left out.
  const std::string edited =
      "TesQAPrintSettings 1\r\n\r\n"
      "margin-bottom=6.35\r\nmargin-right=0\r\nmargin-top=12.5\r\nmargin-left=10\r\n"
      "\npaper-height=279.4\r\npaper-width=215.9\r\norientation=landscape";
  PrintSettings expected = LetterLandscape();
  // The edited text has no paper and no printer lines, so both names read as empty.
  expected.paper.clear();
  expected.printer.clear();
  EXPECT_EQ(ParsePrintSettings(edited), expected);
  // A value holds everything after the first "=".
  std::string withEquals = kLetterLandscape;
  // 16 is the length of "Office 2nd floor".
  withEquals.replace(withEquals.find("Office 2nd floor"), 16, "a=b");
  ASSERT_TRUE(ParsePrintSettings(withEquals).has_value());
  EXPECT_EQ(ParsePrintSettings(withEquals)->printer, "a=b");
}

// kLetterLandscape with the line of `key` replaced by `line` (removed when empty).
std::string With(const std::string& key, const std::string& line) {
  std::string text = kLetterLandscape;
  // The leading "\n" matches only a whole key at the start of a line, and the +1 skips that
  // newline. The key must be one of the lines in kLetterLandscape.
  const size_t at = text.find("\n" + key + "=") + 1;
  // The position just past the line's newline; the printer line is last but still ends in "\n".
  const size_t end = text.find('\n', at) + 1;
  text.replace(at, end - at, line.empty() ? "" : line + "\n");
  return text;
}

// One rejected input, with a description that becomes the test's name.
struct Refused {
  const char* what;
  std::string text;
};

class RefusedText : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedText, IsNoSettings) {
  EXPECT_EQ(ParsePrintSettings(GetParam().text), std::nullopt) << GetParam().what;
}

// substr(20) starts at the newline after "TesQAPrintSettings 1", and substr(21) also drops that
// newline. In landscape, 10 + 269.4 fills the 279.4 mm width, and 209.55 + 6.35 fills the 215.9 mm
// height.
INSTANTIATE_TEST_SUITE_P(
    ForeignOrDamaged, RefusedText,
    ::testing::Values(
        Refused{"empty", ""}, Refused{"header only", "TesQAPrintSettings 1\n"},
        Refused{"another version", "TesQAPrintSettings 2" + kLetterLandscape.substr(20)},
        Refused{"header with a blank", "TesQAPrintSettings 1 " + kLetterLandscape.substr(20)},
        Refused{"no header", kLetterLandscape.substr(21)},
        Refused{"some other program's settings", "page=A4\norientation=portrait\n"},
        Refused{"binary", std::string("\x00\xff\xfe\x01TesQA", 9)},
        Refused{"truncated", kLetterLandscape.substr(0, 80)},
        Refused{"a line without =", kLetterLandscape + "colour\n"},
        Refused{"an unknown key", kLetterLandscape + "copies=2\n"},
        Refused{"a key twice", kLetterLandscape + "margin-left=10\n"},
        Refused{"key with a blank", With("orientation", "orientation =landscape")},
        Refused{"orientation missing", With("orientation", "")},
        Refused{"orientation unknown", With("orientation", "orientation=Landscape")},
        Refused{"width missing", With("paper-width", "")},
        Refused{"margin missing", With("margin-bottom", "")},
        Refused{"number empty", With("margin-top", "margin-top=")},
        Refused{"number with a unit", With("margin-top", "margin-top=12mm")},
        Refused{"number with a comma", With("margin-top", "margin-top=12,5")},
        Refused{"number too large", With("paper-width", "paper-width=1e999")},
        Refused{"not a number", With("paper-width", "paper-width=nan")},
        Refused{"infinite", With("paper-width", "paper-width=inf")},
        Refused{"paper of no width", With("paper-width", "paper-width=0")},
        Refused{"paper of negative height", With("paper-height", "paper-height=-297")},
        Refused{"paper beyond any", With("paper-height", "paper-height=10000.5")},
        Refused{"negative margin", With("margin-right", "margin-right=-1")},
        // Landscape: the page is 279.4 wide and 215.9 high.
        Refused{"side margins fill the width", With("margin-right", "margin-right=269.4")},
        Refused{"top and bottom fill the height", With("margin-top", "margin-top=209.55")},
        Refused{"printer name with a control character",
                With("printer", std::string("printer=a\x1b") + "b")},
        Refused{"printer name too long", With("printer", "printer=" + std::string(256, 'p'))},
        Refused{"too long", kLetterLandscape + std::string(4096, '\n')}),
    [](const ::testing::TestParamInfo<Refused>& info) {
      // gtest parameter names may contain only letters, digits and underscores, so "a key twice"
      // becomes "a_key_twice".
      std::string name = info.param.what;
      for (char& c : name) {
        // Cast to unsigned char because std::isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A number is read by the program's one rule for a number in a file: one
// number, blanks around it aside, without a unit, finite. Where a reader of its
// own differed, the table says so.
TEST(PrintSettingsText, ANumberIsReadAsEveryNumberInAFile) {
  // margin is the value marginTop must read as; nullopt means the whole text is refused.
  struct Case {
    std::string text;
    std::optional<double> margin;
  };
  // "1e-400" underflows to 0 and is accepted, while "1e999" overflows and is refused. "-0" must
  // keep its sign.
  const Case cases[] = {
      {"12.5", 12.5},
      {"0012.50", 12.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1.25e1", 12.5},
      {"1E+1", 10.0},
      {"-0", -0.0},
      // Refused by the reader of its own.
      {" 12", 12.0},
      {"12 \t", 12.0},
      {"+12", 12.0},
      {"\xC2\xA0"
       "12",
       12.0},
      {"1e-400", 0.0},
      // Refused by both.
      {"", std::nullopt},
      {"12mm", std::nullopt},
      {"12 mm", std::nullopt},
      {"12,5", std::nullopt},
      {"12.5.", std::nullopt},
      {"1 2", std::nullopt},
      {"1e", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e999", std::nullopt},
      {"\xEF\xBC\x91\xEF\xBC\x92", std::nullopt},  // full-width digits
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // Only margin-top varies, so a refusal can come from nothing but the number.
    const std::optional<PrintSettings> read =
        ParsePrintSettings(With("margin-top", "margin-top=" + k.text));
    EXPECT_EQ(read.has_value(), k.margin.has_value());
    if (read && k.margin) {
      EXPECT_EQ(read->marginTop, *k.margin);
      // EXPECT_EQ treats -0.0 and 0.0 as equal; signbit tells them apart.
      EXPECT_EQ(std::signbit(read->marginTop), std::signbit(*k.margin));
    }
  }
  // What the program writes reads back to the bit, exponents and the smallest
  // numbers included.
  for (const double margin : {0.1 + 0.2, 1e-7, 2.5e-300, 5e-324, 1.0 / 3.0, 99.99999999999999}) {
    PrintSettings written = LetterLandscape();
    written.marginTop = margin;
    const std::optional<PrintSettings> read = ParsePrintSettings(FormatPrintSettings(written));
    ASSERT_TRUE(read.has_value()) << margin;
    // memcmp compares bits, so even the subnormal 5e-324 must come back exactly.
    EXPECT_EQ(std::memcmp(&read->marginTop, &margin, sizeof margin), 0) << margin;
  }
}

// Each value sits just inside a limit that the refused table crosses: paper height 10000 against
// 10000.5, a right margin of 269.3 that leaves 0.1 mm against 269.4, and a 255-character printer
// name against 256.
TEST(PrintSettingsText, AcceptsTheLimits) {
  EXPECT_TRUE(ParsePrintSettings(With("paper-height", "paper-height=10000")).has_value());
  EXPECT_TRUE(ParsePrintSettings(With("margin-right", "margin-right=269.3")).has_value());
  EXPECT_TRUE(ParsePrintSettings(With("printer", "printer=" + std::string(255, 'p'))).has_value());
  // Non-ASCII UTF-8 in a printer name is accepted, so only control characters are refused.
  EXPECT_TRUE(ParsePrintSettings(With("printer", "printer=Büro \xe2\x80\x93 2")).has_value());
}

}  // namespace
