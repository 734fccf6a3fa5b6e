// The hint pop-up.
#include "ui/HintWindow.h"

#include "ui/Gdi.h"

namespace ui {
namespace {
// The hint appears below and right of the cursor, with a little room around its text.
constexpr int kCursorOffset = 16;
constexpr int kPaddingX = 8;
constexpr int kPaddingY = 2;
}  // namespace

// No parent, so it is a top-level pop-up; it starts hidden until ShowAtCursor places and shows it.
HintWindow::HintWindow() : Control(nullptr) { SetVisible(false); }

CreateParams HintWindow::GetCreateParams() {
  CreateParams params;
  params.ClassName = "TVltHintWindow";
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.Background = GetSysColorBrush(COLOR_INFOBK);
  return params;
}

void HintWindow::ShowAtCursor(const std::string& text) {
  SetText(text);
  // DT_CALCRECT grows this empty rectangle to the text's size without drawing, so right and bottom
  // end up as its width and height.
  RECT measured{0, 0, 0, 0};
  {
    // A screen DC with the hint's font selected gives the same measurement as painting would. The
    // block releases the DC and restores its font before the window is moved.
    WindowDc screen(nullptr);
    SelectObjectScope font(screen.get(), GetFont().Handle());
    DrawTextA(screen.get(), text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
  }
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  const int left = cursor.x + kCursorOffset, top = cursor.y + kCursorOffset;
  // Padding is added to the measured text. For example, text measuring 100 by 14 gives a 108 by 16
  // window, and Paint indents the text by half of each padding.
  const int width = measured.right + kPaddingX, height = measured.bottom + kPaddingY;
  SetBounds(left, top, width, height);
  if (HWND h = Handle()) {
    // SWP_SHOWWINDOW with SWP_NOACTIVATE shows it topmost without taking focus. The invalidate
    // repaints the new text even when only the text changed.
    SetWindowPos(h, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
  }
}

void HintWindow::Hide() {
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

bool HintWindow::Showing() { return HandleAllocated() && IsWindowVisible(Handle()); }

void HintWindow::Paint(HDC dc, const RECT&) {
  RECT r;
  GetClientRect(Handle(), &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
  SelectObjectScope font(dc, GetFont().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  r.left += kPaddingX / 2;
  r.top += kPaddingY / 2;
  DrawTextA(dc, Text().c_str(), static_cast<int>(Text().size()), &r, DT_NOPREFIX | DT_LEFT | DT_TOP);
}

}  // namespace ui
