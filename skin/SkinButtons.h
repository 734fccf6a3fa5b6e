#pragma once
// Skinned clickable controls: the push-button family (flat colour buttons, and the corner button
// drawn as an anti-aliased rounded rectangle), the image check box and the link.
#include <windows.h>

#include <functional>
#include <string>

#include "skin/SimpleTimer.h"
#include "skin/SkinControl.h"
#include "skin/SkinLight.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRes.h"
#include "ui/Font.h"

// An offset of a button's caption or image; changing it repaints the button.
class TMlBtnItemOffset {
 public:
  TMlBtnItemOffset(int x, int y) : x_(x), y_(y) {}
  int X() const { return x_; }
  int Y() const { return y_; }
  void SetX(int value);
  void SetY(int value);
  std::function<void()> OnChanged;

 private:
  int x_, y_;
};

class TMlSkinCustomButton : public TMlSkinCustomControl {
 public:
  explicit TMlSkinCustomButton(ui::Control* parent);
  ~TMlSkinCustomButton() override;

  bool AllowAllUp = false;
  bool IgnoreMouse = false;
  bool CycleDownClick = false;
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value) { Set(wordWrap_, value); }
  bool Down() const { return down_; }
  // Setting it releases every other push button of the same parent and group.
  void SetDown(bool value);
  ui::Font HotFont;
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value) { groupIndex_ = value; }
  TMlBtnItemOffset DropdownMenuOffset{-4, -4};
  int PressedOffset() const { return pressedOffset_; }
  void SetPressedOffset(int value) { Set(pressedOffset_, value); }
  bool CanFocused = true;
  bool Default = false;
  bool Cancel = false;
  int ModalResult = 0;
  // A menu popped up under the button from the arrow at its right end; the button keeps no
  // ownership of it.
  HMENU DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(HMENU menu);

  TCustomPaintEvent OnCustomPaint;
  std::function<void(TMlSkinCustomButton* sender)> OnCycleDownClick;

  // Image strips of the plain push button; the colour and corner buttons draw none of them.
  TPngPictures BackgroundPictures, ImagePictures, DropdownPictures;

  bool Hot() const { return hot_; }
  bool Pressing() const { return pressing_; }
  // Whether Enter clicks this button: it has the focus, or it is a Default button and the focus
  // is on a control that is no push button.
  bool ActiveDefault() const;
  // The button's click: the moment is recorded, the parent form takes ModalResult, then OnClick.
  void Click() override;

  bool WantsKey(WPARAM key) override;
  bool DialogKey(WPARAM key) override;
  bool DialogChar(char ch) override;

 protected:
  template <typename T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }
  ui::CreateParams GetCreateParams() override;
  void WndProc(ui::Message& message) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(ui::MouseButton button, WPARAM keys, int x, int y) override;
  void MouseUp(ui::MouseButton button, WPARAM keys, int x, int y) override;
  // Width of the dropdown arrow at the right end (0 without a menu).
  int ArrowWidth() const { return dropdownMenu_ ? kArrowWidth : 0; }

  static constexpr int kArrowWidth = 17;

 private:
  void PopUpMenu();
  // Visible and enabled here and in every parent, with a window that can take the focus.
  bool CanTakeFocus();

  bool wordWrap_ = false;
  bool down_ = false;
  int groupIndex_ = 0;
  int pressedOffset_ = 1;
  HMENU dropdownMenu_ = nullptr;
  bool hot_ = false;
  bool pressing_ = false;
  ULONGLONG lastClick_ = 0;
  bool menuJustClosed_ = false;
  TSimpleTimer delayTimer_, repeatTimer_;
};

enum TMlCorner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8 };
using TMlCorners = unsigned;
constexpr TMlCorners kAllCorners = TopLeft | TopRight | BottomLeft | BottomRight;

class TMlSkinCustomColorButton : public TMlSkinCustomButton {
 public:
  explicit TMlSkinCustomColorButton(ui::Control* parent);

  std::uint8_t Alpha() const { return alpha_; }
  void SetAlpha(std::uint8_t v) { Set(alpha_, v); }
  COLORREF NormalColor() const { return normalColor_; }
  void SetNormalColor(COLORREF v) { Set(normalColor_, v); }
  COLORREF HotColor() const { return hotColor_; }
  void SetHotColor(COLORREF v) { Set(hotColor_, v); }
  COLORREF PressedColor() const { return pressedColor_; }
  void SetPressedColor(COLORREF v) { Set(pressedColor_, v); }
  const TMlResID& Image() const { return image_; }
  void SetImage(const TMlResID& v) { Set(image_, v); }
  const TMlResID& HotImage() const { return hotImage_; }
  void SetHotImage(const TMlResID& v) { Set(hotImage_, v); }
  bool CaptionVisible() const { return captionVisible_; }
  void SetCaptionVisible(bool v) { Set(captionVisible_, v); }
  TMlBtnItemOffset CaptionOffset{0, 0};
  TMlBtnItemOffset ImageOffset{0, 0};
  COLORREF BorderColor() const { return borderColor_; }
  void SetBorderColor(COLORREF v) { Set(borderColor_, v); }
  TSides BorderSides() const { return borderSides_; }
  void SetBorderSides(TSides v) { Set(borderSides_, v); }
  bool RoundFrame() const { return roundFrame_; }
  void SetRoundFrame(bool v) { Set(roundFrame_, v); }
  bool SmoothRound() const { return smoothRound_; }
  void SetSmoothRound(bool v) { Set(smoothRound_, v); }
  int RoundSize() const { return roundSize_; }
  void SetRoundSize(int v) { Set(roundSize_, v); }

  // The fill colour of the current state: grey while disabled.
  COLORREF StateColor();

 protected:
  void PaintContent(TBitmap32& buffer) override;
  void HandleCreated() override;
  // The shape and border of the button; the caption and image follow.
  virtual void PaintFrame(TBitmap32& buffer, TColor32 state);
  void PaintImageAndCaption(TBitmap32& buffer);

 private:
  std::uint8_t alpha_ = 255;
  COLORREF normalColor_ = 3691775, hotColor_ = 4408288, pressedColor_ = 14326102;
  TMlResID image_, hotImage_;
  bool captionVisible_ = true;
  COLORREF borderColor_ = 14666683;
  TSides borderSides_ = 0;
  bool roundFrame_ = false;
  bool smoothRound_ = true;
  int roundSize_ = 3;
};

class TMlSkinCustomCornerButton : public TMlSkinCustomColorButton {
 public:
  explicit TMlSkinCustomCornerButton(ui::Control* parent);

  TMlCorners Corners() const { return corners_; }
  void SetCorners(TMlCorners v) { Set(corners_, v); }
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v) { Set(borderWidth_, v); }

 protected:
  void PaintFrame(TBitmap32& buffer, TColor32 state) override;

 private:
  TMlCorners corners_ = kAllCorners;
  int borderWidth_ = 1;
};

class TMlSkinCornerButton : public TMlSkinCustomCornerButton {
 public:
  explicit TMlSkinCornerButton(ui::Control* parent) : TMlSkinCustomCornerButton(parent) {}
};

class TMlSkinCheckBox : public TMlSkinCustomControl {
 public:
  explicit TMlSkinCheckBox(ui::Control* parent);

  const std::string& Pictures() const { return pictures_; }
  void SetPictures(const std::string& value);
  bool Checked() const { return checked_; }
  // A change repaints and raises OnChanged; nothing else raises it.
  void SetChecked(bool value);
  TMlLightClass Light;
  std::function<void(ui::Control& sender)> OnChanged;
  bool Hot() const { return hot_; }

 protected:
  ui::CreateParams GetCreateParams() override;
  void HandleCreated() override;
  void WndProc(ui::Message& message) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void PaintContent(TBitmap32& buffer) override;

 private:
  std::string pictures_ = "MlSkinCheckBox";
  bool checked_ = false;
  bool hot_ = false;
};

class TMlURLButton : public TMlSkinCustomLabel {
 public:
  explicit TMlURLButton(ui::Control* parent);

  ui::Font FontHot;
  bool Hot() const { return hot_; }
  void Click() override;

 protected:
  ui::CreateParams GetCreateParams() override;
  void MouseEnter() override;
  void MouseLeave() override;
  // Only the text: the label's own background is not painted.
  void PaintContent(TBitmap32& buffer) override;

 private:
  bool hot_ = false;
};
