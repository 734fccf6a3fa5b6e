// Plain controls: system buttons and self-painted labels, links, progress bar, panel and picture.
#include "ui/StdControls.h"

#include "ui/Gdi.h"

namespace ui {
namespace {
constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kProgressFillColor = RGB(0x82, 0xCB, 0x88);

// The brush is created for one fill and deleted by UniqueHbrush when the function returns, after
// FillRect has used it.
void FillWith(HDC dc, const RECT& r, COLORREF color) {
  UniqueHbrush brush(CreateSolidBrush(color));
  FillRect(dc, &r, brush.get());
}

// No SystemClass is set, so these controls use their own class name and draw everything in Paint.
CreateParams SelfPainted(const char* class_name) {
  CreateParams params;
  params.ClassName = class_name;
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return params;
}
}  // namespace

Button::Button(Control* parent) : Control(parent) { SetTabStop(true); }

CreateParams Button::GetCreateParams() {
  CreateParams params;
  params.SystemClass = "BUTTON";
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | BS_PUSHBUTTON;
  return params;
}

void Button::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}

CheckBox::CheckBox(Control* parent) : Control(parent) { SetTabStop(true); }

CreateParams CheckBox::GetCreateParams() {
  CreateParams params;
  params.SystemClass = "BUTTON";
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | BS_AUTOCHECKBOX;
  return params;
}

// SetChecked before the handle exists only stores checked_, so the stored state is pushed to the
// new button here.
void CheckBox::HandleCreated() {
  SendMessageA(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::SetChecked(bool checked) {
  // Returning on no change keeps OnChange from firing when nothing changed.
  if (checked_ == checked) return;
  checked_ = checked;
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnChange) OnChange(*this);
}

void CheckBox::CommandNotify(WORD code) {
  if (code != BN_CLICKED) return;
  // BS_AUTOCHECKBOX toggles itself, so the new state is read back. SetChecked then raises OnChange
  // before Click. BST_INDETERMINATE counts as unchecked.
  SetChecked(SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED);
  Click();
}

Label::Label(Control* parent) : Control(parent) {}

CreateParams Label::GetCreateParams() { return SelfPainted("TVltLabel"); }

void Label::Paint(HDC dc, const RECT&) {
  // The whole client area is filled with Color() first, so the transparent-mode text below draws
  // straight onto it.
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  FillWith(dc, r, Color());
  SelectObjectScope font(dc, GetFont().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Enabled() ? GetFont().Color() : GetSysColor(COLOR_GRAYTEXT));
  // Without word wrap the text is forced onto one line.
  const UINT flags = DT_NOPREFIX | (word_wrap_ ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextA(dc, Text().c_str(), static_cast<int>(Text().size()), &r, flags);
}

LinkButton::LinkButton(Control* parent) : Label(parent) {
  GetFont().SetColor(kLinkColor);
  SetCursor(SystemCursor(IDC_HAND));
}

void LinkButton::MouseDown(MouseButton button, WPARAM keys, int x, int y) {
  Label::MouseDown(button, keys, x, y);
  if (button != MouseButton::Left) return;
  pressed_ = true;
  // Capture makes the matching MouseUp arrive here even when the button is released outside the
  // link.
  CaptureMouse();
}

void LinkButton::MouseUp(MouseButton button, WPARAM keys, int x, int y) {
  Label::MouseUp(button, keys, x, y);
  if (button != MouseButton::Left || !pressed_) return;
  pressed_ = false;
  ReleaseMouse();
  // Click is raised only if the release falls inside the control, so dragging off before letting
  // go cancels it.
  if (x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

ProgressBar::ProgressBar(Control* parent) : Control(parent) {}

CreateParams ProgressBar::GetCreateParams() { return SelfPainted("TVltProgressBar"); }

void ProgressBar::SetValue(int value) {
  if (value_ == value) return;
  value_ = value;
  Invalidate();
}

void ProgressBar::SetMaxValue(int max_value) {
  if (max_value_ == max_value) return;
  max_value_ = max_value;
  Invalidate();
}

void ProgressBar::Paint(HDC dc, const RECT&) {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  FillWith(dc, r, RGB(0xE6, 0xE6, 0xE6));
  // Nothing is filled when max_value_ or value_ is zero or negative, and values above max_value_
  // are clamped. For example, a width of 200, value 30 and max 120 fills 200*30/120 = 50 pixels.
  // The long long keeps width times value from overflowing int.
  if (max_value_ > 0 && value_ > 0) {
    const int clamped = value_ > max_value_ ? max_value_ : value_;
    RECT fill = r;
    fill.right = static_cast<int>(static_cast<long long>(r.right) * clamped / max_value_);
    FillWith(dc, fill, kProgressFillColor);
  }
}

Panel::Panel(Control* parent) : Control(parent) {}

CreateParams Panel::GetCreateParams() { return SelfPainted("TVltPanel"); }

void Panel::Paint(HDC dc, const RECT&) {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  FillWith(dc, r, Color());
}

Picture::Picture(Control* parent) : Control(parent) {}

CreateParams Picture::GetCreateParams() { return SelfPainted("TVltPicture"); }

void Picture::SetPixels(int width, int height, std::vector<std::uint32_t> pixels) {
  // Negative sizes or a pixel count other than width*height (4 by 3 needs 12) leave an empty
  // picture, which Paint draws as plain Color().
  if (width < 0 || height < 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    width = height = 0;
    pixels.clear();
  }
  picture_width_ = width;
  picture_height_ = height;
  pixels_ = std::move(pixels);
  Invalidate();
}

void Picture::Paint(HDC dc, const RECT&) {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  if (pixels_.empty()) {
    FillWith(dc, r, Color());
    return;
  }
  // Lay the picture over the background colour here, so GDI only ever sees opaque pixels.
  const COLORREF back = Color();
  const unsigned back_r = GetRValue(back), back_g = GetGValue(back), back_b = GetBValue(back);
  std::vector<std::uint32_t> opaque(pixels_.size());
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const std::uint32_t p = pixels_[i];
    // Alpha is the top byte. mix rounds to the nearest value: with a = 128, fore 255 and back 0,
    // (32640 + 127) / 255 = 128. The result's top byte stays 0.
    const unsigned a = p >> 24;
    auto mix = [a](unsigned fore, unsigned back_c) { return (fore * a + back_c * (255 - a) + 127) / 255; };
    opaque[i] = (mix((p >> 16) & 0xFF, back_r) << 16) | (mix((p >> 8) & 0xFF, back_g) << 8) |
                mix(p & 0xFF, back_b);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture_width_;
  // A negative height makes GDI read the rows top down, matching the pixel order.
  info.bmiHeader.biHeight = -picture_height_;  // rows top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // HALFTONE averages source pixels when the picture is shrunk or stretched to the control's size.
  SetStretchBltMode(dc, HALFTONE);
  StretchDIBits(dc, 0, 0, r.right, r.bottom, 0, 0, picture_width_, picture_height_, opaque.data(), &info,
                DIB_RGB_COLORS, SRCCOPY);
}

void Picture::MouseUp(MouseButton button, WPARAM keys, int x, int y) {
  Control::MouseUp(button, keys, x, y);
  // Unlike LinkButton, no earlier press is tracked: any left release inside the control raises
  // Click.
  if (button == MouseButton::Left && x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

}  // namespace ui
