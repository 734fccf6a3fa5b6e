// The buffered paint box: a control that paints from its own 32-bit image.
#include "gfx/PaintBox32_win32.h"

#include "gfx/BitmapGdi_win32.h"

namespace {
constexpr char kPaintBoxClass[] = "TPaintBox32";
}

TPaintBox32::TPaintBox32(ui::Control* parent) : ui::Control(parent) {}

void TPaintBox32::Invalidate() {
  bufferValid_ = false;
  ui::Control::Invalidate();
}

void TPaintBox32::ResizeBuffer(int width, int height) {
  buffer_.SetSize(width, height);
  bufferValid_ = false;
}

ui::CreateParams TPaintBox32::GetCreateParams() {
  ui::CreateParams params = ui::Control::GetCreateParams();
  params.ClassName = kPaintBoxClass;
  // The whole area is painted from the buffer; no background brush, no redraw on resize.
  params.ClassStyle = CS_DBLCLKS;
  params.Background = nullptr;
  return params;
}

void TPaintBox32::WndProc(ui::Message& message) {
  if (message.Msg == WM_SIZE) ResizeBuffer(LOWORD(message.LParam), HIWORD(message.LParam));
  ui::Control::WndProc(message);
}

void TPaintBox32::Paint(HDC dc, const RECT&) {
  const int w = ClientWidth(), h = ClientHeight();
  if (buffer_.Width() != w || buffer_.Height() != h) ResizeBuffer(w, h);
  if (!bufferValid_) {
    bufferValid_ = true;
    buffer_.BeginUpdate();
    DoPaintBuffer();
    buffer_.EndUpdate();
  }
  CopyBitmapToDC(buffer_, dc, 0, 0);
}
