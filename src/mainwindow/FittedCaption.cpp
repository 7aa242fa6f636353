/*
 * Shrinks the font of a label's, check box's, radio button's or group box's caption, a step at a
 * time, until its text fits the room the style gives it. ShrunkToFit searches the step count by
 * halving, and TextFits measures each candidate font. CaptionFont keeps the last result and
 * CaptionFonts keeps many, both keyed on everything that changes the answer. Each control's
 * paintEvent asks DrawnFont first. When that equals the control's own font, Qt paints as usual;
 * otherwise the control draws through the style with the smaller font.
 */
#include "mainwindow/FittedCaption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>
#include <QWidget>

namespace tesqa::gui {

namespace {

// `font` made `steps` steps smaller.
QFont Smaller(const QFont& font, int steps) {
  // A pixel-sized font loses one pixel per step and a point-sized one a quarter point; for
  // example, a 10pt font made 4 steps smaller is 9pt.
  QFont smaller = font;
  if (font.pixelSize() > 0) {
    smaller.setPixelSize(font.pixelSize() - steps);
  } else {
    smaller.setPointSizeF(font.pointSizeF() - 0.25 * steps);
  }
  return smaller;
}

}  // namespace

QFont ShrunkToFit(const QFont& font, const FitsIn& fits) {
  if (fits(font)) return font;
  // The search stops at half the size: 12px allows 6 steps, and 12pt allows 24 quarter-point
  // steps, which also ends at 6pt.
  const int most = font.pixelSize() > 0 ? font.pixelSize() / 2 : int(font.pointSizeF() * 2);
  // A font with no positive size is left unchanged.
  if (most <= 0) return font;
  // The fewest steps that fit: a text fits more easily the smaller its font.
  int fitting = most;
  int tooFew = 0;
  // Binary search with tooFew known not to fit and fitting taken to fit. `most` itself is never
  // tested, so a text that fits no smaller font gets the halved one. This relies on a smaller font
  // never fitting worse.
  while (fitting - tooFew > 1) {
    const int middle = tooFew + (fitting - tooFew) / 2;
    (fits(Smaller(font, middle)) ? fitting : tooFew) = middle;
  }
  return Smaller(font, fitting);
}

// With word wrap, the text is laid out at the room's width with a height large enough never to
// limit it. Without wrap, its natural size is measured.
bool TextFits(const QWidget& control, const QFont& font, const QString& text, QSize room,
              int flags) {
  const QFontMetricsF metrics(font, &control);
  const bool wraps = flags & Qt::TextWordWrap;
  const QRectF needed = wraps ? metrics.boundingRect(QRectF(0, 0, room.width(), 1e6), flags, text)
                              : QRectF(QPointF(), metrics.size(flags, text));
  // Height is checked only for text that spans lines; a single line fits on width alone.
  const bool lines = wraps || text.contains(QLatin1Char('\n'));
  return needed.width() <= room.width() && (!lines || needed.height() <= room.height());
}

// Style, device pixel ratio and logical DPI are recorded because each changes the measured size;
// qHash below mixes them in.
CaptionKey CaptionKey::On(const QWidget& control, const QString& text, const QFont& font,
                          QSize room, int textFlags) {
  CaptionKey key;
  key.text = text;
  key.font = font;
  key.room = room;
  key.textFlags = textFlags;
  key.style = control.style();
  key.ratio = control.devicePixelRatioF();
  key.dpi = control.logicalDpiY();
  return key;
}

// The group-box fields are hashed too, so two keys that differ only in a title's alignment,
// flatness or check box hash apart.
size_t qHash(const CaptionKey& key, size_t seed) {
  return qHashMulti(seed, key.text, key.font, key.room.width(), key.room.height(), key.textFlags,
                    int(key.titleAlignment), int(key.flat), int(key.checkable), key.style,
                    key.ratio, key.dpi);
}

// Uses the default measure: the text within the key's room and flags.
const QFont& CaptionFont::Of(const QWidget& control, const CaptionKey& key) const {
  return Of(key, [&](const QFont& candidate) {
    return TextFits(control, candidate, key.text, key.room, key.textFlags);
  });
}

// A one-entry cache: the search runs again only when the key differs from the last one. An empty
// text keeps its font.
const QFont& CaptionFont::Of(const CaptionKey& key, const FitsIn& fits) const {
  if (!known_ || !(key == key_)) {
    fitted_ = key.text.isEmpty() ? key.font : ShrunkToFit(key.font, fits);
    key_ = key;
    known_ = true;
  }
  return fitted_;
}

const CaptionFonts::Fit& CaptionFonts::Of(const QWidget& control, const CaptionKey& key) const {
  if (const auto found = fits_.constFind(key); found != fits_.cend()) return *found;
  // The captions of a list in use are few; widths a column passed through while
  // the user dragged it are not kept for ever.
  constexpr qsizetype kMostKept = 4096;
  if (fits_.size() >= kMostKept) fits_.clear();
  const auto fits = [&](const QFont& candidate) {
    return TextFits(control, candidate, key.text, key.room, key.textFlags);
  };
  Fit fit;
  fit.font = key.text.isEmpty() ? key.font : ShrunkToFit(key.font, fits);
  // `whole` is false where even the halved font overflows, since ShrunkToFit returns that font
  // untested.
  fit.whole = key.text.isEmpty() || fits(fit.font);
  return *fits_.insert(key, fit);
}

// Returns a FittedCaption's shrunk font, any other control's own font, and a default font for
// null.
QFont DrawnFont(const QWidget* control) {
  if (control == nullptr) return {};
  if (const auto* caption = dynamic_cast<const FittedCaption*>(control)) {
    return caption->DrawnFont();
  }
  return control->font();
}

}  // namespace tesqa::gui

// --- The controls ---------------------------------------------------------------------

namespace {

// The alignment is mirrored for right-to-left layouts, and word wrap is added as a flag.
int LabelTextFlags(const QLabel& label) {
  return int(QStyle::visualAlignment(label.layoutDirection(), label.alignment())) |
         (label.wordWrap() ? Qt::TextWordWrap : 0);
}

// Where a label draws its text: its contents less its margin and its indent, as
// Qt's own label lays it out.
QRect LabelTextRect(const QLabel& label) {
  const int m = label.margin();
  QRect room = label.contentsRect().adjusted(m, m, -m, -m);
  int indent = label.indent();
  // A negative indent on a framed label means half the width of an "x", less the margin.
  if (indent < 0 && label.frameWidth() > 0) {
    indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - m;
  }
  // The indent shrinks only the sides the alignment names; AlignLeft|AlignVCenter indents the left
  // side alone.
  if (indent > 0) {
    const int align = LabelTextFlags(label);
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
    if (align & Qt::AlignTop) room.setTop(room.top() + indent);
    if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  return room;
}

}  // namespace

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QFont FittedLabel::DrawnFont() const {
  // Plain text only: markup is drawn as the label draws it.
  const QString shown = text();
  if (textFormat() == Qt::RichText ||
      (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
    return font();
  }
  return fit_.Of(*this,
                 tesqa::gui::CaptionKey::On(*this, shown, font(), LabelTextRect(*this).size(),
                                            LabelTextFlags(*this)));
}

// When the font is shrunk, the frame is drawn first, then the text in the style's item text,
// greyed when disabled and in the label's foreground role.
void FittedLabel::paintEvent(QPaintEvent* event) {
  const QFont drawn = DrawnFont();
  if (drawn == font()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  painter.setFont(drawn);
  QStyleOption option;
  option.initFrom(this);
  style()->drawItemText(&painter, LabelTextRect(*this), LabelTextFlags(*this), option.palette,
                        isEnabled(), text(), foregroundRole());
}

template <class Button, QStyle::SubElement Contents, QStyle::ControlElement Element>
QFont FittedButton<Button, Contents, Element>::DrawnFont() const {
  // The room is the style's contents rectangle for this button. TextShowMnemonic measures "&" as a
  // shortcut marker, not as a character.
  QStyleOptionButton option;
  this->initStyleOption(&option);
  const QRect room = this->style()->subElementRect(Contents, &option, this);
  return fit_.Of(*this, tesqa::gui::CaptionKey::On(*this, option.text, this->font(), room.size(),
                                                   Qt::TextShowMnemonic));
}

template <class Button, QStyle::SubElement Contents, QStyle::ControlElement Element>
void FittedButton<Button, Contents, Element>::paintEvent(QPaintEvent* event) {
  const QFont drawn = DrawnFont();
  if (drawn == this->font()) {
    Button::paintEvent(event);
    return;
  }
  QStyleOptionButton option;
  this->initStyleOption(&option);
  QStylePainter painter(this);
  // The style measures through the option's font metrics, so those must match the font the painter
  // draws in.
  option.fontMetrics = QFontMetrics(drawn, this);
  painter.setFont(drawn);
  painter.drawControl(Element, option);
}

template class FittedButton<QCheckBox, QStyle::SE_CheckBoxContents, QStyle::CE_CheckBox>;
template class FittedButton<QRadioButton, QStyle::SE_RadioButtonContents, QStyle::CE_RadioButton>;

FittedGroupBox::FittedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

// The key holds the whole box size because the label's place depends on the candidate font, so
// `fits` asks the style again for each font.
QFont FittedGroupBox::DrawnFont() const {
  const QString shown = title();
  // Where the style puts the title rests on its alignment and the box's kind.
  tesqa::gui::CaptionKey key =
      tesqa::gui::CaptionKey::On(*this, shown, font(), size(), Qt::TextShowMnemonic);
  key.titleAlignment = alignment();
  key.flat = isFlat();
  key.checkable = isCheckable();
  return fit_.Of(key, [&](const QFont& font) {
    // The title's place as the style lays it out for this font: within the box.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.fontMetrics = QFontMetrics(font, this);
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The label rectangle must lie inside the box's width as well as hold the text.
    return label.left() >= 0 && label.right() < width() &&
           tesqa::gui::TextFits(*this, font, shown, label.size(), Qt::TextShowMnemonic);
  });
}

void FittedGroupBox::paintEvent(QPaintEvent* event) {
  const QFont drawn = DrawnFont();
  if (drawn == font()) {
    QGroupBox::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  option.fontMetrics = QFontMetrics(drawn, this);
  painter.setFont(drawn);
  painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
