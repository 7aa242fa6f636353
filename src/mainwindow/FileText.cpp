#include "mainwindow/FileText.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>

namespace tesqa::gui {

namespace {

// More characters than any control of the program has room for.
constexpr size_t kMaxShownBytes = 1024;
const QString kEllipsis = QString(QChar(0x2026));

}  // namespace

QString FileTextShort(const std::string& text) {
  // A pretty-printed file puts a value on a line of its own: its words are shown
  // on one line, without the line breaks and indentation around them.
  const size_t first = std::min(text.find_first_not_of(" \t\n\r\v\f"), text.size());
  if (text.size() - first <= kMaxShownBytes) {
    return QString::fromUtf8(text.data() + first, static_cast<qsizetype>(text.size() - first))
        .simplified();
  }
  size_t end = first + kMaxShownBytes;
  // Back to the first byte of a UTF-8 sequence, so no character is split.
  while (end > first && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return QString::fromUtf8(text.data() + first, static_cast<qsizetype>(end - first)).simplified() +
         kEllipsis;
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
