#include "mainwindow/FileText.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include <QFont>
#include <QFontMetrics>

#include "model/Blanks.h"
#include "model/Utf8.h"

namespace tesqa::gui {

namespace {

// More characters than any control of the program has room for.
constexpr size_t kMaxShownBytes = 1024;
const QString kEllipsis = QString(QChar(0x2026));

constexpr auto kIsLineBreakOrTab = [](char c) { return c == '\n' || c == '\r' || c == '\t'; };

// Bytes of a stored text, from `from` up to `to`.
struct Span {
  size_t from;
  size_t to;
};

// What a control shows of a stored text, and for each UTF-16 unit of it the
// stored bytes it stands for: a character its own bytes, a blank shown for a
// run of blanks the whole run, the "…" the rest. Blanks shown for nothing (a
// run before the first character or after the last) belong to no unit.
struct Shown {
  QString text;
  std::vector<Span> bytes;

  void Add(QStringView units, Span span) {
    text.append(units);
    bytes.insert(bytes.end(), static_cast<size_t>(units.size()), span);
  }
};

// A screenful of `text` from its start, cut at a character boundary and ended
// with "…" when it was cut; on one line, the blanks around its words are left
// out and those between them shown as one blank.
Shown Show(const std::string& text, bool oneLine) {
  // A pretty-printed file puts a value on a line of its own: its words are shown
  // without the line breaks and indentation before them.
  const size_t first = oneLine ? tesqa::LeadingBlanks(text) : 0;
  const size_t end =
      first + tesqa::TruncateUtf8(std::string_view(text).substr(first), kMaxShownBytes).size();
  Shown shown;
  shown.text.reserve(qsizetype(end - first) + 1);
  shown.bytes.reserve(end - first + 1);
  std::optional<Span> blanks;  // not shown yet
  for (size_t at = first; at < end;) {
    char32_t code = 0;
    const size_t size = tesqa::DecodeUtf8(std::string_view(text).substr(at, end - at), code);
    // A byte that begins no character stands for itself, shown as U+FFFD.
    const auto units = QChar::fromUcs4(size > 0 ? code : char32_t(QChar::ReplacementCharacter));
    const QStringView c = units;
    const Span span{at, at + std::max<size_t>(size, 1)};
    at = span.to;
    if (oneLine && tesqa::IsBlank(std::string_view(text).substr(span.from, span.to - span.from))) {
      blanks = Span{blanks ? blanks->from : span.from, span.to};
      continue;
    }
    if (blanks && !shown.text.isEmpty()) shown.Add(u" ", *blanks);
    blanks.reset();
    shown.Add(c, span);
  }
  if (end < text.size()) shown.Add(kEllipsis, {end, text.size()});
  return shown;
}

// What FileTextAsStored shows: a text whose start holds line breaks or tabs on
// one line, any other as it is stored.
Shown ShowAsStored(const std::string& text) {
  // Only the part that can show is looked at: its leading blanks and a screenful.
  const std::string_view start =
      std::string_view(text).substr(0, tesqa::LeadingBlanks(text) + kMaxShownBytes);
  return Show(text, std::any_of(start.begin(), start.end(), kIsLineBreakOrTab));
}

}  // namespace

QString FileTextShort(const std::string& text) {
  return Show(text, true).text;
}

QString FileTextAsStored(const std::string& text) {
  return ShowAsStored(text).text;
}

std::string StoredTextAfterEdit(const std::string& stored, const QString& edited) {
  const Shown shown = ShowAsStored(stored);
  const QString& was = shown.text;
  // The units the user changed: `was` and `edited` agree before `p` and after
  // `kept` units at their ends, never within a character.
  const qsizetype most = std::min(was.size(), edited.size());
  qsizetype p = 0;
  while (p < most && was[p] == edited[p]) ++p;
  if (p > 0 && p < was.size() && was[p].isLowSurrogate()) --p;
  qsizetype kept = 0;
  while (kept < most - p && was[was.size() - 1 - kept] == edited[edited.size() - 1 - kept]) ++kept;
  if (kept > 0 && was[was.size() - kept].isLowSurrogate()) --kept;
  const qsizetype changedTo = was.size() - kept;
  const QString typed = edited.mid(p, edited.size() - kept - p);
  if (p == changedTo && typed.isEmpty()) return stored;
  if (p == 0 && changedTo == was.size()) return edited.toStdString();
  // The stored bytes of the units changed; what the user typed where nothing
  // was changed goes right after the unit before it (at the start: before the
  // first one). Blanks shown for nothing stay unless the change spans them.
  size_t from = 0;
  size_t to = 0;
  if (p < changedTo) {
    from = shown.bytes[size_t(p)].from;
    to = shown.bytes[size_t(changedTo - 1)].to;
  } else {
    from = to = p > 0 ? shown.bytes[size_t(p - 1)].to : shown.bytes.front().from;
  }
  return stored.substr(0, from) + typed.toStdString() + stored.substr(to);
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
