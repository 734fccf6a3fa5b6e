#pragma once
// The buffered paint box: a windowed control owning a 32-bit image of its client size. The
// image is rebuilt through DoPaintBuffer only after it has been marked invalid; every WM_PAINT
// in between only copies it to the window. Mouse enter and leave come from ui::Control.
#include "gfx/Bitmap32.h"
#include "ui/Control.h"

class TPaintBox32 : public ui::Control {
 public:
  explicit TPaintBox32(ui::Control* parent);

  TBitmap32& Buffer() { return buffer_; }
  bool BufferValid() const { return bufferValid_; }
  // Marks the buffer invalid and asks for a repaint; the next WM_PAINT rebuilds it.
  void Invalidate() override;

 protected:
  // Rebuilds the buffer (already the client size). It counts as valid afterwards unless the
  // rebuild calls SetBufferValid(false), which has the next paint rebuild it again.
  virtual void DoPaintBuffer() {}
  void SetBufferValid(bool valid) { bufferValid_ = valid; }
  // Gives the buffer the client size (pixels cleared) and marks it invalid; overridable to
  // fill it.
  virtual void ResizeBuffer(int width, int height);

  ui::CreateParams GetCreateParams() override;
  void WndProc(ui::Message& message) override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;

 private:
  TBitmap32 buffer_;
  bool bufferValid_ = false;
};
