#include "mainwindow/FileText.h"

#include <QFont>
#include <QFontMetrics>

namespace tesqa::gui {

namespace {

// More characters than any control of the program has room for.
constexpr size_t kMaxShownBytes = 1024;
const QString kEllipsis = QString(QChar(0x2026));

}  // namespace

QString FileTextShort(const std::string& text) {
  if (text.size() <= kMaxShownBytes) return QString::fromStdString(text);
  size_t end = kMaxShownBytes;
  // Back to the first byte of a UTF-8 sequence, so no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(end)) + kEllipsis;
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
