#pragma once
// The base of every windowed skinned control: it never lets the system paint it, keeps an image
// of its whole area that is rebuilt only after an invalidation, and is transparent by default:
// the image starts with what lies behind the control on its parent, so anti-aliased shapes and
// text blend into the window behind them.
#include <functional>

#include "gfx/Bitmap32.h"
#include "gfx/PaintBox32_win32.h"
#include "skin/SkinForm.h"

class TMlSkinCustomControl;

using TMlBackgroundEvent = std::function<void(TMlSkinCustomControl* sender, TBitmap32& background, bool& handled)>;
using TMlBackgroundChangedEvent = std::function<void(TMlSkinCustomControl* sender, TBitmap32& background)>;
using TMlCustomDrawEvent = std::function<void(TMlSkinCustomControl* sender, TBitmap32& canvas)>;
using TCustomPaintEvent = std::function<void(TMlSkinCustomControl* sender, TBitmap32& image)>;

class TMlSkinCustomControl : public TPaintBox32, public TMlBackgroundFollower {
 public:
  explicit TMlSkinCustomControl(ui::Control* parent);
  ~TMlSkinCustomControl() override;

  // A full refresh of the form: the image is rebuilt on the next paint.
  void BackgroundMayHaveChanged() override { Invalidate(); }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // Color (white by default) fills the image when the control is not transparent; changing it
  // invalidates (ui::Control::SetColor).
  bool AutoInvalidate() const { return autoInvalidate_; }
  void SetAutoInvalidate(bool value) { autoInvalidate_ = value; }
  bool EraseBackground() const { return eraseBackground_; }
  void SetEraseBackground(bool value) { eraseBackground_ = value; }

  TMlBackgroundEvent OnBackgroundChanging;
  TMlBackgroundChangedEvent OnBackgroundChanged;
  std::function<void(TMlSkinCustomControl* sender)> OnVisibleChanged;

  // The control's image, for a child that shows it as its background; rebuilt first when it is
  // out of date.
  virtual TBitmap32& GetBuffer();

 protected:
  // Rebuild: background (OnBackgroundChanging, then the parent's look or Color), then
  // OnBackgroundChanged, then PaintContent. Valid afterwards only when the control lies wholly
  // inside its parent.
  void DoPaintBuffer() override;
  // Draws the control into its image once the background is in place.
  virtual void PaintContent(TBitmap32& buffer) { (void)buffer; }
  virtual void BackgroundChanging(TBitmap32& background, bool& handled);
  virtual void BackgroundChanged(TBitmap32& background);
  virtual void VisibleChanged();

  void ResizeBuffer(int width, int height) override;
  void WndProc(ui::Message& message) override;
  void TimerTick(UINT_PTR id) override;

  // Subclasses that repaint late after a size change set this; the repaint then follows 10 ms
  // after the last WM_SIZE.
  void SetDeferredRepaint(bool on) { deferredRepaint_ = on; }
  bool DeferredRepaint() const { return deferredRepaint_; }

 private:
  void PaintParentLook(TBitmap32& buffer);

  bool transparent_ = true;
  bool autoInvalidate_ = false;
  bool eraseBackground_ = false;
  bool deferredRepaint_ = false;
  // Where the control's image starts relative to its bounds on the parent.
  int backgroundOffsetX_ = 0, backgroundOffsetY_ = 0;
};
