#pragma once
// The Windows side of the 32-bit image: a memory device context over an image's pixels, copying
// an image to a device context, and the buffered paint box, a windowed control that keeps an
// image of its client area and only rebuilds it after it was marked invalid.
#include <windows.h>

#include "gfx/Bitmap32.h"
#include "ui/Control.h"
#include "ui/Gdi.h"

// A memory DC with a top-down 32-bit DIB section of one size, for letting GDI draw into an image.
class TBitmap32Dc {
 public:
  TBitmap32Dc(int width, int height);
  ~TBitmap32Dc();
  TBitmap32Dc(const TBitmap32Dc&) = delete;
  TBitmap32Dc& operator=(const TBitmap32Dc&) = delete;

  HDC Dc() const { return dc_.get(); }
  bool Valid() const { return bits_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The image's pixels at (srcX, srcY) and on become the DIB's.
  void LoadFrom(const TBitmap32& image, int srcX = 0, int srcY = 0);
  // The DIB's pixels go to the image at (dstX, dstY), clipped. GDI leaves alpha undefined, so
  // with forceOpaque every pixel stored gets alpha 255.
  void StoreTo(TBitmap32& image, int dstX = 0, int dstY = 0, bool forceOpaque = true) const;

 private:
  int width_, height_;
  ui::UniqueMemoryDc dc_;
  ui::UniqueHbitmap bitmap_;
  HGDIOBJ previous_ = nullptr;
  TColor32* bits_ = nullptr;
};

// Copies src (its colour channels; alpha is ignored) to dc with its top-left corner at (x, y).
void CopyBitmap32ToDc(const TBitmap32& src, HDC dc, int x, int y);

// A windowed control owning a TBitmap32 of its client size. Painting copies the buffer to the
// window; while the buffer is marked invalid, DoPaintBuffer rebuilds it first. Mouse enter and
// leave arrive through ui::Control's MouseEnter/MouseLeave.
class TPaintBox32 : public ui::Control {
 public:
  explicit TPaintBox32(ui::Control* parent);

  TBitmap32& Buffer() { return buffer_; }
  bool BufferValid() const { return bufferValid_; }
  // Marks the buffer invalid and asks for a repaint.
  void Invalidate() override;

 protected:
  ui::CreateParams GetCreateParams() override;
  void WndProc(ui::Message& message) override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;

  // Rebuilds the buffer; the default clears it to opaque white.
  virtual void DoPaintBuffer();
  // Gives the buffer the client area's size (called on size changes); marks it invalid.
  virtual void ResizeBuffer();
  void SetBufferValid(bool valid) { bufferValid_ = valid; }

 private:
  TBitmap32 buffer_;
  bool bufferValid_ = false;
};
