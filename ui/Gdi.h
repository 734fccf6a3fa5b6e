#pragma once
// Owners of GDI objects and device contexts.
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
using UniqueMemoryDc = UniqueAny<HDC, gdi_detail::DeleteMemoryDc>;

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

// A window's DC from GetDC, released with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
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
