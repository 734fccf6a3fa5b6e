// Skinned progress bar: track, fill, thumb and slider.
#include "skin/SkinProgressBar.h"

#include <algorithm>
#include <cmath>

#include "gfx/BitmapGdi_win32.h"

namespace {
constexpr int kBarWidth = 150;
constexpr int kBarHeight = 17;
// PaintContent returns at once below this width, before even the track is drawn.
constexpr int kNarrowestBar = 30;        // narrower bars show only their background
constexpr UINT kRepeatFirstMs = 200;     // a held track press repeats after this...
constexpr UINT kRepeatNextMs = 100;      // ...and then this often

// Nearest integer, a half going to the even neighbour (the default rounding mode).
int Round(double v) { return int(std::lrint(v)); }
}  // namespace

TMlTextObj::TMlTextObj() {
  // Any change to the glow settings counts as a change of the text object.
  Light.OnChanged = [this] { Changed(); };
}

void TMlTextObj::SetText(const std::string& value) {
  // These setters report a change only when the value differs, so repeated assignments call no
  // listener.
  if (text_ == value) return;
  text_ = value;
  Changed();
}

void TMlTextObj::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Changed();
}

TMlCaption::TMlCaption() {
  Font.OnChange = [this] { Changed(); };
}

void TMlCaption::SetOffsetX(int value) {
  if (offsetX_ == value) return;
  offsetX_ = value;
  Changed();
}

void TMlCaption::SetOffsetY(int value) {
  if (offsetY_ == value) return;
  offsetY_ = value;
  Changed();
}

void TMlPBTrackButton::SetNormal(const TMlResID& value) {
  if (normal_ == value) return;
  normal_ = value;
  Changed();
}

void TMlPBTrackButton::SetHot(const TMlResID& value) {
  if (hot_ == value) return;
  hot_ = value;
  Changed();
}

void TMlPBTrackButton::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  Changed();
}

int ProgressFillWidth(int value, int min_value, int max_value, int width) {
  // An empty range counts as 1 to avoid dividing by zero, and negative widths clamp to 0. Example:
  // value 30 of 0..100 on a 150-pixel bar gives 45.
  const int range = max_value - min_value == 0 ? 1 : max_value - min_value;
  return std::max(0, Round(double(value - min_value) / range * width));
}

TMlSkinProgressBar::TMlSkinProgressBar(ui::Control* parent) : TMlSkinCustomControl(parent) {
  SetBounds(0, 0, kBarWidth, kBarHeight);
  Caption.OnChanged = [this] { Invalidate(); };
  // The first repeat waits kRepeatFirstMs; RepeatTick shortens the interval and EndPress restores
  // it.
  repeatTimer_.SetInterval(kRepeatFirstMs);
  repeatTimer_.SetOnTimer([this](TSimpleTimer*) { RepeatTick(); });
}

ui::CreateParams TMlSkinProgressBar::GetCreateParams() {
  ui::CreateParams params = TMlSkinCustomControl::GetCreateParams();
  params.ClassName = "TMlSkinProgressBar";
  return params;
}

void TMlSkinProgressBar::SetBar_Progress(const TMlResID& value) {
  if (barProgress_ == value) return;
  barProgress_ = value;
  Invalidate();
}

void TMlSkinProgressBar::SetBar_Background(const TMlResID& value) {
  if (barBackground_ == value) return;
  barBackground_ = value;
  Invalidate();
}

void TMlSkinProgressBar::SetBarLeftRightSize(int value) {
  // Not compared first, so assigning the same size still repaints.
  barLeftRightSize_ = value;
  Invalidate();
}

void TMlSkinProgressBar::SetValue(int value) {
  // Clamped to max first, then min, so when min exceeds max the result is min. Example: min 10,
  // max 5, value 7 gives 10.
  value = std::max(std::min(value, maxValue_), minValue_);
  if (value == value_) return;
  value_ = value;
  Invalidate();
  if (OnChanged) OnChanged(this);
}

void TMlSkinProgressBar::SetMaxValue(int value) {
  maxValue_ = value;
  // Pulling the value inside a new bound does not call OnChanged.
  if (value_ > maxValue_) value_ = maxValue_;
  Invalidate();
}

void TMlSkinProgressBar::SetMinValue(int value) {
  minValue_ = value;
  if (value_ < minValue_) value_ = minValue_;
  Invalidate();
}

void TMlSkinProgressBar::PaintContent(TBitmap32& buffer) {
  const int width = buffer.Width(), height = buffer.Height();
  if (width < kNarrowestBar) return;
  TBitmap32* track = SkinResManager()->GetSkinImage(barBackground_);
  if (!track || track->Empty()) return;
  // The track keeps its own height, centred vertically, and is stretched in three slices across
  // the full width.
  const int trackTop = (height - track->Height()) / 2;
  DrawThreeSlice(*track, buffer, {0, trackTop, width, trackTop + track->Height()}, ThirdOf(track->Width()),
                 ThirdOf(track->Width()));

  const int w = ProgressFillWidth(value_, minValue_, maxValue_, width);
  TBitmap32* fill = SkinResManager()->GetSkinImage(barProgress_);
  if (fill && !fill->Empty() && w > 0) {
    const int pw = fill->Width(), ph = fill->Height();
    int left = ThirdOf(pw), right = ThirdOf(pw);
    // BarLeftRightSize replaces the third-width caps only when positive and below a third of the
    // fill image. Example: a 30-wide image takes 8, but 10 is not below 10.0, so caps stay 10.
    if (barLeftRightSize_ > 0 && barLeftRightSize_ < pw / 3.0) left = right = barLeftRightSize_;
    // The fill is composed on a transparent image first, then laid over the track.
    TBitmap32 composed(w, ph);
    // A fill narrower than its left cap is just the image's left part cut to the fill width.
    if (left >= w) {
      fill->DrawTo(composed, 0, 0, {0, 0, w, ph});
    } else {
      fill->DrawTo(composed, 0, 0, {0, 0, left, ph});
      // When BarLeftRightSize is set and the fill is within 3 pixels of it, only the left cap
      // shows; otherwise the right cap goes at the fill's end and the image middle stretches
      // between the caps.
      if (!(barLeftRightSize_ != 0 && barLeftRightSize_ + 3 >= w)) {
        fill->DrawTo(composed, w - right, 0, {pw - right, 0, pw, ph});
        fill->StretchTo(composed, {left, 0, w - right, ph}, {left, 0, pw - right, ph});
      }
    }
    composed.DrawMode = dmBlend;
    composed.DrawTo(buffer, 0, (height - ph) / 2);
  }

  if (TrackButton.Visible()) {
    // The track rectangle is the control less a 1-pixel margin; MouseDown and ValueAt rely on it,
    // so it is set only by a paint with the thumb visible.
    trackRect_ = RECT{1, 1, width - 1, height - 1};
    PlaceThumb(&buffer);
  }

  if (Caption.Visible() && !Caption.Text().empty()) {
    RECT r{Caption.OffsetX(), Caption.OffsetY(), width + Caption.OffsetX(), height + Caption.OffsetY()};
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (Caption.Light.Active) PaintLight(buffer, Caption.Text(), r, format, Caption.Font, Caption.Light);
    DrawTextOnBitmap(buffer, Caption.Text(), r, format, Caption.Font.Handle(), Caption.Font.Color());
  }
}

void TMlSkinProgressBar::PlaceThumb(TBitmap32* buffer) {
  // The hot image is used only while hovering and when it resolves; with neither image the thumb
  // is 0 x 0.
  TBitmap32* hot = TrackButton.Hot().empty() ? nullptr : SkinResManager()->GetSkinImage(TrackButton.Hot());
  TBitmap32* normal = TrackButton.Normal().empty() ? nullptr : SkinResManager()->GetSkinImage(TrackButton.Normal());
  TBitmap32* image = hovering_ && hot ? hot : normal;
  thumbWidth_ = image ? image->Width() : 0;
  thumbHeight_ = image ? image->Height() : 0;
  const int width = Width(), height = Height();
  // An empty range has no thumb position of its own; it sits at the start.
  const int range = maxValue_ - minValue_;
  // The thumb's right edge sits at the value's point plus Offset. Example: width 150, range
  // 0..100, value 40 gives 60, so a 10-wide thumb spans 50..60.
  const int a = range == 0 ? 0 : Round(double(value_ - minValue_) / range * width);
  RECT r{a + TrackButton.Offset - thumbWidth_, (height - thumbHeight_) / 2, a + TrackButton.Offset, 0};
  r.bottom = r.top + thumbHeight_;
  // Only with AlwaysShow or while the hot image shows is the thumb pushed back inside the control;
  // otherwise it may hang past either end.
  if (TrackButton.AlwaysShow || (hovering_ && hot)) {
    if (r.left < 0) {
      r.left = 0;
      r.right = thumbWidth_;
    }
    if (r.right > width) {
      r.right = width;
      r.left = width - thumbWidth_;
    }
  }
  thumbRect_ = r;
  // Mouse moves pass null to update the hit rectangle and thumb size without drawing.
  if (buffer && image) image->DrawTo(*buffer, r.left, r.top);
}

// At least 1 so that ValueAt never divides by zero.
int TMlSkinProgressBar::TrackWidth() const { return std::max<int>(1, trackRect_.right - trackRect_.left); }

int TMlSkinProgressBar::ValueAt(int x) const {
  const int v = Round((x - trackRect_.left - grabOffset_) / TrackWidth() * (maxValue_ - minValue_) + minValue_);
  // The upper bound uses max(min, max) so std::clamp gets a valid range even when max is below
  // min.
  return std::clamp(v, minValue_, std::max(minValue_, maxValue_));
}

double TMlSkinProgressBar::TrackPointOf(int value) const {
  const int range = maxValue_ - minValue_;
  return trackRect_.left + (range == 0 ? 0.0 : double(value - minValue_) / range * TrackWidth());
}

void TMlSkinProgressBar::StoreAndNotify(int value) {
  value_ = value;
  if (OnChanged) OnChanged(this);
}

void TMlSkinProgressBar::TrackPress() {
  const int range = maxValue_ - minValue_;
  // The side of the first press is kept; once the value moves past the pointer the side flips and
  // the press ends. Example: width 150, thumb 10, range 0..100, value 50 gives c = 70, so x 30 is
  // side -1.
  const int c = range == 0 ? 0 : Round(double(value_ - minValue_) * (Width() - thumbWidth_) / range);
  const int side = pressPoint_.x < c ? -1 : 1;
  if (pressSide_ == 0) pressSide_ = side;
  if (side != pressSide_) {
    EndPress();
    return;
  }
  const int v = ValueAt(pressPoint_.x);
  // The value jumps straight to the pressed point rather than stepping towards it.
  if (v >= 0 && v != value_) StoreAndNotify(v);
}

void TMlSkinProgressBar::EndPress() {
  // The stored value goes through SetValue's clamp; when already in range it returns without
  // notifying again.
  SetValue(value_);
  repeatTimer_.SetEnabled(false);
  repeatTimer_.SetInterval(kRepeatFirstMs);
  pressSide_ = 0;
}

void TMlSkinProgressBar::RepeatTick() {
  repeatTimer_.SetInterval(kRepeatNextMs);
  // Without capture a tick only repaints; the timer keeps running until EndPress stops it.
  if (HasCapture()) TrackPress();
  Invalidate();
}

void TMlSkinProgressBar::MouseEnter() {
  TMlSkinCustomControl::MouseEnter();
  // Hover is tracked only while the thumb is visible.
  if (!TrackButton.Visible()) return;
  hovering_ = true;
  Invalidate();
}

void TMlSkinProgressBar::MouseLeave() {
  TMlSkinCustomControl::MouseLeave();
  if (!TrackButton.Visible()) return;
  hovering_ = false;
  Invalidate();
}

void TMlSkinProgressBar::MouseDown(ui::MouseButton button, WPARAM keys, int x, int y) {
  TMlSkinCustomControl::MouseDown(button, keys, x, y);
  if (!TrackButton.Visible() || !Enabled() || button != ui::MouseButton::Left) return;
  const POINT p{x, y};
  if (PtInRect(&thumbRect_, p)) {
    // Grabbing the thumb ends any repeating track press first.
    if (pressSide_ != 0) EndPress();
    CaptureMouse();
    dragging_ = true;
    // Held by the value's own point, not by the thumb's middle: the thumb is drawn with its
    // right edge at the value, and the drag must leave it where it is until the pointer moves.
    grabOffset_ = x - TrackPointOf(value_);
  } else if (PtInRect(&trackRect_, p)) {
    CaptureMouse();
    repeatTimer_.SetEnabled(true);
    pressPoint_ = p;
    // Only a drag holds the thumb by a point of its own; the offset of an earlier drag would
    // move every later track press aside.
    grabOffset_ = 0;
    TrackPress();
  }
  // Left presses on an enabled bar with a visible thumb take focus even outside thumb and track,
  // so the keys in WndProc then reach the bar.
  SetFocus();
  Invalidate();
}

void TMlSkinProgressBar::MouseMove(WPARAM keys, int x, int y) {
  TMlSkinCustomControl::MouseMove(keys, x, y);
  if (!TrackButton.Visible()) return;
  // During a drag the value follows the pointer; otherwise the thumb is only re-placed, since
  // hovering can change its image and size.
  if (dragging_) {
    const int v = ValueAt(x);
    if (v != value_) {
      StoreAndNotify(v);
      PlaceThumb(nullptr);
    }
  } else {
    PlaceThumb(nullptr);
  }
  Invalidate();
}

void TMlSkinProgressBar::MouseUp(ui::MouseButton button, WPARAM keys, int x, int y) {
  TMlSkinCustomControl::MouseUp(button, keys, x, y);
  if (!TrackButton.Visible()) return;
  // Any button's release ends the track press and drops capture, but only a left release ends a
  // drag.
  EndPress();
  if (dragging_ && button == ui::MouseButton::Left) dragging_ = false;
  ReleaseMouse();
  Invalidate();
}

void TMlSkinProgressBar::WndProc(ui::Message& m) {
  // Keys act only while the thumb is visible; other keys, and every key without a thumb, go to the
  // base handler.
  if (m.Msg == WM_KEYDOWN && TrackButton.Visible()) {
    int v = value_;
    switch (m.WParam) {
      case VK_END: v = maxValue_; break;
      case VK_HOME: v = minValue_; break;
      case VK_LEFT: case VK_DOWN: case VK_SUBTRACT: if (v > minValue_) --v; break;
      case VK_RIGHT: case VK_UP: case VK_ADD: if (v < maxValue_) ++v; break;
      // Page keys step by one with no bound check here; SetValue clamps, so at either end they
      // change nothing.
      case VK_NEXT: --v; break;
      case VK_PRIOR: ++v; break;
      default: TMlSkinCustomControl::WndProc(m); return;
    }
    SetValue(v);
    return;
  }
  TMlSkinCustomControl::WndProc(m);
}
