#pragma once
// Where a TBitmap32 meets GDI (Windows only): copying it to a device context, a device context
// drawing into it, and system text output into it.
#include <windows.h>

#include <string_view>

#include "gfx/Bitmap32.h"
#include "ui/Gdi.h"

// Copies the bitmap's pixels as they are (alpha is not looked at) to dc with the bitmap's
// top-left corner at (x, y).
void CopyBitmapToDC(const TBitmap32& bitmap, HDC dc, int x, int y);

// A memory device context over a copy of the bitmap's pixels, for GDI drawing into it (a parent
// window painting itself into a control's buffer). Commit() puts the pixels back, opaque: GDI
// leaves the alpha byte of what it draws undefined. Destruction without Commit() discards.
class TBitmapDC {
 public:
  explicit TBitmapDC(TBitmap32& bitmap);
  ~TBitmapDC();
  TBitmapDC(const TBitmapDC&) = delete;
  TBitmapDC& operator=(const TBitmapDC&) = delete;

  // Null when the bitmap is empty or GDI refused the section.
  HDC Handle() const { return dc_.get(); }
  void Commit();

 private:
  TBitmap32& bitmap_;
  ui::UniqueMemoryDc dc_;
  ui::UniqueHbitmap section_;
  HGDIOBJ previous_ = nullptr;
  TColor32* bits_ = nullptr;
};

// DrawTextA / DrawTextW into the bitmap, in font and color (0x00BBGGRR), with the system's
// rules and format flags. The glyphs' coverage becomes alpha, so text lands opaque on
// transparent or half-transparent pixels as well as on opaque ones. With DT_CALCRECT only
// measures (the bitmap is untouched). Returns what DrawText returns (the text height).
int DrawTextOnBitmap(TBitmap32& bitmap, std::string_view text, RECT& rect, UINT format, HFONT font, COLORREF color);
int DrawTextOnBitmapW(TBitmap32& bitmap, std::wstring_view text, RECT& rect, UINT format, HFONT font,
                      COLORREF color);
