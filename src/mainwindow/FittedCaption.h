#pragma once

#include <functional>

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QHash>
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

// What the font a caption is drawn in rests on: the text, the font, the room and
// the text flags it is drawn with, where the style puts a group box's title, and
// the style and screen that measure it.
struct CaptionKey {
  QString text;
  QFont font;
  QSize room;
  int textFlags = 0;
  Qt::Alignment titleAlignment;
  bool flat = false;
  bool checkable = false;
  const QStyle* style = nullptr;
  qreal ratio = 0;
  int dpi = 0;

  // The key of `text` in `font` drawn in `room` with `textFlags` on `control`.
  static CaptionKey On(const QWidget& control, const QString& text, const QFont& font, QSize room,
                       int textFlags);
  bool operator==(const CaptionKey&) const = default;
};
size_t qHash(const CaptionKey& key, size_t seed = 0);

// The font a caption is drawn in, worked out again only when its key changes, so
// that a repaint costs a comparison.
class CaptionFont {
 public:
  // The key's font made just small enough that its text fits its room on
  // `control`, as TextFits tells.
  const QFont& Of(const QWidget& control, const CaptionKey& key) const;
  // The same where more than the text's room decides, as `fits` tells.
  const QFont& Of(const CaptionKey& key, const FitsIn& fits) const;

 private:
  mutable CaptionKey key_;
  mutable QFont fitted_;
  mutable bool known_ = false;
};

// The fonts of many captions (a list's headings) by key, each worked out once
// while it is in use.
class CaptionFonts {
 public:
  struct Fit {
    QFont font;
    bool whole = true;  // false: the text does not fit even at half the size
  };
  const Fit& Of(const QWidget& control, const CaptionKey& key) const;

 private:
  mutable QHash<CaptionKey, Fit> fits_;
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
