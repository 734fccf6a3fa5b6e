#pragma once
// Skinned progress bar: an empty track and a fill that grows with the value, both drawn from
// named images, an optional centred caption and an optional thumb that makes it a slider.
#include <windows.h>

#include <functional>
#include <string>

#include "skin/SimpleTimer.h"
#include "skin/SkinControl.h"
#include "skin/SkinLight.h"
#include "skin/SkinRes.h"
#include "ui/Font.h"

class TMlTextObj {
 public:
  TMlTextObj();
  virtual ~TMlTextObj() = default;
  TMlTextObj(const TMlTextObj&) = delete;
  TMlTextObj& operator=(const TMlTextObj&) = delete;

  TMlLightClass Light;
  const std::string& Text() const { return text_; }
  void SetText(const std::string& value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  std::function<void()> OnChanged;

 protected:
  void Changed() {
    if (OnChanged) OnChanged();
  }

 private:
  std::string text_;
  bool visible_ = true;
};

class TMlCaption : public TMlTextObj {
 public:
  TMlCaption();
  int OffsetX() const { return offsetX_; }
  void SetOffsetX(int value);
  int OffsetY() const { return offsetY_; }
  void SetOffsetY(int value);
  ui::Font Font;

 private:
  int offsetX_ = 0, offsetY_ = 0;
};

class TMlPBTrackButton {
 public:
  const TMlResID& Normal() const { return normal_; }
  void SetNormal(const TMlResID& value);
  const TMlResID& Hot() const { return hot_; }
  void SetHot(const TMlResID& value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // Only stored.
  int Offset = 0;
  bool AlwaysShow = true;
  std::function<void()> OnChanged;

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  TMlResID normal_, hot_;
  bool visible_ = false;
};

// Fill width of a bar: (value - min) / range x width, rounded half to even; the range counts as 1
// when it is 0 and a negative width as 0.
int ProgressFillWidth(int value, int min_value, int max_value, int width);

class TMlSkinProgressBar : public TMlSkinCustomControl {
 public:
  explicit TMlSkinProgressBar(ui::Control* parent);

  TMlCaption Caption;
  TMlPBTrackButton TrackButton;

  const TMlResID& Bar_Progress() const { return barProgress_; }
  void SetBar_Progress(const TMlResID& value);
  const TMlResID& Bar_Background() const { return barBackground_; }
  void SetBar_Background(const TMlResID& value);
  int BarLeftRightSize() const { return barLeftRightSize_; }
  // Always repaints.
  void SetBarLeftRightSize(int value);

  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  int Value() const { return value_; }
  // Clamped to MaxValue, then to MinValue; a change repaints and raises OnChanged.
  void SetValue(int value);
  // A value beyond the new end follows it, without OnChanged.
  void SetMaxValue(int value);
  void SetMinValue(int value);

  std::function<void(TMlSkinProgressBar* sender)> OnChanged;

  // The thumb as last placed (bar coordinates).
  RECT ThumbRect() const { return thumbRect_; }

 protected:
  void PaintContent(TBitmap32& buffer) override;
  ui::CreateParams GetCreateParams() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(ui::MouseButton button, WPARAM keys, int x, int y) override;
  void MouseUp(ui::MouseButton button, WPARAM keys, int x, int y) override;
  void MouseMove(WPARAM keys, int x, int y) override;
  void WndProc(ui::Message& message) override;

 private:
  void PlaceThumb(TBitmap32* buffer);
  int ValueAt(int x) const;
  // The point of the track that stands for the value, by the same measure as ValueAt.
  double TrackPointOf(int value) const;
  int TrackWidth() const;
  void TrackPress();
  void EndPress();
  void RepeatTick();
  void StoreAndNotify(int value);

  TMlResID barProgress_ = "MlSkinBar_cur";
  TMlResID barBackground_ = "MlSkinBar_base";
  int barLeftRightSize_ = 6;
  int minValue_ = 0, maxValue_ = 100, value_ = 50;

  TSimpleTimer repeatTimer_;
  RECT thumbRect_{}, trackRect_{};
  int thumbWidth_ = 0, thumbHeight_ = 0;
  bool dragging_ = false;
  bool hovering_ = false;
  // Press point less the track point of the value at the press: the thumb stays held where it
  // was grabbed. Not rounded, so that a wide range does not move the value at the first move.
  double grabOffset_ = 0;
  POINT pressPoint_{};
  int pressSide_ = 0;  // -1 left of the thumb, 1 right of it, 0 no series running
};
