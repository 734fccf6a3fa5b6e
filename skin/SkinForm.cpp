// The skinned frame: non-client area, region, background, invisible start, title-bar controls.
#include "skin/SkinForm.h"

#include <windowsx.h>

#include <algorithm>

#include "gfx/BitmapGdi_win32.h"
#include "skin/SkinMessages.h"
#include "ui/Application.h"

namespace {
// Pairs each skinned form with its skin component; the TMlSkinForm constructor adds a pair and its
// destructor removes it, and SkinFormOf searches the pairs in order.
std::vector<std::pair<const ui::Control*, TMlSkinForm*>>& SkinForms() {
  static std::vector<std::pair<const ui::Control*, TMlSkinForm*>> forms;
  return forms;
}

// Position-change flags of a window being hidden on its way to the task bar.
constexpr UINT kHideForMinimizeFlags = SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
// Extra room of the client background cache beyond the window, so small growth needs no rebuild.
constexpr int kCacheMargin = 10;
// Smallest tracking size when no constraint says otherwise.
constexpr int kMinTrackWidth = 120;
// Client heights added to TitleHeight for the smallest tracking height, picked by FlatFrame in
// AdjustMinMaxInfo.
constexpr int kMinClientHeightFlat = 30;
constexpr int kMinClientHeightFramed = 6;

// Interpolates each of the four 8-bit channels as a + (b - a) * num / den, so num 0 gives a and
// num equal to den gives b. Example: channel 0 toward 200 with num 1 and den 4 gives 50. With 0 <=
// num <= den every channel stays within 0..255.
TColor32 Mix(TColor32 a, TColor32 b, int num, int den) {
  auto ch = [&](int shift) {
    const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    return TColor32(ca + (cb - ca) * num / den) << shift;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

void BlendPixelAt(TBitmap32& image, int x, int y, TColor32 color) {
  image.FillRectBlend({x, y, x + 1, y + 1}, color);
}
void BlendRow(TBitmap32& image, int y, int x0, int x1, TColor32 color) {
  image.FillRectBlend({x0, y, x1, y + 1}, color);
}
void BlendColumn(TBitmap32& image, int x, int y0, int y1, TColor32 color) {
  image.FillRectBlend({x, y0, x + 1, y1}, color);
}

// Selects which strip of the frame DrawFrameLines outlines; each strip is drawn in its own image's
// coordinates.
enum FrameSide { kTop, kLeft, kRight, kBottom };
}  // namespace

// ---------------------------------------------------------------------------------------------
TMlHookWindowProc::TMlHookWindowProc(ui::Form& owner) : owner_(owner), savedProc_(owner.WindowProc) {
  // Each hook saves the procedure it replaces, so stacked hooks must be removed in the reverse
  // order of their creation, or a procedure that is gone would be put back.
  owner_.WindowProc = [this](ui::Message& m) { WndProc(m); };
}

TMlHookWindowProc::~TMlHookWindowProc() { owner_.WindowProc = savedProc_; }

// ---------------------------------------------------------------------------------------------
void TNCCtrlPos::SetAlign(TNCCtrlAlign value) { align_ = value; Changed(); }
void TNCCtrlPos::SetXValue(int value) { x_ = value; Changed(); }
void TNCCtrlPos::SetYValue(int value) { y_ = value; Changed(); }
void TNCCtrlPos::SetUseDefault(bool value) { useDefault_ = value; Changed(); }
void TNCCtrlPos::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  Changed();
}

int TNCCtrlPos::Left() const {
  // For any alignment other than caLeft, x_ counts from the window's right edge. The real window
  // rectangle is preferred over Width(). Example: width 400 and x_ 60 give 340.
  if (align_ == caLeft || !owner_) return x_;
  int width = owner_->Width();
  if (owner_->HandleAllocated()) {
    RECT r;
    GetWindowRect(owner_->Handle(), &r);
    width = r.right - r.left;
  }
  return width - x_;
}

void TNCCtrlPos::Changed() {
  if (locks_ == 0 && OnChange) OnChange();
}

// ---------------------------------------------------------------------------------------------
TMlSkinForm* SkinFormOf(const ui::Control* form) {
  for (auto& [f, skin] : SkinForms()) {
    if (f == form) return skin;
  }
  return nullptr;
}

std::vector<TMlBackgroundFollower*>& SkinControls() {
  static std::vector<TMlBackgroundFollower*> controls;
  return controls;
}

// ---------------------------------------------------------------------------------------------
namespace {
// Records every title-bar control that has not yet left its form, so a pointer carried by a queued
// message can be checked before it is used.
std::vector<const TMlTitleBarControl*>& LiveTitleBarControls() {
  static std::vector<const TMlTitleBarControl*> live;
  return live;
}
}  // namespace

TMlTitleBarControl::TMlTitleBarControl(ui::Form& owner) : owner_(owner) {
  // Creation numbers start at 1 and only grow; RegisterNCControl keeps ncControls_ sorted by them.
  static unsigned long long created = 0;
  creationIndex_ = ++created;
  LiveTitleBarControls().push_back(this);
}

TMlTitleBarControl::~TMlTitleBarControl() { LeaveForm(); }

void TMlTitleBarControl::LeaveForm() {
  // The control drops out of the live list first, so a registration still in the queue finds it
  // dead and does nothing. With a window, the removal is sent synchronously; without one, the skin
  // is told directly. Clearing skin_ makes a second call harmless.
  auto& live = LiveTitleBarControls();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (skin_ && owner_.HandleAllocated()) {
    SendMessageA(owner_.Handle(), kMsgRemoveNCControl, reinterpret_cast<WPARAM>(this), 0);
  } else if (skin_) {
    skin_->RemoveNCControl(this);  // the window is gone, the skin component is not
  }
  skin_ = nullptr;
}

bool TMlTitleBarControl::Alive(const TMlTitleBarControl* control) {
  const auto& live = LiveTitleBarControls();
  return std::find(live.begin(), live.end(), control) != live.end();
}

TMlSkinForm::TMlSkinForm(ui::Form& owner) : TMlHookWindowProc(owner), MainMenu(&owner) {
  // The framework gives every bordered form the maximise border icon.
  createdWithMaximize_ = owner.GetBorderStyle() != ui::BorderStyle::None;
  if (owner.HandleAllocated()) {
    // The guess from the border style gives way to the real window style once a handle exists.
    createdWithMaximize_ = (GetWindowLongA(owner.Handle(), GWL_STYLE) & WS_MAXIMIZEBOX) != 0;
    createdMaximized_ = IsZoomed(owner.Handle()) != FALSE;
  }
  SkinForms().emplace_back(&owner, this);
  // The framework has no hidden application window beside the main form, so there is no second
  // window to hook for minimising: the form's own position changes carry every route (see
  // FollowWindowState).
  if (owner.HandleAllocated()) {
    // A frame change makes the system recompute the non-client area, so the WM_NCCALCSIZE handler
    // applies the skinned frame to a window that already exists.
    SetWindowPos(owner.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

TMlSkinForm::~TMlSkinForm() {
  // Controls lose their skin pointer first, so a later LeaveForm neither sends a message for this
  // skin nor calls into it.
  for (TMlTitleBarControl* c : ncControls_) c->skin_ = nullptr;
  auto& forms = SkinForms();
  forms.erase(std::remove_if(forms.begin(), forms.end(), [this](auto& p) { return p.second == this; }),
              forms.end());
  if (Owner().HandleAllocated()) {
    HWND h = Owner().Handle();
    for (UINT_PTR id : {kTimerFrameRepaint, kTimerShow, kTimerMenu, kTimerPictureBorder}) KillTimer(h, id);
    // Other windows of the class may still paint with the class brush: give it the system's back.
    if (backgroundBrush_) SetClassLongPtrA(h, GCLP_HBRBACKGROUND, LONG_PTR(GetSysColorBrush(COLOR_BTNFACE)));
  }
}

HWND TMlSkinForm::Window() const { return Owner().HandleAllocated() ? Owner().Handle() : nullptr; }
bool TMlSkinForm::Bordered() const { return Owner().GetBorderStyle() != ui::BorderStyle::None; }
bool TMlSkinForm::Sizeable() const { return Owner().GetBorderStyle() == ui::BorderStyle::Sizeable; }

const TBitmap32& TMlSkinForm::BackgroundCache() {
  EnsureCaches();
  return background_;
}

void TMlSkinForm::BuildColorCaches() {
  titleColor_ = Color32FromColorRef(TitlerColor);
  bodyColor_ = Color32FromColorRef(Color);
  HWND h = Window();
  int w = Owner().Width(), hgt = Owner().Height();
  int monitorWidth = GetSystemMetrics(SM_CXSCREEN);
  if (h) {
    RECT r;
    GetWindowRect(h, &r);
    w = r.right - r.left;
    hgt = r.bottom - r.top;
    MONITORINFO mi{sizeof(mi)};
    if (GetMonitorInfoA(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi)) {
      monitorWidth = mi.rcMonitor.right - mi.rcMonitor.left;
    }
  }
  // The gradient is as wide as the monitor plus the margin, so any window width there fits. Rows
  // run from the title colour to the body colour. Example: GradientHeight 5 gives a span of 4, so
  // row 2 is halfway; height 1 gives a single row of pure title colour.
  if (ActiveGradient && GradientHeight > 0) {
    gradient_.SetSize(monitorWidth + kCacheMargin, GradientHeight);
    const int span = std::max(GradientHeight - 1, 1);
    for (int y = 0; y < GradientHeight; ++y) {
      gradient_.FillRect({0, y, gradient_.Width(), y + 1}, Mix(titleColor_, bodyColor_, y, span));
    }
  } else {
    gradient_.SetSize(0, 0);
  }
  // The cache is the window size plus kCacheMargin, and row 0 of the cache is gradient row
  // TitleHeight.
  background_.SetSize(std::max(w, 0) + kCacheMargin, std::max(hgt, 0) + kCacheMargin);
  background_.Clear(bodyColor_);
  // The gradient starts at the top of the title band, so in the client area it continues.
  if (!gradient_.Empty()) gradient_.DrawTo(background_, 0, -TitleHeight);
  cachesBuilt_ = true;
}

void TMlSkinForm::EnsureCaches() {
  int w = Owner().Width(), h = Owner().Height();
  if (HWND window = Window()) {
    RECT r;
    GetWindowRect(window, &r);
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
  // A smaller window keeps its cache. Example: a cache of 410x310 made for 400x300 still serves
  // width 405 but is rebuilt at 411. New colours need an explicit BuildColorCaches, as with
  // kMsgRebuildColors.
  if (!cachesBuilt_ || background_.Width() < w || background_.Height() < h) BuildColorCaches();
}

TMlSkinForm::RegionShape TMlSkinForm::ShapeNow() const {
  RegionShape shape;
  shape.window = Window();
  // Without a window every field keeps its default, which is what a refused region also resets
  // regionShape_ to.
  if (!shape.window) return shape;
  RECT r;
  GetWindowRect(shape.window, &r);
  shape.width = r.right - r.left;
  shape.height = r.bottom - r.top;
  shape.round = RoundWindow && !IsZoomed(shape.window);
  // A thin framed window keeps square bottom corners.
  shape.squareBottom = shape.round && FramWidth <= 1 && !FlatFrame;
  return shape;
}

void TMlSkinForm::UpdateRegionAndStyle() {
  HWND h = Window();
  // regionWork_ stops re-entry from messages that the region and style changes may send, such as
  // WM_NCPAINT, whose handler calls back here while regionDirty_ is still set.
  if (!h || regionWork_) return;
  regionWork_ = true;
  regionDirty_ = false;
  const RegionShape shape = ShapeNow();
  const int w = shape.width, hgt = shape.height;
  ui::UniqueHrgn region;
  if (!shape.round) {
    region.reset(CreateRectRgn(0, 0, w + 1, hgt + 1));
  } else {
    region.reset(CreateRoundRectRgn(0, 0, w + 1, hgt + 1, 4, 4));
    if (shape.squareBottom) {
      // OR-ing a rectangle over the bottom 10 rows squares off the rounded bottom corners.
      const ui::UniqueHrgn bottom(CreateRectRgn(0, hgt - 10, w + 1, hgt + 1));
      CombineRgn(region.get(), region.get(), bottom.get(), RGN_OR);
    }
  }
  // Known before the region is set: the size message its frame change may send is no news. A
  // refused region leaves the window as it was, and the next size change tries again.
  regionShape_ = shape;
  if (!ui::SetWindowRegion(h, std::move(region))) regionShape_ = RegionShape{};

  const LONG style = GetWindowLongA(h, GWL_STYLE);
  // Without WS_BORDER and WS_DLGFRAME the system draws no border or caption of its own under the
  // skinned frame.
  if (style & (WS_BORDER | WS_DLGFRAME)) SetWindowLongA(h, GWL_STYLE, style & ~(WS_BORDER | WS_DLGFRAME));

  EnsureCaches();
  ui::UniqueHbrush brush(CreateSolidBrush(Color));
  if (brush) {
    // The brush is set in the class and so is shared by every window of the class; this is why the
    // destructor gives back the system brush.
    SetClassLongPtrA(h, GCLP_HBRBACKGROUND, LONG_PTR(brush.get()));
    backgroundBrush_ = std::move(brush);  // the previous one of ours goes
  }
  const LONG_PTR classStyle = GetClassLongPtrA(h, GCL_STYLE);
  // Without CS_HREDRAW and CS_VREDRAW a resize does not invalidate the whole window.
  if (classStyle & (CS_HREDRAW | CS_VREDRAW)) {
    SetClassLongPtrA(h, GCL_STYLE, classStyle & ~LONG_PTR(CS_HREDRAW | CS_VREDRAW));
  }
  regionWork_ = false;
}

void TMlSkinForm::DrawFrameLines(TBitmap32& image, int side) const {
  HWND h = Window();
  // A flat frame, zero width or a maximised window draws no lines. The outer colour is FrameColor
  // or translucent black; the inner translucent white appears only with DoubleFrame.
  if (FlatFrame || FramWidth <= 0 || (h && IsZoomed(h))) return;
  const TColor32 outer = KeepFrameColor ? Color32FromColorRef(FrameColor) : Color32(0, 0, 0, 128);
  const TColor32 inner = Color32(255, 255, 255, 176);
  const bool two = DoubleFrame;
  const int w = image.Width(), hgt = image.Height(), fw = FramWidth;
  switch (side) {
    case kTop:
      // The title piece also runs both side columns down its full height, so its outline joins the
      // left and right strips.
      BlendRow(image, 0, 0, w, outer);
      BlendColumn(image, 0, 1, hgt, outer);
      BlendColumn(image, w - 1, 1, hgt, outer);
      if (two) {
        BlendRow(image, 1, 1, w - 1, inner);
        BlendColumn(image, 1, 2, hgt, inner);
        BlendColumn(image, w - 2, 2, hgt, inner);
      }
      if (RoundWindow) {
        // Round windows get one extra pixel just inside each top corner, which softens the step of
        // the rounded region.
        BlendPixelAt(image, 1, 1, outer);
        BlendPixelAt(image, w - 2, 1, outer);
        if (two && fw > 1) {
          BlendPixelAt(image, 2, 2, inner);
          BlendPixelAt(image, w - 3, 2, inner);
        }
      }
      break;
    case kLeft:
      BlendColumn(image, 0, 0, hgt, outer);
      if (two && fw > 1) BlendColumn(image, 1, 0, hgt, inner);
      break;
    case kRight:
      // In the right strip the outer line lies on its last column, fw - 1, which is the window's
      // right edge.
      BlendColumn(image, fw - 1, 0, hgt, outer);
      if (two && fw > 1) BlendColumn(image, fw - 2, 0, hgt, inner);
      break;
    case kBottom:
      BlendRow(image, fw - 1, 0, w, outer);
      BlendColumn(image, 0, 0, fw - 1, outer);
      BlendColumn(image, w - 1, 0, fw - 1, outer);
      if (two && fw > 1) {
        BlendRow(image, fw - 2, 1, w - 1, inner);
        BlendColumn(image, 1, 0, fw - 2, inner);
        BlendColumn(image, w - 2, 0, fw - 2, inner);
      }
      if (RoundWindow) {
        BlendPixelAt(image, 1, fw - 2, outer);
        BlendPixelAt(image, w - 2, fw - 2, outer);
        // The inner corner pixels sit at row fw - 3, so they need fw > 2 to stay inside the strip.
        if (two && fw > 2) {
          BlendPixelAt(image, 2, fw - 3, inner);
          BlendPixelAt(image, w - 3, fw - 3, inner);
        }
      }
      break;
  }
}

void TMlSkinForm::PaintFrame() {
  HWND h = Window();
  // painting_ guards against re-entry. A hidden or borderless window gets no frame painting.
  if (!h || !IsWindowVisible(h) || !Bordered() || painting_) return;
  painting_ = true;
  RECT r;
  GetWindowRect(h, &r);
  const int w = r.right - r.left, hgt = r.bottom - r.top;
  EnsureCaches();
  if (const ui::WindowDc windowDc(h, ui::DcArea::WholeWindow); HDC dc = windowDc.get()) {
    TBitmap32 piece;  // one temporary image serves every piece
    if (TitleHeight > 0 && piece.SetSize(w, TitleHeight)) {
      if (ActiveGradient && !gradient_.Empty()) {
        piece.Clear(bodyColor_);
        // Only the first GradientHeight rows take the gradient; rows below it keep the body
        // colour.
        gradient_.DrawTo(piece, 0, 0, {0, 0, w, GradientHeight});
      } else {
        piece.Clear(titleColor_);
      }
      // A control may drop itself from the list while it paints; walk a copy.
      const std::vector<TMlTitleBarControl*> controls = ncControls_;
      for (TMlTitleBarControl* c : controls) {
        if (c->Visible()) c->Paint(piece);
      }
      // With KeepTitlerColor set the title band gets no outline.
      if (!KeepTitlerColor) DrawFrameLines(piece, kTop);
      CopyBitmapToDC(piece, dc, 0, 0);
    }
    const int fw = FramWidth;
    if (fw > 0) {
      if (piece.SetSize(fw, std::max(hgt - fw, 0))) {
        background_.DrawTo(piece, 0, 0);
        DrawFrameLines(piece, kLeft);
        CopyBitmapToDC(piece, dc, 0, TitleHeight);
        // The offset lines up the cache's last fw columns with the strip. Example: a cache 410
        // wide and fw 4 draw at -406, showing columns 406 to 409.
        background_.DrawTo(piece, fw - background_.Width(), 0);
        DrawFrameLines(piece, kRight);
        CopyBitmapToDC(piece, dc, w - fw, TitleHeight);
      }
      if (piece.SetSize(w, fw)) {
        // Cache row 0 stands for window row TitleHeight. Example: hgt 300, TitleHeight 24 and fw 4
        // give an offset of -272, so cache row 272 fills window row 296.
        background_.DrawTo(piece, 0, TitleHeight + fw - hgt);
        DrawFrameLines(piece, kBottom);
        CopyBitmapToDC(piece, dc, 0, hgt - fw);
      }
    }
  }
  painting_ = false;
}

void TMlSkinForm::RepaintFrame() {
  HWND h = Window();
  // A minimised window is skipped, and a pending region is made before the frame is painted over
  // it.
  if (!h || IsIconic(h)) return;
  if (regionDirty_) UpdateRegionAndStyle();
  PaintFrame();
}

void TMlSkinForm::FullRefresh() {
  RepaintFrame();
  if (HWND h = Window()) InvalidateRect(h, nullptr, TRUE);
  if (Changed) Changed(this);
  // Every registered skinned control hears of it, on every form, not just those of this one.
  for (TMlBackgroundFollower* control : SkinControls()) control->BackgroundMayHaveChanged();
}

void TMlSkinForm::PaintClientBackground(ui::Message& m) {
  HWND h = Window();
  PAINTSTRUCT ps;
  // BeginPaint clips the copy to the update area; EndPaint runs even when no DC came back.
  HDC dc = BeginPaint(h, &ps);
  if (dc) {
    EnsureCaches();
    CopyBitmapToDC(background_, dc, 0, 0);
  }
  EndPaint(h, &ps);
  m.Result = 0;
}

POINT TMlSkinForm::WindowRelative(LPARAM screen_point) const {
  POINT p{GET_X_LPARAM(screen_point), GET_Y_LPARAM(screen_point)};
  RECT r{};
  // Without a window the rectangle stays zero and the screen point comes back unchanged.
  if (HWND h = Window()) GetWindowRect(h, &r);
  return POINT{p.x - r.left, p.y - r.top};
}

int TMlSkinForm::HitTest(int x, int y) {
  HWND h = Window();
  RECT r{};
  GetWindowRect(h, &r);
  const int W = r.right - r.left, H = r.bottom - r.top, w = HitTestWidth;
  const POINT p{x, y};
  auto in = [&](int l, int t, int rr, int b) {
    const RECT rc{l, t, rr, b};
    return PtInRect(&rc, p) != FALSE;
  };
  int result = HTNOWHERE;
  const bool resizing = Sizeable() && !IsZoomed(h);
  // Order decides overlaps: corners before edges, borders before the caption. Example: W 400, w 5,
  // TitleHeight 24: (2,2) is HTTOPLEFT, (200,2) is HTTOP, (200,10) is HTCAPTION. A point that
  // matches nothing, such as a fixed frame, stays HTNOWHERE.
  if (resizing && in(0, 0, w, w)) result = HTTOPLEFT;
  else if (resizing && in(w, 0, W - w, w)) result = HTTOP;
  else if (resizing && in(W - w, 0, W, w)) result = HTTOPRIGHT;
  else if (resizing && in(W - w, w, W, H - w)) result = HTRIGHT;
  else if (resizing && in(W - w, H - w, W, H)) result = HTBOTTOMRIGHT;
  else if (resizing && in(w, H - w, W - w, H)) result = HTBOTTOM;
  else if (resizing && in(0, H - w, w, H)) result = HTBOTTOMLEFT;
  else if (resizing && in(0, w, w, H - w)) result = HTLEFT;
  else if (in(0, 0, W, TitleHeight)) result = HTCAPTION;
  else {
    // The client area where it really lies in the window, inside the strips.
    RECT client;
    GetClientRect(h, &client);
    if (in(FramWidth, TitleHeight, FramWidth + client.right, TitleHeight + client.bottom)) result = HTCLIENT;
  }
  // HTLEFT through HTBOTTOMRIGHT are consecutive Win32 codes; DispatchButton leaves presses on
  // them to the system.
  lastHitWasBorder_ = result >= HTLEFT && result <= HTBOTTOMRIGHT;
  return result;
}

void TMlSkinForm::HoverTest(LPARAM screen_point) {
  const POINT p = WindowRelative(screen_point);
  // A control's handler may destroy controls, so a copy is walked and each control is checked with
  // Alive.
  const std::vector<TMlTitleBarControl*> controls = ncControls_;
  for (TMlTitleBarControl* c : controls) {
    if (TMlTitleBarControl::Alive(c)) c->NCMouseMove(p);
  }
}

bool TMlSkinForm::DispatchButton(bool down) {
  if (lastHitWasBorder_) return false;
  HWND h = Window();
  // Registrations still in the queue land first, so a control made just now already takes part.
  // Only those: running every pending message here would let a queued button-up overtake the
  // button-down being handled.
  MSG msg;
  while (PeekMessageA(&msg, h, kMsgRegisterNCControl, kMsgRemoveNCControl, PM_REMOVE)) DispatchMessageA(&msg);
  // The first visible, hot, press-taking control in creation order gets the press, and true stops
  // the default handling.
  for (std::size_t i = 0; i < ncControls_.size(); ++i) {
    TMlTitleBarControl* c = ncControls_[i];
    if (!c->Visible() || !c->Hot()) continue;
    if (!c->TakesPresses()) continue;
    if (down) c->LButtonDown(); else c->LButtonUp();
    // A press in the title band is not meant for the control that had the keyboard.
    Owner().ClearActiveControl();
    return true;
  }
  return false;
}

void TMlSkinForm::DoubleClick(LPARAM screen_point) {
  for (TMlTitleBarControl* c : ncControls_) {
    // A double-click over a hot control belongs to that control, not to maximising.
    if (c->Visible() && c->Hot()) return;
  }
  HWND h = Window();
  const POINT p = WindowRelative(screen_point);
  RECT r;
  GetWindowRect(h, &r);
  const RECT band{0, 0, r.right - r.left, TitleHeight};
  // Maximise toggles only on a bordered form created with the maximise box, and only inside the
  // title band.
  if (!createdWithMaximize_ || !Bordered() || !PtInRect(&band, p)) return;
  const bool maximized = (GetWindowLongA(h, GWL_STYLE) & WS_MAXIMIZE) != 0;
  SendMessageA(h, WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void TMlSkinForm::AdjustMinMaxInfo(MINMAXINFO& info) {
  HWND h = Window();
  MONITORINFO mi{sizeof(mi)};
  // The maximised size is the primary monitor's work area, one row shorter while createdMaximized_
  // is set. Example: a work area of 1920x1040 gives 1920x1040, or 1920x1039.
  if (GetMonitorInfoA(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi) && (mi.dwFlags & MONITORINFOF_PRIMARY)) {
    // On other monitors the system's own proposal stands.
    info.ptMaxPosition = POINT{mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
    info.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left,
                           mi.rcWork.bottom - mi.rcWork.top - (createdMaximized_ ? 1 : 0)};
  }
  // The framework's forms have no size constraints; the defaults apply.
  info.ptMinTrackSize.y = TitleHeight + (FlatFrame ? kMinClientHeightFlat : kMinClientHeightFramed);
  info.ptMinTrackSize.x = kMinTrackWidth;
}

void TMlSkinForm::SaveAlpha() {
  savedAlphaOn_ = Owner().AlphaBlend();
  savedAlphaValue_ = Owner().AlphaBlendValue();
  alphaSaved_ = true;
}

void TMlSkinForm::RestoreAlpha(bool zero_as_opaque) {
  if (!alphaSaved_) return;
  // With zero_as_opaque, a saved value of 0 becomes 255 so a restored form never stays invisible;
  // the show timer passes false.
  Owner().SetAlphaBlendValue(zero_as_opaque && savedAlphaValue_ == 0 ? 255 : savedAlphaValue_);
  Owner().SetAlphaBlend(savedAlphaOn_);
}

void TMlSkinForm::MinimizeSteps() {
  // Several routes report one minimise; only the first may save the alpha, or the saved value
  // would be the transparency itself.
  if (!restored_) return;
  restored_ = false;
  SaveAlpha();
  Owner().SetAlphaBlendValue(0);
  Owner().SetAlphaBlend(true);
}

void TMlSkinForm::RestoreSteps() {
  HWND h = Window();
  // The frame width comes back on every restore report of a normal window; the alpha and focus
  // steps run once per minimise.
  if (!IsIconic(h) && !IsZoomed(h) && savedFrameWidth_ >= 0) FramWidth = savedFrameWidth_;
  if (restored_) return;
  restored_ = true;
  RestoreAlpha(true);
  if (IsWindowVisible(h) && IsWindowEnabled(h)) SetFocus(h);
}

void TMlSkinForm::FollowWindowState() {
  HWND h = Window();
  // Nothing is followed before the first show, whose own alpha handling would otherwise be undone.
  if (!h || !shownOnce_) return;
  if (IsIconic(h)) {
    MinimizeSteps();
  } else if (!restored_ && IsWindowVisible(h)) {
    RestoreSteps();
  }
}

void TMlSkinForm::ShowSequence(ui::Message& m) {
  HWND h = Window();
  ui::Form* main = ui::MainForm();
  LONG ex = GetWindowLongA(h, GWL_EXSTYLE);
  // Under MinimizeToTaskbar a secondary form gets its own task-bar button and loses its owner. The
  // style is read again because the first change may have altered it.
  if (Options.MinimizeToTaskbar && main && main != &Owner()) {
    SetWindowLongA(h, GWL_EXSTYLE, ex | WS_EX_APPWINDOW);
    SetWindowLongPtrA(h, GWLP_HWNDPARENT, 0);
  }
  ex = GetWindowLongA(h, GWL_EXSTYLE);
  if (Options.HideInTaskbar && main) SetWindowLongA(h, GWL_EXSTYLE, (ex & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
  const LONG style = GetWindowLongA(h, GWL_STYLE);
  if (style & WS_SYSMENU) SetWindowLongA(h, GWL_STYLE, style & ~WS_SYSMENU);
  if (!SkinRes) BuildColorCaches();
  // Region and style now, while the window is hidden: done at the first frame paint, after the
  // show, they repaint the frame and every control once more.
  if (regionDirty_) UpdateRegionAndStyle();
  if (!shownOnce_) {
    // Invisible until the frame has been painted once; timer 3333 gives the alpha back.
    shownOnce_ = true;
    SaveAlpha();
    Owner().SetAlphaBlendValue(0);
    Owner().SetAlphaBlend(true);
  }
  DefaultHandler(m);
  SetTimer(h, kTimerShow, kShowDelayMs, nullptr);
  // A form shown maximised from the start drops its frame the way SC_MAXIMIZE does, keeping the
  // width for the restore.
  if (createdMaximized_ && IsZoomed(h)) {
    createdMaximized_ = false;
    if (FramWidth > 0) savedFrameWidth_ = FramWidth;
    FramWidth = 0;
  }
}

void TMlSkinForm::RegisterNCControl(TMlTitleBarControl* control) {
  // The message may have waited in the queue longer than its sender lived.
  if (!TMlTitleBarControl::Alive(control) || &control->Owner() != &Owner()) return;
  // Duplicates are ignored, yet the frame is still repainted. upper_bound puts a control after
  // every one created before it.
  if (std::find(ncControls_.begin(), ncControls_.end(), control) == ncControls_.end()) {
    // Controls made before the form's window existed register on their polls, in whatever order
    // those tick; the list keeps the order of creation, which decides painting and presses.
    const auto at = std::upper_bound(ncControls_.begin(), ncControls_.end(), control,
                                     [](const TMlTitleBarControl* a, const TMlTitleBarControl* b) {
                                       return a->creationIndex_ < b->creationIndex_;
                                     });
    ncControls_.insert(at, control);
  }
  control->skin_ = this;
  RepaintFrame();
}

void TMlSkinForm::RemoveNCControl(TMlTitleBarControl* control) {
  // Removing a control that is absent changes nothing.
  ncControls_.erase(std::remove(ncControls_.begin(), ncControls_.end(), control), ncControls_.end());
}

void TMlSkinForm::WndProc(ui::Message& m) {
  HWND h = Window();
  switch (m.Msg) {
    case WM_SIZE:
      DefaultHandler(m);
      // The first show reports the size the show sequence has just made the region for; only a
      // new shape needs a new region and a repainted frame.
      if (ShapeNow() != regionShape_) {
        regionDirty_ = true;
        SetTimer(h, kTimerFrameRepaint, kFrameRepaintDelayMs, nullptr);
      }
      return;
    case WM_PAINT:
      PaintClientBackground(m);
      return;
    case WM_ERASEBKGND:
      if (EraseBackGround && m.WParam) {
        EnsureCaches();
        CopyBitmapToDC(background_, reinterpret_cast<HDC>(m.WParam), 0, 0);
      }
      m.Result = 1;
      return;
    case WM_SETCURSOR:
      // The held cursor applies only over the form's own window; other windows take the default
      // handling.
      if (reinterpret_cast<HWND>(m.WParam) == h && heldCursor_) {
        ::SetCursor(heldCursor_);
        m.Result = TRUE;
        return;
      }
      break;
    case WM_GETMINMAXINFO:
      if (Bordered()) AdjustMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(m.LParam));
      break;
    case WM_WINDOWPOSCHANGING: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
      // The hide is taken for a minimise only when all five flags are present, the form is the
      // main form and it is still visible.
      if ((pos->flags & kHideForMinimizeFlags) == kHideForMinimizeFlags && Owner().IsMainForm() &&
          IsWindowVisible(h)) {
        MinimizeSteps();
      }
      break;
    }
    case WM_WINDOWPOSCHANGED:
      // A maximised window has no frame, so WM_NCCALCSIZE gives the client the full width; a
      // normal one gets the saved width back.
      if (IsZoomed(h)) {
        if (FramWidth > 0) savedFrameWidth_ = FramWidth;
        FramWidth = 0;
      } else if (!IsIconic(h) && savedFrameWidth_ >= 0) {
        FramWidth = savedFrameWidth_;
      }
      DefaultHandler(m);
      FollowWindowState();
      return;
    case WM_NCCALCSIZE:
      if (Bordered()) {
        // A nonzero WParam means an NCCALCSIZE_PARAMS structure. The clamps keep the rectangle
        // from turning inside out: a window 100 wide with frame 60 gives left 60, right 40, and
        // right becomes 60.
        RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0]
                           : reinterpret_cast<RECT*>(m.LParam);
        r->left += FramWidth;
        r->top += TitleHeight;
        r->right -= FramWidth;
        r->bottom -= FramWidth;
        r->right = std::max(r->right, r->left);
        r->bottom = std::max(r->bottom, r->top);
        m.Result = 0;
        return;
      }
      break;
    case WM_NCHITTEST:
      if (Bordered()) {
        const POINT p = WindowRelative(m.LParam);
        m.Result = HitTest(p.x, p.y);
        return;
      }
      break;
    case WM_NCPAINT:
      if (regionDirty_) UpdateRegionAndStyle();
      PaintFrame();
      m.Result = 0;
      return;
    case WM_NCACTIVATE:
      // The system never draws its caption over ours; active and inactive look the same.
      m.Result = 1;
      return;
    case WM_NCMOUSEMOVE:
      DefaultHandler(m);
      HoverTest(m.LParam);
      return;
    case WM_NCLBUTTONDOWN: {
      const bool dragZone = m.WParam == HTCAPTION || (m.WParam >= HTLEFT && m.WParam <= HTBOTTOMRIGHT);
      BOOL former = FALSE;
      // Only caption and border presses change the system setting, and only while the default
      // handler runs the move or size loop; the former value goes back afterwards.
      const bool switchDrag = dragZone && Options.DragFullWindows != wkSystem &&
                              SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &former, 0);
      if (switchDrag) {
        SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, Options.DragFullWindows == wkActive, nullptr, 0);
      }
      if (!DispatchButton(true)) DefaultHandler(m);
      if (switchDrag) SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, former, nullptr, 0);
      return;
    }
    case WM_NCLBUTTONUP:
      if (!DispatchButton(false)) DefaultHandler(m);
      return;
    case WM_NCLBUTTONDBLCLK:
      DoubleClick(m.LParam);
      m.Result = 0;
      return;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are the system's own, so they are masked off before
      // comparing.
      switch (m.WParam & 0xFFF0) {
        case SC_MINIMIZE:
          DefaultHandler(m);
          MinimizeSteps();
          return;
        case SC_MAXIMIZE:
          // The frame is zeroed before the default handling so the size calculation during the
          // maximise already sees width 0.
          if (FramWidth > 0) savedFrameWidth_ = FramWidth;
          FramWidth = 0;
          DefaultHandler(m);
          return;
        case SC_RESTORE:
          DefaultHandler(m);
          RestoreSteps();
          return;
        default:
          break;
      }
      break;
    case WM_TIMER:
      switch (m.WParam) {
        case kTimerFrameRepaint:
          KillTimer(h, kTimerFrameRepaint);
          SendMessageA(h, WM_NCPAINT, 1, 0);
          return;
        case kTimerShow:
          KillTimer(h, kTimerShow);
          RestoreAlpha(false);
          // A window maximised at the show is made one pixel taller after its alpha returns.
          if (IsZoomed(h)) {
            RECT r;
            GetWindowRect(h, &r);
            SetWindowPos(h, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + 1,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
          }
          return;
        case kTimerMenu:
        case kTimerPictureBorder:
          // Nothing starts these (settings that draw nothing, SkinForm.h).
          KillTimer(h, m.WParam);
          return;
        default:
          break;
      }
      break;
    case kMsgRepaintFrame:
      RepaintFrame();
      return;
    case kMsgRebuildColors:
      BuildColorCaches();
      FullRefresh();
      return;
    case kMsgReloadSkinSettings:
      if (SkinRes) FullRefresh();
      return;
    case kMsgRegisterNCControl:
      RegisterNCControl(reinterpret_cast<TMlTitleBarControl*>(m.WParam));
      return;
    case kMsgRemoveNCControl:
      RemoveNCControl(reinterpret_cast<TMlTitleBarControl*>(m.WParam));
      return;
    case WM_SHOWWINDOW:
      if (m.WParam) {
        ShowSequence(m);
        return;
      }
      break;
    default:
      break;
  }
  DefaultHandler(m);
}
