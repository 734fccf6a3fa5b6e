// Skinned panel and label.
#include "skin/SkinPanel.h"

#include "gfx/BitmapGdi_win32.h"
#include "gfx/Polygon.h"

namespace {
// Default size given by the panel constructor; a label's constructor runs after it and replaces
// this size with kLabelWidth x kLabelHeight.
constexpr int kPanelWidth = 185;
constexpr int kPanelHeight = 114;  // 185 x 0.618, rounded
constexpr int kLabelWidth = 60;
constexpr int kLabelHeight = 17;
constexpr TColor32 kWhitePixel = 0xFFFFFFFFu;

// Draws an image through blending, whatever draw mode it keeps.
void BlendImage(const TBitmap32& image, TBitmap32& dst, int x, int y) {
  // The draw mode is switched on the caller's image itself and set back to the saved mode
  // afterwards, so the image keeps its own mode once this returns.
  TBitmap32& source = const_cast<TBitmap32&>(image);
  const TDrawMode mode = source.DrawMode;
  source.DrawMode = dmBlend;
  source.DrawTo(dst, x, y);
  source.DrawMode = mode;
}
}  // namespace

void TMlSkinClickControl::MouseDown(ui::MouseButton button, WPARAM keys, int x, int y) {
  // The base handler runs for every button and state; only the click tracking below is skipped for
  // disabled controls and other buttons.
  TMlSkinCustomControl::MouseDown(button, keys, x, y);
  // Messages posted to a disabled window still arrive; a disabled control takes none of them.
  if (!Enabled() || button != ui::MouseButton::Left) return;
  // Capture keeps the left release coming to this control even when the pointer has moved outside
  // it, so MouseUp can end the press.
  CaptureMouse();
  clickPressed_ = true;
}

void TMlSkinClickControl::MouseUp(ui::MouseButton button, WPARAM keys, int x, int y) {
  TMlSkinCustomControl::MouseUp(button, keys, x, y);
  // A release with no recorded press, such as one whose press came while disabled, is never a
  // click.
  if (button != ui::MouseButton::Left || !clickPressed_) return;
  clickPressed_ = false;
  ReleaseMouse();
  // A click needs the control still enabled and the release point inside the client area. Example:
  // on a 185-wide client a release at x = 185 ends the press without a click.
  if (Enabled() && InsideClient(*this, x, y)) Click();
}

// ---------------------------------------------------------------------------------------------
TMlSkinCustomPanel::TMlSkinCustomPanel(ui::Control* parent) : TMlSkinClickControl(parent) {
  SetBounds(0, 0, kPanelWidth, kPanelHeight);
}

void TMlSkinCustomPanel::SetCaption(const std::string& value) {
  // Setting the same caption again neither rewrites the text nor calls CaptionChanged, so a label
  // is not re-measured.
  if (value == Text()) return;
  SetText(value);
  CaptionChanged();
}

RECT TMlSkinCustomPanel::ClientAreaForChildren() const {
  // With DoubleBorder each bordered side takes two pixels (outer line and white inner line).
  // Example: a 185 x 114 panel with all sides gives {2, 2, 183, 112}.
  const int line = doubleBorder_ ? 2 : 1;
  RECT r{0, 0, Width(), Height()};
  if (borderSides_ & sdLeft) r.left += line;
  if (borderSides_ & sdTop) r.top += line;
  if (borderSides_ & sdRight) r.right -= line;
  if (borderSides_ & sdBottom) r.bottom -= line;
  return r;
}

void TMlSkinCustomPanel::PaintContent(TBitmap32& buffer) {
  // An empty image name skips the resource lookup; a null or empty bitmap simply draws no picture.
  TBitmap32* picture = backgroundImage_.empty() ? nullptr : SkinResManager()->GetSkinImage(backgroundImage_);
  // Opaque panels overwrite the buffer, partly transparent ones blend their colour over what is
  // already there, and alpha 0 leaves it untouched.
  if (alpha_ == 255) {
    buffer.FillRect(buffer.BoundsRect(), Color32FromColorRef(Color()));
  } else if (alpha_ > 0) {
    buffer.FillRectBlend(buffer.BoundsRect(), Color32FromColorRef(Color(), alpha_));
  }
  if (picture && !picture->Empty()) PaintBackgroundPicture(buffer, *picture);
  if (captionVisible_ && !Caption().empty()) {
    const SIZE size = MeasureText(Caption(), GetFont());
    // Centred by the measured size with integer halving; DT_NOCLIP lets a caption wider than the
    // panel run past this rectangle.
    const int x = (Width() - size.cx) / 2, y = (Height() - size.cy) / 2;
    RECT r{x, y, x + size.cx, y + size.cy};
    DrawTextOnBitmap(buffer, Caption(), r, DT_NOCLIP, GetFont().Handle(), GetFont().Color());
  }
  // Runs after fill, picture and caption but before the border, so border lines stay on top of
  // custom drawing.
  if (alpha_ != 255 && OnCustomDraw) OnCustomDraw(this, buffer);
  PaintBorder(buffer);
}

void TMlSkinCustomPanel::PaintBackgroundPicture(TBitmap32& buffer, const TBitmap32& picture) {
  const int bw = buffer.Width(), bh = buffer.Height(), pw = picture.Width(), ph = picture.Height();
  switch (fillType_) {
    case ftNormal:
      // Only ftNormal uses the background offsets and forces blending; the other modes draw with
      // the picture's own draw mode.
      BlendImage(picture, buffer, offsetX_, offsetY_);
      break;
    case ftTile:
      for (int y = 0; y < bh; y += ph)
        for (int x = 0; x < bw; x += pw) picture.DrawTo(buffer, x, y);
      break;
    case ftAutoStretch:
      // Corners and edges are a third of the picture each way, so the middle third stretches to
      // cover the whole buffer.
      DrawNineSlice(picture, buffer, buffer.BoundsRect(), ThirdOf(pw), ThirdOf(ph), ThirdOf(pw), ThirdOf(ph));
      break;
    case ftCenter:
      picture.DrawTo(buffer, (bw - pw) / 2, (bh - ph) / 2);
      break;
    case ftStretch:
      picture.StretchTo(buffer, buffer.BoundsRect());
      break;
  }
}

void TMlSkinCustomPanel::PaintBorder(TBitmap32& buffer) {
  const int w = buffer.Width(), h = buffer.Height();
  // Each line is written outright when its colour is fully opaque and blended otherwise, so
  // borderAlpha_ decides how the outer lines are drawn.
  const TColor32 outer = Color32FromColorRef(borderColor_, borderAlpha_);
  auto line = [&](const TPixelRect& r, TColor32 c) {
    if (AlphaOf(c) == 255) buffer.FillRect(r, c);
    else buffer.FillRectBlend(r, c);
  };
  if (borderSides_ & sdLeft) {
    line({0, 0, 1, h}, outer);
    if (doubleBorder_) line({1, 0, 2, h}, kWhitePixel);
  }
  if (borderSides_ & sdTop) {
    line({0, 0, w, 1}, outer);
    if (doubleBorder_) line({0, 1, w, 2}, kWhitePixel);
  }
  if (borderSides_ & sdRight) {
    // The size checks keep right and bottom lines of a one- or two-pixel buffer from landing on
    // the left and top ones or at negative coordinates.
    if (w > 1) line({w - 1, 0, w, h}, outer);
    if (doubleBorder_ && w > 2 && h > 1) line({w - 2, 0, w - 1, h}, kWhitePixel);
  }
  if (borderSides_ & sdBottom) {
    if (w > 1 && h > 1) line({0, h - 1, w, h}, outer);
    if (doubleBorder_ && w > 2 && h > 2) line({0, h - 2, w, h - 1}, kWhitePixel);
  }
}

ui::CreateParams TMlSkinPanel::GetCreateParams() {
  ui::CreateParams params = TMlSkinCustomPanel::GetCreateParams();
  params.ClassName = "TMlSkinPanel";
  // WS_CLIPCHILDREN keeps the panel's own painting off its child windows.
  params.Style |= WS_CLIPCHILDREN;
  return params;
}

// ---------------------------------------------------------------------------------------------
TLabelTextLayout LabelTextLayout(TAlignment horizontal, TVerticalAlignment vertical, bool word_wrap,
                                 TEllipsisPosition ellipsis, int width, int height, int wrapped_height) {
  // Format starts at 0, which is DT_TOP | DT_LEFT, and the rectangle covers the whole label.
  TLabelTextLayout layout{0, RECT{0, 0, width, height}};
  UINT& f = layout.Format;
  switch (horizontal) {
    case taLeftJustify: f |= DT_LEFT; break;
    case taRightJustify: f |= DT_RIGHT; break;
    case taCenter: f |= DT_CENTER; break;
  }
  switch (vertical) {
    case taAlignTop: break;
    // DrawText honours DT_BOTTOM and DT_VCENTER only for single-line text, so both come with
    // DT_SINGLELINE.
    case taAlignBottom: f |= DT_BOTTOM | DT_SINGLELINE; break;
    case taVerticalCenter: f |= DT_VCENTER | DT_SINGLELINE; break;
  }
  if (word_wrap) {
    // With wrapping the single-line flag is dropped and the rectangle itself is moved so the block
    // of lines is centred. Example: height 17 and wrapped height 45 give top -14, bottom 31.
    if (vertical == taVerticalCenter) {
      f &= ~UINT(DT_SINGLELINE);
      layout.Rect.top = (height - wrapped_height) / 2;
      layout.Rect.bottom = layout.Rect.top + wrapped_height;
    } else if (vertical == taAlignBottom) {
      f &= ~UINT(DT_SINGLELINE);
      layout.Rect.top = height - wrapped_height;
    }
    f |= DT_WORDBREAK;
  }
  f |= EllipsisFlags(ellipsis);
  return layout;
}

TMlSkinCustomLabel::TMlSkinCustomLabel(ui::Control* parent) : TMlSkinCustomPanel(parent) {
  SetBounds(0, 0, kLabelWidth, kLabelHeight);
  // A label starts with no fill and no border, so only its caption shows.
  SetAlpha(0);
  SetBorderSides(0);
  SetAutoInvalidate(true);
  // Any change to the glow settings repaints the label.
  Light.OnChanged = [this] { Invalidate(); };
}

void TMlSkinCustomLabel::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  AdjustBounds();
  Invalidate();
}

void TMlSkinCustomLabel::AdjustBounds() {
  // A rounded background keeps the bounds as set, since the rounded shape is drawn to fill them.
  if (!autoSize_ || roundBackground_) return;
  const SIZE size = MeasureText(Caption(), GetFont());
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TMlSkinCustomLabel::CaptionChanged() {
  AdjustBounds();
  Invalidate();
}

void TMlSkinCustomLabel::HandleCreated() {
  TMlSkinCustomPanel::HandleCreated();
  // Fitted again once the window handle exists, after the base class has done its own handling.
  AdjustBounds();
}

ui::CreateParams TMlSkinCustomLabel::GetCreateParams() {
  ui::CreateParams params = TMlSkinCustomPanel::GetCreateParams();
  params.ClassName = "TMlSkinLabel";
  return params;
}

void TMlSkinCustomLabel::PaintContent(TBitmap32& buffer) {
  if (roundBackground_) {
    const TFloatRect all{0, 0, float(buffer.Width()), float(buffer.Height())};
    // The rounded rectangle replaces the panel's fill, picture, caption and border, using the
    // label's colour and Alpha.
    FillPolygon(buffer, RoundRectPolygon(all, float(roundSize_)), Color32FromColorRef(Color(), Alpha()));
  } else {
    TMlSkinCustomPanel::PaintContent(buffer);
  }
  PaintText(buffer);
}

void TMlSkinCustomLabel::PaintText(TBitmap32& buffer) { DrawCaption(buffer, GetFont()); }

void TMlSkinCustomLabel::DrawCaption(TBitmap32& buffer, const ui::Font& font) {
  // Measured as it will be drawn: broken at the label's width, shortened by the same ellipsis.
  // The unwrapped height would give the text a rectangle one line high for its first line only.
  const int wrappedHeight =
      wordWrap_ ? MeasureText(Caption(), font, DT_WORDBREAK | EllipsisFlags(ellipsis_), buffer.Width()).cy : 0;
  TLabelTextLayout layout =
      LabelTextLayout(alignH_, alignV_, wordWrap_, ellipsis_, buffer.Width(), buffer.Height(), wrappedHeight);
  // The glow uses the same rectangle and flags as the text and is drawn first, so the text lands
  // on top of it.
  if (Light.Active) PaintLight(buffer, Caption(), layout.Rect, layout.Format, font, Light);
  DrawTextOnBitmap(buffer, Caption(), layout.Rect, layout.Format, font.Handle(), font.Color());
}
