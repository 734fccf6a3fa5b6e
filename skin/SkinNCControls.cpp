// Title-bar controls: registration with the form, hot state, hints, buttons, label and image.
#include "skin/SkinNCControls.h"

#include <algorithm>
#include <vector>

#include "gfx/BitmapGdi_win32.h"
#include "skin/SkinMessages.h"
#include "ui/Gdi.h"
#include "ui/HintWindow.h"

namespace {
// The poll runs every 100 ms.
constexpr UINT kPollIntervalMs = 100;
constexpr WPARAM kScDragMove = 0xF012;  // SC_MOVE with the caption hit code
}  // namespace

// ---------------------------------------------------------------------------------------------
TMlSkinNCCtrlBase::TMlSkinNCCtrlBase(ui::Form& owner) : TMlTitleBarControl(owner), Pos(&owner) {
  // Every change made outside a lock stores the position as the base that Paint shifts from.
  // Paint's own locked moves neither overwrite it nor ask for a repaint.
  Pos.OnChange = [this] {
    savedX_ = Pos.XValue();
    savedY_ = Pos.YValue();
    RepaintFrame();
  };
  // The poll retries registration until the form takes the control. It also ends the hot state
  // once the cursor has left the window, since title-bar moves stop arriving then.
  poll_.SetInterval(kPollIntervalMs);
  poll_.SetOnTimer([this](TSimpleTimer*) { TimerPoll(); });
  poll_.SetEnabled(true);
  // Registration is posted only when the window handle exists; otherwise the poll posts it again
  // on each tick.
  PostRegistration();
}

// The control leaves its form before it is gone, so the form's list never holds its address.
TMlSkinNCCtrlBase::~TMlSkinNCCtrlBase() { LeaveForm(); }

void TMlSkinNCCtrlBase::PostRegistration() {
  if (Owner().HandleAllocated()) {
    // The form handles a posted registration later, which is why the form checks that the control
    // is still alive.
    PostMessageA(Owner().Handle(), kMsgRegisterNCControl,
                 reinterpret_cast<WPARAM>(static_cast<TMlTitleBarControl*>(this)), 0);
  }
}

bool TMlSkinNCCtrlBase::HintShowing() const { return hintWindow_ && hintWindow_->Showing(); }

void TMlSkinNCCtrlBase::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  RepaintFrame();
}

void TMlSkinNCCtrlBase::RepaintFrame() {
  // Nothing is sent before the form has taken the control. The message is sent, so the frame is
  // repainted before the call returns.
  if (Skin() && Owner().HandleAllocated()) SendMessageA(Owner().Handle(), kMsgRepaintFrame, 0, 0);
}

bool TMlSkinNCCtrlBase::FormMaximized() const {
  return Owner().HandleAllocated() && IsZoomed(Owner().Handle());
}

void TMlSkinNCCtrlBase::TimerPoll() {
  if (!Registered()) PostRegistration();
  if (!hot_) return;
  POINT cursor;
  // A cursor that cannot be read (a locked desktop) counts as staying where it was.
  if (!GetCursorPos(&cursor)) return;
  HWND under = WindowFromPoint(cursor);
  // Any other window under the cursor ends the hot state. That includes a child of the form, or
  // any window at all once the form's handle is gone.
  if (under != (Owner().HandleAllocated() ? Owner().Handle() : nullptr)) {
    hot_ = false;
    MouseLeave();
  }
}

void TMlSkinNCCtrlBase::NCMouseMove(POINT point) {
  const RECT bounds = Bounds();
  const bool inside = PtInRect(&bounds, point) != FALSE;
  // MouseMoveInside gets coordinates relative to the control: bounds starting at x 100 and a point
  // at x 107 give 7. Enter and leave fire only when inside changes.
  if (inside) MouseMoveInside(point.x - bounds.left, point.y - bounds.top);
  if (inside == hot_) return;
  hot_ = inside;
  if (hot_) MouseEnter(); else MouseLeave();
}

void TMlSkinNCCtrlBase::MouseEnter() {
  // An invisible control still tracks hot_, but it repaints nothing and shows no hint or event.
  if (!visible_) return;
  RepaintFrame();
  if (!Hint.empty()) {
    // The hint window is made the first time a hint is needed.
    if (!hintWindow_) hintWindow_ = std::make_unique<ui::HintWindow>();
    hintWindow_->ShowAtCursor(Hint);
  }
  if (OnMouseEnter) OnMouseEnter(this);
}

void TMlSkinNCCtrlBase::MouseLeave() {
  if (!visible_) return;
  RepaintFrame();
  if (hintWindow_) hintWindow_->Hide();
  if (OnMouseLeave) OnMouseLeave(this);
}

void TMlSkinNCCtrlBase::LButtonDown() {
  RepaintFrame();
  if (OnLMouseDown) OnLMouseDown(this);
}

void TMlSkinNCCtrlBase::LButtonUp() {
  RepaintFrame();
  if (OnLMouseUp) OnLMouseUp(this);
}

void TMlSkinNCCtrlBase::Paint(TBitmap32&) {
  // While maximised the frame strips are gone, so everything sits one pixel further up-left.
  Pos.Lock();
  const int shift = FormMaximized() ? 1 : 0;
  Pos.SetXValue(savedX_ - shift);
  Pos.SetYValue(savedY_ - shift);
  Pos.Unlock();
}

void TMlSkinNCCtrlBase::StartWindowDrag() {
  // The capture is released so that the system's move loop, started by the drag command, can take
  // the mouse.
  ReleaseCapture();
  if (Owner().HandleAllocated()) SendMessageA(Owner().Handle(), WM_SYSCOMMAND, kScDragMove, 0);
}

// ---------------------------------------------------------------------------------------------
TMlSkinCustomNCButton::TMlSkinCustomNCButton(ui::Form& owner) : TMlSkinNCCtrlBase(owner) {
  // A new picture resizes the button to one cell of it.
  Picture.PicturesChanged = [this](TPngPictures*) { PictureChanged(); };
  Picture.SetActive(true);
}

void TMlSkinCustomNCButton::SetState(int state) {
  if (state_ == state) return;
  state_ = state;
  RepaintFrame();
}

void TMlSkinCustomNCButton::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  RepaintFrame();
}

void TMlSkinCustomNCButton::PictureChanged() {
  Pos.SetSize(Picture.CellWidth(), Picture.CellHeight());
  RepaintFrame();
}

void TMlSkinCustomNCButton::SetDown(bool down) {
  down_ = down;
  if (down) {
    // State 2 is pressed; a button that goes down releases the others in its group.
    SetState(2);
    ReleaseGroup();
  } else {
    SetState(0);
  }
}

void TMlSkinCustomNCButton::ReleaseGroup() {
  // The group is every other registered button on the same form with an equal GroupIndex, zero
  // included, that is down.
  if (!Skin()) return;
  for (TMlTitleBarControl* c : Skin()->NCControls()) {
    auto* other = dynamic_cast<TMlSkinCustomNCButton*>(c);
    if (other && other != this && other->GroupIndex == GroupIndex && other->down_) other->SetDown(false);
  }
}

void TMlSkinCustomNCButton::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

void TMlSkinCustomNCButton::MouseEnter() {
  if (enabled_) {
    // A button that is down keeps its pressed look under the mouse; otherwise it shows hot (1).
    SetState(down_ ? 2 : 1);
    if (Cursor) {
      ::SetCursor(Cursor);
      // The form holds the cursor so that it stays while the mouse is over the button.
      if (Skin()) Skin()->HoldCursor(Cursor);
      cursorChanged_ = true;
    }
  }
  TMlSkinNCCtrlBase::MouseEnter();
}

void TMlSkinCustomNCButton::MouseLeave() {
  if (enabled_) {
    SetState(down_ ? 2 : 0);
    // The arrow is put back only when this button had set its own cursor.
    if (cursorChanged_) {
      if (Skin()) Skin()->HoldCursor(nullptr);
      ::SetCursor(ui::SystemCursor(IDC_ARROW));
      cursorChanged_ = false;
    }
  }
  TMlSkinNCCtrlBase::MouseLeave();
}

void TMlSkinCustomNCButton::LButtonDown() {
  if (enabled_) SetState(2);
  TMlSkinNCCtrlBase::LButtonDown();
}

void TMlSkinCustomNCButton::LButtonUp() {
  // AllowAllUp toggles the button; with GroupIndex 0 or less it acts as a plain push and returns
  // to hot; otherwise it stays down and releases its group.
  if (enabled_ && Visible()) {
    if (AllowAllUp) SetDown(!down_);
    else if (GroupIndex <= 0) SetState(1);
    else SetDown(true);
  }
  TMlSkinNCCtrlBase::LButtonUp();
  // Click fires on every button-up, but only when the button is enabled.
  Click();
}

void TMlSkinCustomNCButton::Paint(TBitmap32& title) {
  TMlSkinNCCtrlBase::Paint(title);
  if (!Picture.Active()) return;
  TBitmap32 cell;
  // Disabled wins over pressed, pressed over hot, and hot over normal.
  const int index = !enabled_ ? Picture.Disable() : state_ == 2 ? Picture.Pressed() : state_ == 1 ? Picture.Hot() : Picture.Normal();
  const RECT b = Bounds();
  // When the cell cannot be fetched, nothing is drawn.
  if (Picture.GetCell(index, &cell)) cell.DrawTo(title, b.left, b.top);
}

void TMlSkinNCButton::Paint(TBitmap32& title) {
  TMlSkinCustomNCButton::Paint(title);
  if (Caption.empty()) return;
  // Font is used only in state 0; hot and pressed buttons use HotFont.
  const ui::Font& font = State() == 0 ? Font : HotFont;
  const RECT b = Bounds();
  RECT r{b.left + CaptionOffset.X, b.top + CaptionOffset.Y, 0, 0};
  RECT measure = r;
  // DT_CALCRECT grows right and bottom from the caption's top-left corner; the caption is then
  // drawn into that rectangle without clipping.
  DrawTextOnBitmap(title, Caption, measure, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE, font.Handle(), font.Color());
  r.right = measure.right;
  r.bottom = measure.bottom;
  DrawTextOnBitmap(title, Caption, r, DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP, font.Handle(), font.Color());
  const int w = measure.right - measure.left, h = measure.bottom - measure.top;
  // The button only ever grows to fit its caption. A 25 x 25 button with a 40 x 16 caption becomes
  // 40 x 25. The lock keeps the resize from asking for a repaint in the middle of painting.
  if (w > Pos.Width() || h > Pos.Height()) {
    Pos.Lock();
    Pos.SetSize(std::max(w, Pos.Width()), std::max(h, Pos.Height()));
    Pos.Unlock();
  }
}

// ---------------------------------------------------------------------------------------------
TMlSkinSystemButton::TMlSkinSystemButton(ui::Form& owner) : TMlSkinCustomNCButton(owner) {
  // With right alignment, X is the distance from the window's right edge to the button's left
  // edge. The defaults are 40 for close, 68 for maximise and 96 for minimise, one pixel above the
  // window.
  Pos.SetAlign(caRight);
  Pos.SetXValue(40);
  Pos.SetYValue(-1);
  Pos.SetUseDefault(true);
  Picture.SetImage(CloseImage);
}

void TMlSkinSystemButton::SetKind(TSystemButtonKind kind) {
  kind_ = kind;
  ApplyKind();
}

void TMlSkinSystemButton::ApplyKind() {
  // Setting the image raises PicturesChanged, which calls ApplyKind again; the flag stops that
  // second call.
  if (applying_) return;
  applying_ = true;
  const std::string& image = kind_ == bkClose ? CloseImage : kind_ == bkMinimize ? MinimizeImage : MaximizeImage;
  Picture.SetImage(image);
  // Only a default position is replaced. The writes go through OnChange, so the saved base follows
  // them.
  if (Pos.UseDefault()) {
    Pos.SetXValue(kind_ == bkClose ? 40 : kind_ == bkMinimize ? 96 : 68);
    Pos.SetYValue(-1);
  }
  applying_ = false;
}

void TMlSkinSystemButton::PictureChanged() {
  TMlSkinCustomNCButton::PictureChanged();
  ApplyKind();
}

void TMlSkinSystemButton::Paint(TBitmap32& title) {
  if (kind_ == bkMaximize) {
    // The maximise button picks its image on each paint from WS_MAXIMIZE. The lock keeps the swap
    // from resizing the button or repainting during the paint.
    const bool maximized = Owner().HandleAllocated() && (GetWindowLongA(Owner().Handle(), GWL_STYLE) & WS_MAXIMIZE);
    Picture.LockChanges();
    Picture.SetImage(maximized ? RestoresizeImage : MaximizeImage);
    Picture.UnlockChanges();
  }
  TMlSkinCustomNCButton::Paint(title);
}

void TMlSkinSystemButton::LButtonUp() {
  TMlSkinCustomNCButton::LButtonUp();
  // A disabled button sends no command. The maximise button restores or maximises the window
  // depending on its current style.
  if (!Enabled() || !Owner().HandleAllocated()) return;
  HWND h = Owner().Handle();
  WPARAM command = SC_CLOSE;
  if (kind_ == bkMinimize) command = SC_MINIMIZE;
  else if (kind_ == bkMaximize) command = (GetWindowLongA(h, GWL_STYLE) & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
  SendMessageA(h, WM_SYSCOMMAND, command, 0);
}

// ---------------------------------------------------------------------------------------------
TMlSkinNCLabel::TMlSkinNCLabel(ui::Form& owner) : TMlSkinNCCtrlBase(owner) {
  Pos.SetXValue(5);
  Pos.SetYValue(5);
  // A font change measures the caption again.
  font_.OnChange = [this] { MeasureText(); };
  // Every owner here is a form, so the default caption is the form's.
  SetCaption(owner.Text());
}

void TMlSkinNCLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  MeasureText();
}

void TMlSkinNCLabel::MeasureText() {
  // These are the flags Paint draws with, apart from any ellipsis. MaxWidth is not applied here,
  // so the size is that of the whole caption.
  const SIZE size = ::MeasureText(caption_, font_, DT_NOPREFIX | DT_SINGLELINE);
  Pos.SetSize(size.cx, size.cy);
}

void TMlSkinNCLabel::LButtonDown() {
  if (CaptureMouse) StartWindowDrag();
  TMlSkinNCCtrlBase::LButtonDown();
}


void TMlSkinNCLabel::Paint(TBitmap32& title) {
  TMlSkinNCCtrlBase::Paint(title);
  const RECT b = Bounds();
  UINT format = DT_NOPREFIX | DT_SINGLELINE;
  RECT r{b.left, b.top, b.right, b.bottom};
  // With MaxWidth set, the drawing is cut at that width and ends with the chosen ellipsis;
  // otherwise the whole caption is drawn unclipped.
  if (MaxWidth > 0) {
    r.right = b.left + MaxWidth;
    format |= EllipsisFlags(EllipsisPosition);
  } else {
    format |= DT_NOCLIP;
  }
  // The glow uses the same rectangle and flags and is drawn first, so it lies under the text.
  if (Light.Active) PaintLight(title, caption_, r, format, font_, Light);
  DrawTextOnBitmap(title, caption_, r, format, font_.Handle(), font_.Color());
}

// ---------------------------------------------------------------------------------------------
TMlSkinNCImage::TMlSkinNCImage(ui::Form& owner) : TMlSkinNCCtrlBase(owner) {
  Pos.SetXValue(2);
  Pos.SetYValue(2);
  // The image has no size until a picture is set.
  Pos.SetSize(0, 0);
}

void TMlSkinNCImage::SetPicture(const std::string& name) {
  picture_ = name;
  image_ = SkinResManager()->GetSkinImage(name);
  // A name with no skin image gives a size of 0, and Paint draws nothing.
  Pos.SetSize(image_ ? image_->Width() : 0, image_ ? image_->Height() : 0);
}

void TMlSkinNCImage::LButtonDown() {
  if (CaptureMouse) StartWindowDrag();
  TMlSkinNCCtrlBase::LButtonDown();
}

void TMlSkinNCImage::Paint(TBitmap32& title) {
  TMlSkinNCCtrlBase::Paint(title);
  if (!image_) return;
  const RECT b = Bounds();
  // While maximised the left strip is gone: the image moves left by the width it had.
  const int shift = FormMaximized() && Skin() ? Skin()->SavedFrameWidth() : 0;
  image_->DrawTo(title, b.left - shift, b.top);
}
