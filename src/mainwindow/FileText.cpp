#include "mainwindow/FileText.h"

#include <algorithm>
#include <string_view>

#include <QFont>
#include <QFontMetrics>

#include "model/BinaryStream.h"
#include "model/Blanks.h"

namespace tesqa::gui {

namespace {

// More characters than any control of the program has room for.
constexpr size_t kMaxShownBytes = 1024;
const QString kEllipsis = QString(QChar(0x2026));

constexpr auto kIsLineBreakOrTab = [](char c) { return c == '\n' || c == '\r' || c == '\t'; };

// A screenful of `text`, cut at a character boundary: its bytes, and whether
// more follows.
struct Screenful {
  std::string_view shown;
  bool cut;
};

Screenful ScreenfulOf(std::string_view text) {
  return {tesqa::TruncateUtf8(text, kMaxShownBytes), text.size() > kMaxShownBytes};
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the screenful FileTextAsStored shows of `text` begins, and whether it is
// shown on one line.
struct Shown {
  size_t first;
  bool oneLine;
};

Shown ShownPart(const std::string& text) {
  // Only the part that can show is looked at: its leading blanks and a screenful.
  const size_t first = tesqa::LeadingBlanks(text);
  const std::string_view start = std::string_view(text).substr(0, first + kMaxShownBytes);
  const bool oneLine = std::any_of(start.begin(), start.end(), kIsLineBreakOrTab);
  return {oneLine ? first : 0, oneLine};
}

}  // namespace

QString FileTextShort(const std::string& text) {
  // A pretty-printed file puts a value on a line of its own: its words are shown
  // on one line, without the line breaks and indentation around them.
  const Screenful part = ScreenfulOf(std::string_view(text).substr(tesqa::LeadingBlanks(text)));
  const QString shown = FromUtf8(part.shown).simplified();
  return part.cut ? shown + kEllipsis : shown;
}

QString FileTextAsStored(const std::string& text) {
  const Shown where = ShownPart(text);
  if (where.oneLine) return FileTextShort(text);
  const Screenful part = ScreenfulOf(text);
  return part.cut ? FromUtf8(part.shown) + kEllipsis : FromUtf8(part.shown);
}

std::string StoredTextAfterEdit(const std::string& stored, const QString& edited) {
  const Shown where = ShownPart(stored);
  const Screenful part = ScreenfulOf(std::string_view(stored).substr(where.first));
  if (!part.cut || !edited.endsWith(kEllipsis)) return edited.toStdString();
  // The "…" stands for the rest the field could not show: kept while it stays.
  const size_t rest = where.first + part.shown.size();
  return edited.chopped(kEllipsis.size()).toStdString() + stored.substr(rest);
}

QString FileTextToFit(const QString& prefix, const std::string& text, const QFont& font,
                      int width) {
  return QFontMetrics(font).elidedText(prefix + FileTextShort(text), Qt::ElideRight,
                                       std::max(width, 0));
}

QString FileCaptionToFit(const QString& prefix, const std::string& text, const QFont& font,
                         int width) {
  QString caption = FileTextToFit(prefix, text, font, width);
  return caption.replace('&', "&&");
}

}  // namespace tesqa::gui
