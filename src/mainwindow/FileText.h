#pragma once

#include <string>

#include <QString>

class QFont;

// Text read from a file, made fit for a control. A file may hold a name of many
// megabytes, markup or "&": a control shows it plain, cut to its room with "…",
// and never lays out more than a screenful of it.
namespace tesqa::gui {

// At most a screenful of `text` (UTF-8) as one line: blanks, tabs and line
// breaks around and between its words shown as one blank; cut at a character
// boundary, and "…" ends a text that was cut.
QString FileTextShort(const std::string& text);

// At most a screenful of `text` (UTF-8) as stored, cut at a character boundary
// with "…" at the end of a text that was cut; a text whose start holds line
// breaks or tabs (a pretty-printed file's value) as FileTextShort shows it.
QString FileTextAsStored(const std::string& text);

// What a field that showed `stored` with FileTextAsStored holds for the user's
// `edited` text: `stored` with the characters the user changed changed, and
// nothing else. A character kept keeps its stored bytes, a blank shown for
// line breaks and indentation all of them; the "…" stands for the rest the
// field could not show, kept while it stays. An edit of the whole shown text is
// that text.
std::string StoredTextAfterEdit(const std::string& stored, const QString& edited);

// `prefix` and `text` as one line cut with "…" at its end to `width` pixels of
// `font`.
QString FileTextToFit(const QString& prefix, const std::string& text, const QFont& font, int width);

// The same for a title or caption, where "&" would mark a shortcut: every "&"
// is shown as written.
QString FileCaptionToFit(const QString& prefix, const std::string& text, const QFont& font,
                         int width);

}  // namespace tesqa::gui
