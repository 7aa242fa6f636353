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
  const int most = font.pixelSize() > 0 ? font.pixelSize() / 2 : int(font.pointSizeF() * 2);
  if (most <= 0) return font;
  // The fewest steps that fit: a text fits more easily the smaller its font.
  int fitting = most;
  int tooFew = 0;
  while (fitting - tooFew > 1) {
    const int middle = tooFew + (fitting - tooFew) / 2;
    (fits(Smaller(font, middle)) ? fitting : tooFew) = middle;
  }
  return Smaller(font, fitting);
}

bool TextFits(const QWidget& control, const QFont& font, const QString& text, QSize room,
              int flags) {
  const QFontMetricsF metrics(font, &control);
  if (flags & Qt::TextWordWrap) {
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, room.width(), 1e6), flags | Qt::TextWordWrap, text);
    return needed.width() <= room.width() && needed.height() <= room.height();
  }
  return metrics.size(flags, text).width() <= room.width();
}

const QFont& CaptionFont::Of(const QWidget& control, const QString& text,
                             const FitsIn& fits) const {
  Basis now{text,
            control.font(),
            control.size(),
            control.style(),
            control.devicePixelRatioF(),
            control.logicalDpiY()};
  if (!known_ || !(now == basis_)) {
    fitted_ = text.isEmpty() ? now.font : ShrunkToFit(now.font, fits);
    basis_ = std::move(now);
    known_ = true;
  }
  return fitted_;
}

QFont DrawnFont(const QWidget* control) {
  if (const auto* caption = dynamic_cast<const FittedCaption*>(control)) {
    return caption->DrawnFont();
  }
  return control->font();
}

}  // namespace tesqa::gui

// --- The controls ---------------------------------------------------------------------

namespace {

int LabelTextFlags(const QLabel& label) {
  return int(QStyle::visualAlignment(label.layoutDirection(), label.alignment())) |
         (label.wordWrap() ? Qt::TextWordWrap : 0);
}

QRect LabelTextRect(const QLabel& label) {
  const int m = label.margin();
  return label.contentsRect().adjusted(m, m, -m, -m);
}

// The font a check box or radio button draws its caption in: the caption's room
// is what the indicator leaves of the control's box.
QFont ButtonCaptionFont(const QAbstractButton& button, const QStyleOptionButton& option,
                        QStyle::SubElement contents, const tesqa::gui::CaptionFont& fit) {
  return fit.Of(button, option.text, [&](const QFont& font) {
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    return tesqa::gui::TextFits(button, font, option.text, room.size(), Qt::TextShowMnemonic);
  });
}

void PaintButton(QAbstractButton& button, QStyleOptionButton& option, const QFont& drawn,
                 QStyle::ControlElement element) {
  QStylePainter painter(&button);
  option.fontMetrics = QFontMetrics(drawn, &button);
  painter.setFont(drawn);
  painter.drawControl(element, option);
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
  return fit_.Of(*this, shown, [&](const QFont& font) {
    return tesqa::gui::TextFits(*this, font, shown, LabelTextRect(*this).size(),
                                LabelTextFlags(*this));
  });
}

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

FittedCheckBox::FittedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

QFont FittedCheckBox::DrawnFont() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  return ButtonCaptionFont(*this, option, QStyle::SE_CheckBoxContents, fit_);
}

void FittedCheckBox::paintEvent(QPaintEvent* event) {
  const QFont drawn = DrawnFont();
  if (drawn == font()) {
    QCheckBox::paintEvent(event);
    return;
  }
  QStyleOptionButton option;
  initStyleOption(&option);
  PaintButton(*this, option, drawn, QStyle::CE_CheckBox);
}

FittedRadioButton::FittedRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {}

QFont FittedRadioButton::DrawnFont() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  return ButtonCaptionFont(*this, option, QStyle::SE_RadioButtonContents, fit_);
}

void FittedRadioButton::paintEvent(QPaintEvent* event) {
  const QFont drawn = DrawnFont();
  if (drawn == font()) {
    QRadioButton::paintEvent(event);
    return;
  }
  QStyleOptionButton option;
  initStyleOption(&option);
  PaintButton(*this, option, drawn, QStyle::CE_RadioButton);
}

FittedGroupBox::FittedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QFont FittedGroupBox::DrawnFont() const {
  const QString shown = title();
  return fit_.Of(*this, shown, [&](const QFont& font) {
    // The title's place as the style lays it out for this font: within the box.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.fontMetrics = QFontMetrics(font, this);
    const QRect label =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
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
