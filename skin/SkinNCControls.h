#pragma once
// Title-bar controls: small objects that a skinned form paints into its title band and feeds
// with the title-bar mouse messages. They register with the form by message (so one can be
// made before the form's skin component or window exists) and poll every 100 ms until the form
// has taken them.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "gfx/Bitmap32.h"
#include "skin/SimpleTimer.h"
#include "skin/SkinLight.h"
#include "skin/SkinForm.h"
#include "skin/SkinRes.h"
#include "ui/Font.h"
#include "ui/Form.h"

namespace ui {
class HintWindow;
}

// The base of every title-bar control: its place, hint, visibility and hot state, and the
// registration with its form, repeated on every poll until the form has taken it.
class TMlSkinNCCtrlBase : public TMlTitleBarControl {
 public:
  using TNotifyEvent = std::function<void(TMlSkinNCCtrlBase* sender)>;

  explicit TMlSkinNCCtrlBase(ui::Form& owner);
  ~TMlSkinNCCtrlBase() override;

  TNCCtrlPos Pos;
  std::string Hint;
  int Tag = 0;
  TNotifyEvent OnLMouseDown, OnLMouseUp, OnMouseEnter, OnMouseLeave;

  bool Visible() const override { return visible_; }
  void SetVisible(bool visible);
  bool Hot() const override { return hot_; }
  // Whether the hint window is showing (for tests).
  bool HintShowing() const;

  virtual void TimerPoll();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseMoveInside(int x, int y) { (void)x; (void)y; }
  virtual int Width() const { return Pos.Width(); }
  virtual int Height() const { return Pos.Height(); }
  virtual RECT Bounds() const { return Pos.Bounds(); }
  void LButtonDown() override;
  void LButtonUp() override;
  void Paint(TBitmap32& title) override;
  void NCMouseMove(POINT point) override;

 protected:
  void RepaintFrame();
  bool FormMaximized() const;
  // Left-down of label and image: hand the press to the system as a window drag.
  void StartWindowDrag();

 private:
  void PostRegistration();

  bool visible_ = true;
  bool hot_ = false;
  int savedX_ = 0, savedY_ = 0;
  TSimpleTimer poll_;
  std::unique_ptr<ui::HintWindow> hintWindow_;
};

class TMlSkinCustomNCButton : public TMlSkinNCCtrlBase {
 public:
  explicit TMlSkinCustomNCButton(ui::Form& owner);

  bool AllowAllUp = false;
  TPngPictures Picture;
  HCURSOR Cursor = nullptr;
  int GroupIndex = 0;
  TNotifyEvent OnClick;

  bool Down() const { return down_; }
  void SetDown(bool down);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // 0 normal, 1 hot, 2 pressed.
  int State() const { return state_; }

  void MouseEnter() override;
  void MouseLeave() override;
  void LButtonDown() override;
  void LButtonUp() override;
  void Paint(TBitmap32& title) override;

 protected:
  virtual void PictureChanged();
  virtual void ReleaseGroup();
  virtual void Click();
  void SetState(int state);

 private:
  bool down_ = false;
  bool enabled_ = true;
  int state_ = 0;
  bool cursorChanged_ = false;
};

struct TMlOffset {
  int X = 0, Y = 0;
};

class TMlSkinNCButton : public TMlSkinCustomNCButton {
 public:
  explicit TMlSkinNCButton(ui::Form& owner) : TMlSkinCustomNCButton(owner) {}
  std::string Caption;
  TMlOffset CaptionOffset;
  ui::Font Font;
  ui::Font HotFont;
  void Paint(TBitmap32& title) override;
};

enum TSystemButtonKind { bkClose, bkMinimize, bkMaximize };

class TMlSkinSystemButton : public TMlSkinCustomNCButton {
 public:
  explicit TMlSkinSystemButton(ui::Form& owner);

  TSystemButtonKind Kind() const { return kind_; }
  void SetKind(TSystemButtonKind kind);
  std::string CloseImage = "MlSkinBtn_close";
  std::string MinimizeImage = "MlSkinBtn_mini";
  std::string MaximizeImage = "MlSkinBtn_max";
  std::string RestoresizeImage = "MlSkinBtn_restore";

  void Paint(TBitmap32& title) override;
  void LButtonUp() override;

 protected:
  void PictureChanged() override;
  virtual void ApplyKind();

 private:
  TSystemButtonKind kind_ = bkClose;
  bool applying_ = false;
};


class TMlSkinNCLabel : public TMlSkinNCCtrlBase {
 public:
  explicit TMlSkinNCLabel(ui::Form& owner);

  TMlLightClass Light;
  TEllipsisPosition EllipsisPosition = epNone;
  bool CaptureMouse = true;
  int MaxWidth = 0;  // 0: unlimited
  // Settings that draw nothing in this program: RenderText asks for the graphics library's own
  // text renderer, and there is none beside the system's text output, so the caption is drawn
  // the same way either way.
  bool RenderText = false;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  ui::Font& Font() { return font_; }

  void LButtonDown() override;
  void Paint(TBitmap32& title) override;

 private:
  void MeasureText();

  std::string caption_;
  ui::Font font_;
};

class TMlSkinNCImage : public TMlSkinNCCtrlBase {
 public:
  explicit TMlSkinNCImage(ui::Form& owner);

  bool CaptureMouse = true;
  const std::string& Picture() const { return picture_; }
  // Without CaptureMouse a press on the image is the form's.
  bool TakesPresses() const override { return CaptureMouse; }
  // Resolves the image name at once; a name that matches nothing gives size 0 x 0.
  void SetPicture(const std::string& name);

  void LButtonDown() override;
  void Paint(TBitmap32& title) override;

 private:
  std::string picture_;
  TBitmap32* image_ = nullptr;  // owned by the resource manager
};
