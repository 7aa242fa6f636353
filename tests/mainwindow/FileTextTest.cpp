// Texts from a binary physics file may hold bytes that are no UTF-8: each such
// byte is a character of its own, shown as U+FFFD, and an edit of the characters
// around it keeps its stored byte as the file held it.
#include <gtest/gtest.h>

#include <string>

#include <QString>

#include "mainwindow/FileText.h"

namespace {

TEST(FileText, ABrokenByteIsACharacterOfItsOwn) {
  const struct {
    const char* what;
    std::string stored;
    const char16_t* shown;
    const char16_t* edited;  // by the user, from `shown`
    std::string kept;
  } cases[] = {
      {"a stray byte after a letter, deleted", "a\x80z", u"a\uFFFDz", u"az", "az"},
      {"a stray byte after a character, deleted", "D\xC3\xA9\xA9mo", u"D\u00E9\uFFFDmo",
       u"D\u00E9mo", "D\xC3\xA9mo"},
      {"stray bytes at the start, one deleted", "\x80\x80xy", u"\uFFFD\uFFFDxy", u"\uFFFDxy",
       "\x80xy"},
      {"a Latin-1 byte, a letter typed before it", "D\xE9mo", u"D\uFFFDmo", u"XD\uFFFDmo",
       "XD\xE9mo"},
      {"a character cut short, the letter after it deleted", "ab\xE2\x82z", u"ab\uFFFD\uFFFDz",
       u"ab\uFFFD\uFFFD", "ab\xE2\x82"},
      {"an overlong form, the letter after it typed over", "\xC0\xAFx", u"\uFFFD\uFFFDx",
       u"\uFFFD\uFFFDy", "\xC0\xAFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString shown = QString::fromUtf16(c.shown);
    EXPECT_EQ(tesqa::gui::FileTextAsStored(c.stored), shown);
    EXPECT_EQ(tesqa::gui::FileTextShort(c.stored), shown);
    EXPECT_EQ(tesqa::gui::StoredTextAfterEdit(c.stored, QString::fromUtf16(c.edited)), c.kept);
  }
}

}  // namespace
