// Skinned push buttons, the image check box and the link.
#include "skin/SkinButtons.h"

#include "gfx/BitmapGdi_win32.h"
#include "gfx/Polygon.h"
#include "system/DynamicFunctions.h"
#include "ui/Form.h"
#include "ui/Gdi.h"

namespace {
// Initial sizes that the constructors pass to SetBounds.
constexpr int kButtonWidth = 75, kButtonHeight = 25;
constexpr int kColorButtonWidth = 80, kColorButtonHeight = 30;
constexpr int kCheckBoxWidth = 113, kCheckBoxHeight = 17;
constexpr UINT kHoldDelayMs = 300;      // a held button starts repeating after this...
constexpr UINT kHoldRepeatMs = 10;      // ...and repeats this often
// An accelerator key held down repeats its character; it clicks again only after this long.
constexpr ULONGLONG kAcceleratorRepeatMs = 100;
constexpr int kCheckBoxCells = 4;       // unchecked, unchecked hot, checked, checked hot
constexpr int kCaptionGap = 3;          // between the check box's box and its caption
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kDisabledFill = 13882323;     // light grey
constexpr COLORREF kDisabledCaption = 9211020;   // grey
constexpr COLORREF kDisabledCheckText = 13750737;
// The corner button's outline path runs 0.2 px inside each bitmap edge, and its stroke width is
// the border width times 1.35, so the default width 1 gives a band 1.35 px wide centred on that
// path.
constexpr float kOutlineInset = 0.2f;
constexpr float kOutlineWidthFactor = 1.35f;
}  // namespace

// Assigning the current value does nothing; only a real change raises OnChanged, which the buttons
// wire to Invalidate.
void TMlBtnItemOffset::SetX(int value) {
  if (x_ == value) return;
  x_ = value;
  if (OnChanged) OnChanged();
}

void TMlBtnItemOffset::SetY(int value) {
  if (y_ == value) return;
  y_ = value;
  if (OnChanged) OnChanged();
}

// ---------------------------------------------------------------------------------------------
TMlSkinCustomButton::TMlSkinCustomButton(ui::Control* parent) : TMlSkinCustomControl(parent) {
  SetBounds(0, 0, kButtonWidth, kButtonHeight);
  SetAutoInvalidate(true);
  SetTabStop(true);
  HotFont = GetFont();
  HotFont.OnChange = [this] { Invalidate(); };
  DropdownMenuOffset.OnChanged = [this] { Invalidate(); };
  DropdownPictures.SetImage("MlSkinDropdownMenu");
  DropdownPictures.SetCount(4);
  // While a button is held, the delay timer fires once after 300 ms, turns itself off and starts
  // the repeat timer. The repeat timer then calls OnCycleDownClick about every 10 ms while
  // CycleDownClick is set. MouseUp, PopUpMenu and WM_CANCELMODE stop both timers.
  delayTimer_.SetInterval(kHoldDelayMs);
  delayTimer_.SetOnTimer([this](TSimpleTimer*) {
    delayTimer_.SetEnabled(false);
    repeatTimer_.SetEnabled(true);
  });
  repeatTimer_.SetInterval(kHoldRepeatMs);
  repeatTimer_.SetOnTimer([this](TSimpleTimer*) {
    if (CycleDownClick && OnCycleDownClick) OnCycleDownClick(this);
  });
}

TMlSkinCustomButton::~TMlSkinCustomButton() = default;

ui::CreateParams TMlSkinCustomButton::GetCreateParams() {
  ui::CreateParams params = TMlSkinCustomControl::GetCreateParams();
  params.ClassName = "TMlSkinButton";
  return params;
}

// Pushing a button down releases every sibling push button with the same group index, group 0
// included. The nested SetDown calls pass false, so they never walk the siblings again.
void TMlSkinCustomButton::SetDown(bool value) {
  if (down_ == value) return;
  down_ = value;
  if (value && Parent()) {
    for (ui::Control* sibling : Parent()->Children()) {
      auto* other = dynamic_cast<TMlSkinCustomButton*>(sibling);
      if (other && other != this && other->groupIndex_ == groupIndex_) other->SetDown(false);
    }
  }
  Invalidate();
}

void TMlSkinCustomButton::SetDropdownMenu(HMENU menu) {
  dropdownMenu_ = menu;
  Invalidate();
}

void TMlSkinCustomButton::Click() {
  // The moment is stored for DialogChar's repeat check; the parent form's modal result is set only
  // for buttons with CanFocused.
  lastClick_ = TickCount64();
  if (CanFocused) {
    if (ui::Form* form = ui::ParentForm(*this)) form->SetModalResult(ModalResult);
  }
  menuJustClosed_ = false;
  TMlSkinCustomControl::Click();
}

bool TMlSkinCustomButton::CanTakeFocus() {
  // Checks the window itself as well as the control's own flags, so a window that is hidden or
  // disabled at system level is refused too.
  return Showing() && Enabled() && Handle() && IsWindowVisible(Handle()) && IsWindowEnabled(Handle());
}

bool TMlSkinCustomButton::ActiveDefault() const {
  // A Default button loses Enter only while another push button holds the focus; that button
  // answers through Focused() instead.
  if (Focused()) return true;
  return Default && !dynamic_cast<TMlSkinCustomButton*>(ui::Control::FromHandle(GetFocus()));
}

// Claims only Enter, and only for an enabled button with CanFocused; the WM_KEYDOWN case in
// WndProc then clicks it.
bool TMlSkinCustomButton::WantsKey(WPARAM key) { return key == VK_RETURN && CanFocused && Enabled(); }

bool TMlSkinCustomButton::DialogKey(WPARAM key) {
  // GetKeyState sets the high bit while a key is down, so Escape clicks a Cancel button only while
  // Shift, Ctrl and Alt are all up. The return value tells the caller whether the key was used.
  auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  const bool clicks =
      (key == VK_RETURN && ActiveDefault() && Enabled() && Showing()) ||
      (key == VK_ESCAPE && Cancel && CanFocused && !held(VK_SHIFT) && !held(VK_CONTROL) && !held(VK_MENU) &&
       CanTakeFocus());
  if (clicks) Click();
  return clicks;
}

bool TMlSkinCustomButton::DialogChar(char ch) {
  if (!ui::IsAccelerator(ch, Text()) || !CanTakeFocus()) return false;
  // A held key repeats its character: one click per press, unless the button repeats anyway.
  if (CycleDownClick || TickCount64() - lastClick_ > kAcceleratorRepeatMs) Click();
  return true;
}

void TMlSkinCustomButton::MouseEnter() {
  TMlSkinCustomControl::MouseEnter();
  // With IgnoreMouse the base class still sees the event, but the hot look is left unchanged.
  if (IgnoreMouse) return;
  hot_ = true;
  Invalidate();
}

void TMlSkinCustomButton::MouseLeave() {
  TMlSkinCustomControl::MouseLeave();
  if (IgnoreMouse) return;
  // The pressed look ends as the pointer leaves, while the captured MouseUp still ends the press.
  pressing_ = hot_ = false;
  Invalidate();
}

void TMlSkinCustomButton::PopUpMenu() {
  // Update paints the button now, because TrackPopupMenu runs its own loop and blocks until the
  // menu closes.
  Invalidate();
  Update();
  // With the default offset (-4, -4), a button at Left 10, Top 20 and Height 25 puts the menu
  // corner at (6, 41) in parent coordinates, which are then converted to screen coordinates.
  POINT at{Left() + DropdownMenuOffset.X(), Top() + Height() + DropdownMenuOffset.Y()};
  if (Parent()) ClientToScreen(Parent()->Handle(), &at);
  ReleaseMouse();
  TrackPopupMenu(dropdownMenu_, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, Handle(), nullptr);
  // The menu took the rest of the press: its release never comes here, so the press ends now
  // (no pressed look or hold repeat left behind).
  pressing_ = false;
  delayTimer_.SetEnabled(false);
  repeatTimer_.SetEnabled(false);
  // A click on this button that closed the menu waits in the queue; it must not open the menu
  // again. A menu closed any other way (an item chosen, Escape) leaves the next press alone.
  MSG waiting;
  // PM_NOREMOVE only looks at the queue. The press stays queued, and MouseDown clears the flag
  // when that press arrives.
  menuJustClosed_ = PeekMessageA(&waiting, Handle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) ||
                    PeekMessageA(&waiting, Handle(), WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_NOREMOVE);
  // Releases the button that MouseDown may have pushed down.
  SetDown(false);
}

void TMlSkinCustomButton::MouseDown(ui::MouseButton button, WPARAM keys, int x, int y) {
  TMlSkinCustomControl::MouseDown(button, keys, x, y);
  // Input posted to a disabled window still arrives here; a disabled button takes none of it.
  if (IgnoreMouse || !Enabled() || button != ui::MouseButton::Left) return;
  // Capture brings MouseUp here even when the button is released outside the control.
  CaptureMouse();
  if (CanFocused && !Focused()) SetFocus();
  if (menuJustClosed_) {
    menuJustClosed_ = false;
    return;
  }
  const POINT p{x, y};
  // For example, ClientWidth 75 with a menu puts the arrow at x 58..75. Without a menu, ArrowWidth
  // is 0 and onArrow is false anyway.
  const RECT arrow{ClientWidth() - ArrowWidth(), 0, ClientWidth(), ClientHeight()};
  const bool onArrow = dropdownMenu_ && PtInRect(&arrow, p);
  if (!onArrow) {
    delayTimer_.SetEnabled(true);
    pressing_ = true;
    // A press pushes the button down unless it is already down or AllowAllUp is set. MouseUp
    // clicks a group-0 button only if it was down.
    if (!down_ && !AllowAllUp) {
      hot_ = true;
      SetDown(true);
    }
  }
  // Without an OnClick handler the whole button opens the menu; with one, only the arrow does.
  if (dropdownMenu_ && (!OnClick || onArrow)) PopUpMenu();
  Invalidate();
}

void TMlSkinCustomButton::MouseUp(ui::MouseButton button, WPARAM keys, int x, int y) {
  TMlSkinCustomControl::MouseUp(button, keys, x, y);
  if (IgnoreMouse || button != ui::MouseButton::Left) return;
  ReleaseMouse();
  delayTimer_.SetEnabled(false);
  repeatTimer_.SetEnabled(false);
  if (!pressing_ && !down_) return;  // no press of ours started this
  pressing_ = false;
  const bool wasDown = down_;
  // For example, a release at x -3 leaves hot_ false, so a group-0 press is cancelled and a
  // grouped button keeps its state.
  hot_ = InsideClient(*this, x, y);  // where the button was released decides the click
  // Released inside, a group-0 button pops back up and clicks if it was down. Released outside, it
  // drops down_ without the sibling loop, and the Invalidate below repaints it. A grouped button
  // released inside stays down, or toggles when AllowAllUp is set.
  if (groupIndex_ == 0) {
    if (hot_) {
      SetDown(false);
      if (wasDown && Enabled()) Click();
    } else {
      down_ = false;  // released elsewhere: the press is cancelled
    }
  } else if (hot_) {
    SetDown(AllowAllUp ? !down_ : true);
    if (Enabled()) Click();
  }
  menuJustClosed_ = false;
  Invalidate();
}

void TMlSkinCustomButton::WndProc(ui::Message& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
      if (CanFocused && Enabled()) {
        // Space pushes the button down and the click waits for key-up, while Enter clicks at once.
        // Auto-repeated Space calls SetDown(true) again, which returns early.
        if (m.WParam == VK_SPACE) {
          SetDown(true);
          return;
        }
        if (m.WParam == VK_RETURN) {
          Click();
          return;
        }
      }
      break;
    case WM_KEYUP:
      // Only a button that is still down clicks on key-up.
      if (CanFocused && m.WParam == VK_SPACE && down_) {
        SetDown(false);
        if (Enabled()) Click();
        return;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The repaint lets the focus look follow the focus; the message still reaches the base
      // class.
      Invalidate();
      break;
    case WM_CANCELMODE:
      // The capture went elsewhere (a message box): whatever press was running is over.
      pressing_ = false;
      delayTimer_.SetEnabled(false);
      repeatTimer_.SetEnabled(false);
      break;
    default:
      break;
  }
  TMlSkinCustomControl::WndProc(m);
}

// ---------------------------------------------------------------------------------------------
TMlSkinCustomColorButton::TMlSkinCustomColorButton(ui::Control* parent) : TMlSkinCustomButton(parent) {
  SetBounds(0, 0, kColorButtonWidth, kColorButtonHeight);
  GetFont().SetColor(kWhite);
  HotFont.SetColor(GetFont().Color());
  CaptionOffset.OnChanged = [this] { Invalidate(); };
  ImageOffset.OnChanged = [this] { Invalidate(); };
}

COLORREF TMlSkinCustomColorButton::StateColor() {
  // Disabled wins over everything, and pressed or down wins over hot, so a hot button that is
  // pressed shows pressedColor_.
  if (!Enabled()) return kDisabledFill;
  if (Pressing() || Down()) return pressedColor_;
  if (Hot()) return hotColor_;
  return normalColor_;
}

void TMlSkinCustomColorButton::HandleCreated() {
  TMlSkinCustomButton::HandleCreated();
  // Hard rounded corners come from a window region that clips the window. With smoothRound_ set,
  // no region is made and PaintFrame draws an anti-aliased polygon instead. GDI round-rect regions
  // leave out their right and bottom edges, which is why one pixel is added.
  if (roundFrame_ && !smoothRound_) {
    (void)ui::SetWindowRegion(Handle(),
                              ui::UniqueHrgn(CreateRoundRectRgn(0, 0, Width() + 1, Height() + 1, roundSize_, roundSize_)));
  }
}

void TMlSkinCustomColorButton::PaintContent(TBitmap32& buffer) {
  // alpha_ becomes the fill's alpha. Painting goes frame, then image and caption, then
  // OnCustomPaint on top.
  PaintFrame(buffer, Color32FromColorRef(StateColor(), alpha_));
  PaintImageAndCaption(buffer);
  if (OnCustomPaint) OnCustomPaint(this, buffer);
}

void TMlSkinCustomColorButton::PaintFrame(TBitmap32& buffer, TColor32 state) {
  const int w = buffer.Width(), h = buffer.Height();
  if (roundFrame_ && smoothRound_) {
    FillPolygon(buffer, RoundRectPolygon({0, 0, float(w), float(h)}, float(roundSize_)), state);
  } else if (AlphaOf(state) == 255) {
    buffer.FillRect(buffer.BoundsRect(), state);
  } else {
    buffer.FillRectBlend(buffer.BoundsRect(), state);
  }
  // Round frames get no straight border lines here.
  if (roundFrame_) return;
  const TColor32 line = Color32FromColorRef(borderColor_);
  if (borderSides_ & sdLeft) buffer.FillRect({0, 0, 1, h}, line);
  if (borderSides_ & sdTop) buffer.FillRect({0, 0, w, 1}, line);
  if (borderSides_ & sdRight) buffer.FillRect({w - 1, 0, w, h}, line);
  if (borderSides_ & sdBottom) buffer.FillRect({0, h - 1, w, h}, line);
}

void TMlSkinCustomColorButton::PaintImageAndCaption(TBitmap32& buffer) {
  // The hot, pressed or down state picks the hot image and HotFont. Only pressed or down also
  // shifts the image and caption, by PressedOffset (1 by default).
  const bool active = Hot() || Pressing() || Down();
  const int shift = (Pressing() || Down()) ? PressedOffset() : 0;
  const TMlResID& imageName = active && !hotImage_.empty() ? hotImage_ : image_;
  if (!imageName.empty()) {
    if (TBitmap32* image = SkinResManager()->GetSkinImage(imageName)) {
      // The image's draw mode is switched to blending for this draw only and restored afterwards.
      const TDrawMode mode = image->DrawMode;
      image->DrawMode = dmBlend;
      image->DrawTo(buffer, ImageOffset.X() + shift, ImageOffset.Y() + shift);
      image->DrawMode = mode;
    }
  }
  if (!captionVisible_ || Text().empty()) return;
  ui::Font font = active ? HotFont : GetFont();
  if (!Enabled()) font.SetColor(kDisabledCaption);
  RECT r{CaptionOffset.X(), CaptionOffset.Y(), buffer.Width() - ArrowWidth(), buffer.Height()};
  UINT format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
  if (WordWrap()) {
    RECT measure = r;
    DrawTextOnBitmap(buffer, Text(), measure, format | DT_CALCRECT, font.Handle(), font.Color());
    r.top = ((r.bottom - r.top) - (measure.bottom - measure.top)) / 2;
  } else {
    format |= DT_SINGLELINE;
  }
  OffsetRect(&r, shift, shift);
  DrawTextOnBitmap(buffer, Text(), r, format, font.Handle(), font.Color());
}

// ---------------------------------------------------------------------------------------------
TMlSkinCustomCornerButton::TMlSkinCustomCornerButton(ui::Control* parent) : TMlSkinCustomColorButton(parent) {
  // The corner button's defaults are an anti-aliased rounded frame of radius 10, bordered on all
  // sides, with no shift when pressed.
  SetBorderSides(kAllSides);
  SetNormalColor(kWhite);
  SetHotColor(13603668);
  SetPressedColor(16742922);
  SetBorderColor(16742922);
  GetFont().SetColor(16742922);
  HotFont.SetColor(kWhite);
  SetRoundSize(10);
  SetPressedOffset(0);
  SetSmoothRound(true);
  SetRoundFrame(true);
}

void TMlSkinCustomCornerButton::PaintFrame(TBitmap32& buffer, TColor32 state) {
  const int w = buffer.Width(), h = buffer.Height();
  const int radius = RoundSize();
  const TSides sides = BorderSides();
  // A corner left out of Corners keeps its right angle in the fill and the outline alike, so
  // that its border lines close a filled corner.
  const TRoundedCorners rounded{(corners_ & TopLeft) != 0, (corners_ & TopRight) != 0, (corners_ & BottomRight) != 0,
                                (corners_ & BottomLeft) != 0};
  // Fill and outline are built from the same corner flags, so they share one shape.
  FillPolygon(buffer, RoundRectPolygon({0, 0, float(w), float(h)}, float(radius), rounded), state);

  auto bordered = [&](TMlCorner corner, TSides a, TSides b) {
    return (corners_ & corner) && (sides & a) && (sides & b);
  };
  const TColor32 border = Color32FromColorRef(BorderColor());
  // The outline is stroked only if at least one rounded corner has both its adjoining sides
  // bordered, for example TopLeft with sdLeft and sdTop.
  if (bordered(TopLeft, sdLeft, sdTop) || bordered(TopRight, sdTop, sdRight) ||
      bordered(BottomRight, sdRight, sdBottom) || bordered(BottomLeft, sdLeft, sdBottom)) {
    const TFloatRect inset{kOutlineInset, kOutlineInset, w - kOutlineInset, h - kOutlineInset};
    StrokePolyline(buffer, RoundRectPolygon(inset, float(radius), rounded), borderWidth_ * kOutlineWidthFactor, border,
                   true);
  }

  // Straight lines along each side between its corners; a rounded corner keeps `radius` pixels
  // of the side free. Unbordered sides get the same lines in the fill colour.
  const TColor32 fill = WithAlpha(state, 255);
  // For example, with width 80, height 30, radius 10, border width 2 and all corners rounded, the
  // left lines cover x 0..1 and 1..2 for y 10..20. The top lines cover x 10..70 for y 0..1 and
  // 1..2.
  const int tl = (corners_ & TopLeft) ? radius : 0, tr = (corners_ & TopRight) ? radius : 0;
  const int bl = (corners_ & BottomLeft) ? radius : 0, br = (corners_ & BottomRight) ? radius : 0;
  for (int i = 0; i < borderWidth_; ++i) {
    buffer.FillRect({i, tl, i + 1, h - bl}, (sides & sdLeft) ? border : fill);
    buffer.FillRect({tl, i, w - tr, i + 1}, (sides & sdTop) ? border : fill);
    buffer.FillRect({w - 1 - i, tr, w - i, h - br}, (sides & sdRight) ? border : fill);
    buffer.FillRect({bl, h - 1 - i, w - br, h - i}, (sides & sdBottom) ? border : fill);
  }
}

// ---------------------------------------------------------------------------------------------
TMlSkinCheckBox::TMlSkinCheckBox(ui::Control* parent) : TMlSkinCustomControl(parent) {
  SetBounds(0, 0, kCheckBoxWidth, kCheckBoxHeight);
  SetTabStop(true);
  Light.Active = false;  // a check box starts without glow
  Light.OnChanged = [this] { Invalidate(); };
}

ui::CreateParams TMlSkinCheckBox::GetCreateParams() {
  ui::CreateParams params = TMlSkinCustomControl::GetCreateParams();
  params.ClassName = "TMlSkinCheckBox";
  return params;
}

void TMlSkinCheckBox::SetPictures(const std::string& value) {
  if (pictures_ == value) return;
  pictures_ = value;
  Invalidate();
}

void TMlSkinCheckBox::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  Invalidate();
  if (OnChanged) OnChanged(*this);
}

void TMlSkinCheckBox::HandleCreated() {
  TMlSkinCustomControl::HandleCreated();
  // Sends the stored state to the new window; the BM_SETCHECK case only repaints and reports
  // checked_.
  Perform(BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED);
}

void TMlSkinCheckBox::MouseEnter() {
  TMlSkinCustomControl::MouseEnter();
  hot_ = true;
  Invalidate();
}

void TMlSkinCheckBox::MouseLeave() {
  TMlSkinCustomControl::MouseLeave();
  hot_ = false;
  Invalidate();
}

void TMlSkinCheckBox::WndProc(ui::Message& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      // The base class sees the press first. Each press then flips the check, and SetChecked
      // raises OnChanged.
      TMlSkinCustomControl::WndProc(m);
      // Posted presses reach a disabled window too; it must not change.
      if (!Enabled()) return;
      if (CanFocus()) SetFocus();
      SetChecked(!checked_);
      return;
    case WM_KEYDOWN:
      if (m.WParam == VK_SPACE && Enabled()) {
        SetChecked(!checked_);
        return;
      }
      break;
    case BM_SETCHECK:
      // wParam is not read; the reply is always the current checked_, and only SetChecked changes
      // it.
      Invalidate();
      m.Result = checked_ ? BST_CHECKED : BST_UNCHECKED;
      return;
    case BM_GETCHECK:
      m.Result = checked_ ? BST_CHECKED : BST_UNCHECKED;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
    default:
      break;
  }
  TMlSkinCustomControl::WndProc(m);
}

void TMlSkinCheckBox::PaintContent(TBitmap32& buffer) {
  TBitmap32* strip = pictures_.empty() ? nullptr : SkinResManager()->GetSkinImage(pictures_);
  if (!strip || strip->Empty()) return;
  auto cells = SplitStrip(strip, kCheckBoxCells);
  // A strip that does not split into exactly four cells draws nothing.
  if (cells.size() != std::size_t(kCheckBoxCells)) return;
  // Checked adds 2 and hot adds 1, so checked and hot gives 3, and unchecked and not hot gives 0.
  const int index = (checked_ ? 2 : 0) + (hot_ ? 1 : 0);
  TMlSkinImage& cell = *cells[std::size_t(index)];
  cell.DrawMode = dmBlend;
  // Right to left: the box at the right end, the caption right-aligned to its left.
  const bool mirrored = UseRightToLeftAlignment();
  const int w = buffer.Width();
  // For example, a box 13 high in a control 17 high is placed at top 8 - 6 = 2.
  cell.DrawTo(buffer, mirrored ? w - cell.Width() : 0, buffer.Height() / 2 - cell.Height() / 2);

  if (Text().empty()) return;
  // With a box 13 wide and w 113, the caption spans x 16..113 left to right, or 0..97 when
  // mirrored.
  RECT r = mirrored ? RECT{0, 0, w - cell.Width() - kCaptionGap, buffer.Height()}
                    : RECT{cell.Width() + kCaptionGap, 0, w, buffer.Height()};
  const UINT format = DT_VCENTER | DT_SINGLELINE | (mirrored ? DT_RIGHT : 0);
  // The glow is drawn first, under the text.
  if (Light.Active) PaintLight(buffer, Text(), r, format, GetFont(), Light);
  const COLORREF color = Enabled() ? GetFont().Color() : kDisabledCheckText;
  DrawTextOnBitmap(buffer, Text(), r, format, GetFont().Handle(), color);
}

// ---------------------------------------------------------------------------------------------
TMlURLButton::TMlURLButton(ui::Control* parent) : TMlSkinCustomLabel(parent) {
  // FontHot starts from the label's font, turned blue; changes to it repaint the link.
  FontHot = GetFont();
  FontHot.SetColor(kBlue);
  FontHot.OnChange = [this] { Invalidate(); };
  SetCursor(ui::SystemCursor(IDC_HAND));
}

ui::CreateParams TMlURLButton::GetCreateParams() {
  ui::CreateParams params = TMlSkinCustomLabel::GetCreateParams();
  params.ClassName = "TMlURLButton";
  return params;
}

void TMlURLButton::Click() {
  // The label's click runs first, and then the link takes the focus if it can.
  TMlSkinCustomLabel::Click();
  if (CanFocus()) SetFocus();
}

void TMlURLButton::MouseEnter() {
  TMlSkinCustomLabel::MouseEnter();
  hot_ = true;
  Invalidate();
}

void TMlURLButton::MouseLeave() {
  TMlSkinCustomLabel::MouseLeave();
  hot_ = false;
  Invalidate();
}

void TMlURLButton::PaintContent(TBitmap32& buffer) { DrawCaption(buffer, hot_ ? FontHot : GetFont()); }
