// A blank is any white-space character, the no-break space and the other spaces
// of Unicode included: a no-break space before a strength read it as 0, and a
// source named with one alone was refused as a source quoted " ".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Blanks.h"

namespace {

// Every blank, in UTF-8.
const std::vector<std::string> kBlanks = {
    " ",
    "\t",
    "\n",
    "\r",
    "\v",
    "\f",
    "\xC2\x85",
    "\xC2\xA0",
    "\xE1\x9A\x80",
    "\xE2\x80\x80",
    "\xE2\x80\x81",
    "\xE2\x80\x82",
    "\xE2\x80\x83",
    "\xE2\x80\x84",
    "\xE2\x80\x85",
    "\xE2\x80\x86",
    "\xE2\x80\x87",
    "\xE2\x80\x88",
    "\xE2\x80\x89",
    "\xE2\x80\x8A",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xE2\x80\xAF",
    "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Characters beside the blanks, a byte that is no character, and blanks cut short.
const std::vector<std::string> kNoBlanks = {
    "x",
    std::string(1, '\0'),
    "\x1C",  // a separator of ASCII, no white space
    "\x85",  // U+0085 and U+00A0 as Latin-1 bytes, which are no UTF-8
    "\xA0",
    "\xC2",          // cut short
    "\xE2\x80",      // cut short
    "\xC2\xA1",      // U+00A1
    "\xE1\x9A\x81",  // U+1681
    "\xE1\xA0\x8E",  // U+180E, white space no more since Unicode 6.3
    "\xE2\x80\x8B",  // U+200B, the zero-width space
    "\xE2\x80\x8C",  // U+200C
    "\xE2\x80\xA7",  // U+2027
    "\xE2\x80\xB0",  // U+2030
    "\xE2\x81\xA0",  // U+2060, the word joiner
    "\xE2\x81\x9E",  // U+205E
    "\xE3\x80\x81",  // U+3001
    "\xEF\xBB\xBF",  // U+FEFF, the byte order mark
};

// `text` in a buffer of its own that ends at its zero byte, so that a read past
// that byte is a fault the sanitizer sees.
bool IsBlankInBuffer(const std::string& text) {
  const auto buffer = std::make_unique<char[]>(text.size() + 1);
  text.copy(buffer.get(), text.size());
  buffer[text.size()] = '\0';
  return tesqa::IsBlankCString(buffer.get());
}

}  // namespace

TEST(Blanks, EveryWhiteSpaceCharacterIsABlankAndNothingElse) {
  for (const std::string& blank : kBlanks) {
    SCOPED_TRACE(testing::PrintToString(blank));
    EXPECT_TRUE(tesqa::IsBlank(blank));
    EXPECT_TRUE(IsBlankInBuffer(blank));
    // Around a text, at either end, one after another.
    const std::string text = blank + "a" + blank + "b" + blank + blank;
    EXPECT_EQ(tesqa::LeadingBlanks(text), blank.size());
    EXPECT_EQ(tesqa::TrailingBlanks(text), 2 * blank.size());
    EXPECT_EQ(tesqa::WithoutBlanks(text), "a" + blank + "b");
    EXPECT_EQ(tesqa::FirstBlank("ab" + blank + "c"), 2u);
    EXPECT_FALSE(tesqa::IsBlank(text));
    EXPECT_FALSE(IsBlankInBuffer(text));
  }
  for (const std::string& other : kNoBlanks) {
    SCOPED_TRACE(testing::PrintToString(other));
    EXPECT_FALSE(tesqa::IsBlank(other));
    if (other.front() != '\0') {
      EXPECT_FALSE(IsBlankInBuffer(" " + other));
    }
    const std::string text = " " + other + "\xC2\xA0";
    EXPECT_EQ(tesqa::LeadingBlanks(text), 1u);
    EXPECT_EQ(tesqa::TrailingBlanks(text), 2u);
    EXPECT_EQ(tesqa::WithoutBlanks(text), other);
    EXPECT_EQ(tesqa::FirstBlank(other), other.size());
  }
  // Nothing is blank; so is a text a zero byte ends at once.
  EXPECT_TRUE(tesqa::IsBlank(""));
  EXPECT_TRUE(IsBlankInBuffer(""));
  EXPECT_EQ(tesqa::WithoutBlanks(" \xE3\x80\x80 "), "");
}
