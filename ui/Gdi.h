#pragma once
// Owners of GDI objects, regions and device contexts.
#include <windows.h>

#include "base/UniqueAny.h"

namespace ui {
namespace gdi_detail {
inline void DeleteGdiObject(HGDIOBJ object) { ::DeleteObject(object); }
inline void DeleteMemoryDc(HDC dc) { ::DeleteDC(dc); }
}  // namespace gdi_detail

using UniqueHfont = UniqueAny<HFONT, gdi_detail::DeleteGdiObject>;
using UniqueHbitmap = UniqueAny<HBITMAP, gdi_detail::DeleteGdiObject>;
using UniqueHbrush = UniqueAny<HBRUSH, gdi_detail::DeleteGdiObject>;
using UniqueHrgn = UniqueAny<HRGN, gdi_detail::DeleteGdiObject>;
using UniqueMemoryDc = UniqueAny<HDC, gdi_detail::DeleteMemoryDc>;

// Hands the region to the window, which owns it from then on; a region the window refuses is
// deleted. Whether the window took it.
inline bool SetWindowRegion(HWND window, UniqueHrgn region) {
  if (!region || !::SetWindowRgn(window, region.get(), TRUE)) return false;
  region.release();
  return true;
}

// Selects an object into a DC for one scope and puts the previous one back.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~SelectObjectScope() { ::SelectObject(dc_, previous_); }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Which part of a window a WindowDc draws on.
enum class DcArea { Client, WholeWindow };

// A window's DC from GetDC (client area) or GetWindowDC (the whole window, frame included),
// released with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window, DcArea area = DcArea::Client)
      : window_(window), dc_(area == DcArea::WholeWindow ? ::GetWindowDC(window) : ::GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};
}  // namespace ui
