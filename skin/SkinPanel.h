#pragma once
// Skinned panel and label: a panel blends a colour over what lies behind it, can show a named
// picture, a centred caption and border lines; a label is a panel that shows its caption as text
// and by default takes the size of that text.
#include <windows.h>

#include <functional>
#include <string>

#include "gfx/Bitmap32.h"
#include "skin/SkinControl.h"
#include "skin/SkinLight.h"
#include "skin/SkinRes.h"

enum TSide { sdLeft = 1, sdTop = 2, sdRight = 4, sdBottom = 8 };
using TSides = unsigned;
constexpr TSides kAllSides = sdLeft | sdTop | sdRight | sdBottom;

enum TMlPngFillType { ftNormal, ftTile, ftAutoStretch, ftCenter, ftStretch };

// Whether a point of the client area lies on the control. Presses and releases are judged by
// their message's point rather than by the system cursor, so posted input (which leaves the
// cursor where it is) counts the same as real input.
inline bool InsideClient(ui::Control& control, int x, int y) {
  return x >= 0 && y >= 0 && x < control.ClientWidth() && y < control.ClientHeight();
}

// A control of the toolkit with a click: pressed and released over it (the mouse is captured in
// between). The windowed skinned controls that react to clicks share it.
class TMlSkinClickControl : public TMlSkinCustomControl {
 public:
  using TMlSkinCustomControl::TMlSkinCustomControl;

 protected:
  void MouseDown(ui::MouseButton button, WPARAM keys, int x, int y) override;
  void MouseUp(ui::MouseButton button, WPARAM keys, int x, int y) override;

 private:
  bool clickPressed_ = false;
};

class TMlSkinCustomPanel : public TMlSkinClickControl {
 public:
  explicit TMlSkinCustomPanel(ui::Control* parent);

  std::uint8_t Alpha() const { return alpha_; }
  void SetAlpha(std::uint8_t value) { Set(alpha_, value); }
  TSides BorderSides() const { return borderSides_; }
  void SetBorderSides(TSides value) { Set(borderSides_, value); }
  COLORREF BorderColor() const { return borderColor_; }
  void SetBorderColor(COLORREF value) { Set(borderColor_, value); }
  bool DoubleBorder() const { return doubleBorder_; }
  void SetDoubleBorder(bool value) { Set(doubleBorder_, value); }
  // The caption is the control's text (the window text too).
  const std::string& Caption() const { return Text(); }
  void SetCaption(const std::string& value);
  bool CaptionVisible() const { return captionVisible_; }
  void SetCaptionVisible(bool value) { Set(captionVisible_, value); }
  TMlPngFillType BackgroundFillType() const { return fillType_; }
  void SetBackgroundFillType(TMlPngFillType value) { Set(fillType_, value); }
  const TMlResID& BackgroundImage() const { return backgroundImage_; }
  void SetBackgroundImage(const TMlResID& value) { Set(backgroundImage_, value); }
  // Only stored: they show at the next repaint.
  int BackgroundOffsetX() const { return offsetX_; }
  void SetBackgroundOffsetX(int value) { offsetX_ = value; }
  int BackgroundOffsetY() const { return offsetY_; }
  void SetBackgroundOffsetY(int value) { offsetY_ = value; }

  // After the background picture, with the buffer; only while the panel is not opaque.
  TMlCustomDrawEvent OnCustomDraw;

  // The area left to aligned children: the bounds less the border lines.
  RECT ClientAreaForChildren() const;

 protected:
  template <typename T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }
  void PaintContent(TBitmap32& buffer) override;
  // Border lines on the chosen sides, a white one inside each with DoubleBorder.
  virtual void PaintBorder(TBitmap32& buffer);
  virtual void CaptionChanged() { Invalidate(); }
  // Border-line opacity; not a setting.
  std::uint8_t borderAlpha_ = 255;

 private:
  void PaintBackgroundPicture(TBitmap32& buffer, const TBitmap32& picture);

  std::uint8_t alpha_ = 192;
  TSides borderSides_ = kAllSides;
  COLORREF borderColor_ = 14273466;
  bool doubleBorder_ = true;
  bool captionVisible_ = false;
  TMlPngFillType fillType_ = ftNormal;
  TMlResID backgroundImage_;
  int offsetX_ = 0, offsetY_ = 0;
};

class TMlSkinPanel : public TMlSkinCustomPanel {
 public:
  using TMlSkinCustomPanel::TMlSkinCustomPanel;

 protected:
  ui::CreateParams GetCreateParams() override;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

// The DrawText flags and rectangle a label draws its caption with. wrapped_height is the height
// of the caption broken into lines at the label's width; it matters only with word wrap, where a
// centred or bottom-aligned caption is placed as the block of all its lines.
struct TLabelTextLayout {
  UINT Format;
  RECT Rect;
};
TLabelTextLayout LabelTextLayout(TAlignment horizontal, TVerticalAlignment vertical, bool word_wrap,
                                 TEllipsisPosition ellipsis, int width, int height, int wrapped_height);

class TMlSkinCustomLabel : public TMlSkinCustomPanel {
 public:
  explicit TMlSkinCustomLabel(ui::Control* parent);

  TAlignment AlignmentHorizontal() const { return alignH_; }
  void SetAlignmentHorizontal(TAlignment value) { Set(alignH_, value); }
  TVerticalAlignment AlignmentVertical() const { return alignV_; }
  void SetAlignmentVertical(TVerticalAlignment value) { Set(alignV_, value); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool WordWap() const { return wordWrap_; }
  void SetWordWap(bool value) { Set(wordWrap_, value); }
  TEllipsisPosition EllipsisPosition() const { return ellipsis_; }
  void SetEllipsisPosition(TEllipsisPosition value) { Set(ellipsis_, value); }
  bool RoundBackground() const { return roundBackground_; }
  void SetRoundBackground(bool value) { Set(roundBackground_, value); }
  int RoundSize() const { return roundSize_; }
  void SetRoundSize(int value) { Set(roundSize_, value); }
  TMlLightClass Light;

  // Fits the control to its caption (left and top kept), unless AutoSize is off or the label
  // has a rounded background.
  virtual void AdjustBounds();

 protected:
  void PaintContent(TBitmap32& buffer) override;
  virtual void PaintText(TBitmap32& buffer);
  void CaptionChanged() override;
  // At run time a font change neither resizes nor repaints a label: it shows at the next paint.
  void FontChanged() override {}
  void HandleCreated() override;
  ui::CreateParams GetCreateParams() override;
  // The caption in a font, with the label's flags; the glow first when the light is on.
  void DrawCaption(TBitmap32& buffer, const ui::Font& font);

 private:
  TAlignment alignH_ = taLeftJustify;
  TVerticalAlignment alignV_ = taAlignTop;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  TEllipsisPosition ellipsis_ = epNone;
  bool roundBackground_ = false;
  int roundSize_ = 5;
};

class TMlSkinLabel : public TMlSkinCustomLabel {
 public:
  using TMlSkinCustomLabel::TMlSkinCustomLabel;
};
