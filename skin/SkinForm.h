#pragma once
// The skinned frame of a form: a component that takes over the form's window procedure and draws
// the whole non-client area itself (a flat title band with its title-bar controls, thin side and
// bottom strips), paints the client background, sets the window region and keeps the window
// invisible until its first skinned paint.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/Bitmap32.h"
#include "skin/SkinRes.h"
#include "ui/Font.h"
#include "ui/Form.h"
#include "ui/Gdi.h"

class TMlSkinForm;

// What a skinned form needs from a control in its title band (SkinNCControls makes them). The
// form keeps the controls that have registered in their order of creation, paints them into its
// band in that order and feeds them the title-bar mouse messages. A registration arrives as a
// posted message that may outlive its sender, so the form takes only controls still alive.
class TMlTitleBarControl {
 public:
  TMlTitleBarControl(const TMlTitleBarControl&) = delete;
  TMlTitleBarControl& operator=(const TMlTitleBarControl&) = delete;

  ui::Form& Owner() const { return owner_; }
  // Whether the form has taken the control into its band.
  bool Registered() const { return skin_ != nullptr; }
  // Whether a title-bar control lives at that address (messages about one may outlive it).
  static bool Alive(const TMlTitleBarControl* control);

  virtual bool Visible() const = 0;
  // Whether the mouse is over the control.
  virtual bool Hot() const = 0;
  // False when a press on the control is left to the form (a window drag of its own).
  virtual bool TakesPresses() const { return true; }
  // Paints the control onto the title image (window coordinates).
  virtual void Paint(TBitmap32& title) = 0;
  // A title-bar mouse move at a point relative to the window.
  virtual void NCMouseMove(POINT point) = 0;
  virtual void LButtonDown() = 0;
  virtual void LButtonUp() = 0;

 protected:
  explicit TMlTitleBarControl(ui::Form& owner);
  virtual ~TMlTitleBarControl();
  // The form whose band holds the control, or null.
  TMlSkinForm* Skin() const { return skin_; }
  // Takes the control out of its form's list at once (a sent, not posted, message while the
  // window exists): a queued removal would leave the form a dead control to paint. The
  // destructor of the concrete control calls it first.
  void LeaveForm();

 private:
  friend class TMlSkinForm;  // takes the control in (skin_) and lets it go

  ui::Form& owner_;
  TMlSkinForm* skin_ = nullptr;
  // Place in the order of creation, which the form keeps its list in whenever a registration
  // message arrives.
  unsigned long long creationIndex_;
};

// What a skinned form needs from the skinned controls made at run time (SkinControl makes
// them): a full refresh has each one rebuild its image, which starts with what lies behind it.
class TMlBackgroundFollower {
 public:
  virtual void BackgroundMayHaveChanged() = 0;

 protected:
  ~TMlBackgroundFollower() = default;
};

// Puts its own message handler in front of a form's window procedure for its lifetime. Default
// processing passes a message on to the procedure that was there before.
class TMlHookWindowProc {
 public:
  explicit TMlHookWindowProc(ui::Form& owner);
  virtual ~TMlHookWindowProc();
  TMlHookWindowProc(const TMlHookWindowProc&) = delete;
  TMlHookWindowProc& operator=(const TMlHookWindowProc&) = delete;

  ui::Form& Owner() const { return owner_; }

 protected:
  virtual void WndProc(ui::Message& message) { DefaultHandler(message); }
  void DefaultHandler(ui::Message& message) { savedProc_(message); }

 private:
  ui::Form& owner_;
  ui::WindowProcedure savedProc_;
};

enum TMlSkinStyle { ssColor, ssPicture };
enum TMlFillStyle { mfsBlur, mfsTile, mfsStretch, mfs9Block };
enum TDragFullWindowsKind { wkSystem, wkActive, wkDisable };
enum TNCCtrlAlign { caLeft, caRight };

struct TMlSkinFormOptions {
  bool MinimizeToTaskbar = false;
  bool HideInTaskbar = false;
  TDragFullWindowsKind DragFullWindows = wkSystem;
};

// Where a title-bar control sits: its left edge is XValue from the window's left edge (caLeft)
// or from its right edge (caRight); its top edge is YValue from the window's top (a negative
// value places it partly above the window, clipped).
class TNCCtrlPos {
 public:
  explicit TNCCtrlPos(ui::Form* owner) : owner_(owner) {}

  TNCCtrlAlign Align() const { return align_; }
  int XValue() const { return x_; }
  int YValue() const { return y_; }
  bool UseDefault() const { return useDefault_; }
  void SetAlign(TNCCtrlAlign value);
  void SetXValue(int value);
  void SetYValue(int value);
  void SetUseDefault(bool value);

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);

  int Left() const;
  int Top() const { return y_; }
  RECT Bounds() const { return RECT{Left(), Top(), Left() + width_, Top() + height_}; }

  // Raised after every change unless locked.
  std::function<void()> OnChange;
  void Lock() { ++locks_; }
  void Unlock() { --locks_; }

 private:
  void Changed();

  ui::Form* owner_;
  TNCCtrlAlign align_ = caLeft;
  int x_ = 0, y_ = 0;
  bool useDefault_ = false;
  int width_ = 25, height_ = 25;
  int locks_ = 0;
};

// The settings of the menu bar a skinned form could draw in its title band (see "Settings that
// draw nothing" in TMlSkinForm).
struct TMlSkinMainMenu {
  explicit TMlSkinMainMenu(ui::Form* owner) : Pos(owner) {}
  ui::Font Font;
  TNCCtrlPos Pos;
  TPngPictures Pictures;
  COLORREF HotColor = 0;
  COLORREF PressColor = 0;
  HMENU Menu = nullptr;
};

// Shared skin settings several forms could take their colours from, and the layered picture
// border window (see "Settings that draw nothing" in TMlSkinForm).
class TMlSkinRes;
class TMlImageBorder;

class TMlSkinForm : public TMlHookWindowProc {
 public:
  using TNotifyEvent = std::function<void(TMlSkinForm* sender)>;

  explicit TMlSkinForm(ui::Form& owner);
  ~TMlSkinForm() override;

  // Settings. After changing colours or sizes of a form already shown, send it
  // kMsgRebuildColors (a full refresh).
  bool FlatFrame = false;
  int TitleHeight = 27;
  COLORREF TitlerColor = 0xFFC446;
  COLORREF Color = 0xF2ECE1;
  TMlSkinFormOptions Options;
  bool RoundWindow = true;
  int FramWidth = 2;  // also the live frame width: 0 while maximised
  COLORREF FrameColor = 0;
  int HitTestWidth = 5;
  bool EraseBackGround = false;
  int GradientHeight = 168;
  bool ActiveGradient = true;
  TNotifyEvent Changed;
  bool DoubleFrame = true;
  bool KeepTitlerColor = false;
  bool KeepFrameColor = false;

  // Settings that draw nothing in this program. The picture style (Style ssPicture, FillStyle,
  // CustomPicture) paints as the colour style; shared skin settings (SkinRes) are not made, so
  // a reload (kMsgReloadSkinSettings) does nothing and a full refresh publishes the colours to
  // nobody; the layered picture border (ImageBorder) and the menu bar (MainMenu, its timer
  // kTimerMenu) are never shown.
  TMlSkinStyle Style = ssColor;
  TMlFillStyle FillStyle = mfsBlur;
  std::string CustomPicture;
  TMlSkinRes* SkinRes = nullptr;
  TMlImageBorder* ImageBorder = nullptr;
  TMlSkinMainMenu MainMenu;

  // The client background cache (form size + 10 each way), built on demand.
  const TBitmap32& BackgroundCache();
  // The registered title-bar controls, in their order of creation.
  const std::vector<TMlTitleBarControl*>& NCControls() const { return ncControls_; }
  // Drops a title-bar control from the list (what kMsgRemoveNCControl does; a control whose
  // form's window is gone calls it directly).
  void RemoveNCControl(TMlTitleBarControl* control);

  // Hit test of a point relative to the window's top-left corner.
  int HitTest(int x, int y);
  void RepaintFrame();
  // Repaints the frame and the window and has every skinned control redraw its background.
  void FullRefresh();

  // The frame width from before the form was maximised (0 when it never was).
  int SavedFrameWidth() const { return std::max(savedFrameWidth_, 0); }
  // A title-bar button that wants its own cursor holds it while the mouse is over the form.
  void HoldCursor(HCURSOR cursor) { heldCursor_ = cursor; }

 protected:
  void WndProc(ui::Message& message) override;

 private:
  HWND Window() const;
  bool Bordered() const;
  bool Sizeable() const;
  void BuildColorCaches();
  void EnsureCaches();
  // What the window's region is made from; a window whose shape has not changed keeps its region.
  struct RegionShape {
    HWND window = nullptr;
    int width = 0, height = 0;
    bool round = false, squareBottom = false;
    bool operator==(const RegionShape&) const = default;
  };
  RegionShape ShapeNow() const;
  void UpdateRegionAndStyle();
  void PaintFrame();
  void PaintClientBackground(ui::Message& m);
  void DrawFrameLines(TBitmap32& image, int side) const;
  POINT WindowRelative(LPARAM screen_point) const;
  void HoverTest(LPARAM screen_point);
  bool DispatchButton(bool down);
  void DoubleClick(LPARAM screen_point);
  void AdjustMinMaxInfo(MINMAXINFO& info);
  void ShowSequence(ui::Message& m);
  void SaveAlpha();
  void RestoreAlpha(bool zero_as_opaque);
  void MinimizeSteps();
  void RestoreSteps();
  // Whatever took the window to the task bar or back (a title-bar button, a system command,
  // another program's ShowWindow or SetWindowPlacement, the shell, a hide and show of the main
  // form), the alpha follows the state the window is left in: transparent while minimised, the
  // saved alpha again once it is shown and not minimised.
  void FollowWindowState();
  void RegisterNCControl(TMlTitleBarControl* control);

  TColor32 titleColor_ = 0, bodyColor_ = 0;  // effective colours
  TBitmap32 gradient_;
  TBitmap32 background_;
  bool cachesBuilt_ = false;
  std::vector<TMlTitleBarControl*> ncControls_;
  bool regionDirty_ = true;
  RegionShape regionShape_;  // the shape the window's region was last made for
  bool lastHitWasBorder_ = false;
  bool painting_ = false;
  bool regionWork_ = false;
  bool createdWithMaximize_ = true;
  bool createdMaximized_ = false;
  bool alphaSaved_ = false;
  bool savedAlphaOn_ = false;
  BYTE savedAlphaValue_ = 255;
  bool shownOnce_ = false;
  bool restored_ = true;
  int savedFrameWidth_ = -1;
  HCURSOR heldCursor_ = nullptr;
  ui::UniqueHbrush backgroundBrush_;
};

// The skin component of a form, or null (the process-wide list of skinned forms).
TMlSkinForm* SkinFormOf(const ui::Control* form);
// Every skinned control made at run time, for a full refresh.
std::vector<TMlBackgroundFollower*>& SkinControls();
