#include "mainwindow/FileText.h"

#include <algorithm>
#include <string_view>

#include <QFont>
#include <QFontMetrics>

#include "model/BinaryStream.h"
#include "model/NumberText.h"

namespace tesqa::gui {

namespace {

// More characters than any control of the program has room for.
constexpr size_t kMaxShownBytes = 1024;
const QString kEllipsis = QString(QChar(0x2026));

constexpr auto kIsLineBreakOrTab = [](char c) { return c == '\n' || c == '\r' || c == '\t'; };

// What a control may show of `text`: a screenful, cut at a character boundary;
// whether more follows in `cut`.
QString Screenful(std::string_view text, bool& cut) {
  cut = text.size() > kMaxShownBytes;
  const std::string shown = tesqa::TruncateUtf8(text, kMaxShownBytes);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace

QString FileTextShort(const std::string& text) {
  // A pretty-printed file puts a value on a line of its own: its words are shown
  // on one line, without the line breaks and indentation around them.
  bool cut = false;
  const QString shown =
      Screenful(std::string_view(text).substr(tesqa::LeadingBlanks(text)), cut).simplified();
  return cut ? shown + kEllipsis : shown;
}

QString FileTextAsStored(const std::string& text) {
  // Only the part that can show is looked at: its leading blanks and a screenful.
  const size_t first = tesqa::LeadingBlanks(text);
  const std::string_view start = std::string_view(text).substr(0, first + kMaxShownBytes);
  if (std::any_of(start.begin(), start.end(), kIsLineBreakOrTab)) return FileTextShort(text);
  bool cut = false;
  const QString shown = Screenful(text, cut);
  return cut ? shown + kEllipsis : shown;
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
