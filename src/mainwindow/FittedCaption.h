#pragma once

#include <functional>

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSize>
#include <QString>
#include <QStyle>

// Captions, labels, check boxes, radio buttons, group-box titles and list headings
// keep the boxes the layout gives them. Where a text does not fit its box in the
// control's own font (the user's font may be larger than the one the layout was
// drawn for), the control draws it in the largest smaller size of that font that
// fits; a text that fits keeps the font. The control's font itself stays what it
// was given.
namespace tesqa::gui {

// Whether a text drawn in the given font fits its control's box.
using FitsIn = std::function<bool(const QFont&)>;

// The largest size of `font`, in steps of a quarter point (of a pixel for a font
// sized in pixels), at which `fits` holds: `font` itself where it fits. Never
// below half its size: where even that is too large, the half size.
QFont ShrunkToFit(const QFont& font, const FitsIn& fits);

// Whether `text` drawn in `font` on `control` fits `room`: no line wider than the
// room, and, for text of several lines or with Qt::TextWordWrap in `flags`, the
// lines together no higher. `flags` are the text flags the control draws with.
bool TextFits(const QWidget& control, const QFont& font, const QString& text, QSize room,
              int flags);

// The font a text is drawn in, worked out again only when what it rests on
// changes (the text, the font, the room and the flags it is drawn with, the
// control's style, the screen's resolution), so that a repaint costs a comparison.
class CaptionFont {
 public:
  // `font` made just small enough that `text` fits `room` with `flags` on
  // `control`, as TextFits tells.
  const QFont& Of(const QWidget& control, const QFont& font, const QString& text, QSize room,
                  int flags) const;
  // The same where more than the text's room decides, as `fits` tells; `flags`
  // then stand for all else the fit rests on.
  const QFont& Of(const QWidget& control, const QFont& font, const QString& text, QSize room,
                  int flags, const FitsIn& fits) const;

 private:
  struct Basis {
    QString text;
    QFont font;
    QSize room;
    int flags = 0;
    const QStyle* style = nullptr;
    qreal ratio = 0;
    int dpi = 0;
    bool operator==(const Basis&) const = default;
  };
  mutable Basis basis_;
  mutable QFont fitted_;
  mutable bool known_ = false;
};

// A control that may draw its caption smaller than its font.
class FittedCaption {
 public:
  virtual ~FittedCaption() = default;
  // The font the caption is drawn in.
  virtual QFont DrawnFont() const = 0;
};

// The font `control` draws its text in: its own font unless it fits its caption;
// the application's font for no control.
QFont DrawnFont(const QWidget* control);

}  // namespace tesqa::gui

class FittedLabel : public QLabel, public tesqa::gui::FittedCaption {
  Q_OBJECT
 public:
  explicit FittedLabel(const QString& text = {}, QWidget* parent = nullptr);
  QFont DrawnFont() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  tesqa::gui::CaptionFont fit_;
};

// A check box or radio button: `Contents` is its caption's place, `Element` what
// the style draws.
template <class Button, QStyle::SubElement Contents, QStyle::ControlElement Element>
class FittedButton : public Button, public tesqa::gui::FittedCaption {
 public:
  explicit FittedButton(const QString& text = {}, QWidget* parent = nullptr)
      : Button(text, parent) {}
  QFont DrawnFont() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  tesqa::gui::CaptionFont fit_;
};

using FittedCheckBox = FittedButton<QCheckBox, QStyle::SE_CheckBoxContents, QStyle::CE_CheckBox>;
using FittedRadioButton =
    FittedButton<QRadioButton, QStyle::SE_RadioButtonContents, QStyle::CE_RadioButton>;
extern template class FittedButton<QCheckBox, QStyle::SE_CheckBoxContents, QStyle::CE_CheckBox>;
extern template class FittedButton<QRadioButton, QStyle::SE_RadioButtonContents,
                                   QStyle::CE_RadioButton>;

class FittedGroupBox : public QGroupBox, public tesqa::gui::FittedCaption {
  Q_OBJECT
 public:
  explicit FittedGroupBox(const QString& title = {}, QWidget* parent = nullptr);
  QFont DrawnFont() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  tesqa::gui::CaptionFont fit_;
};
