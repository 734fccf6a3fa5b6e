#pragma once
// A font as controls keep it: face, height, colour and style, with the GDI font made on demand.
#include <windows.h>

#include <functional>
#include <string>

#include "ui/Gdi.h"

namespace ui {

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class Font {
 public:
  Font() = default;
  // Assigning copies the value (not the owner's notification) and notifies the owner.
  Font(const Font& other) { CopyValue(other); }
  Font& operator=(const Font& other);

  const std::string& Name() const { return name_; }
  int Height() const { return height_; }
  COLORREF Color() const { return color_; }
  unsigned Style() const { return style_; }
  BYTE Charset() const { return charset_; }

  void SetName(const std::string& name);
  void SetHeight(int height);
  void SetColor(COLORREF color);
  void SetStyle(unsigned style);
  void SetCharset(BYTE charset);

  // The GDI font for the current value; owned by this object, valid until the next change.
  HFONT Handle() const;

  // Raised after every change of value.
  std::function<void()> OnChange;

 private:
  void CopyValue(const Font& other);
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  COLORREF color_ = 0x000000;  // clWindowText on the default scheme
  unsigned style_ = 0;
  BYTE charset_ = DEFAULT_CHARSET;
  mutable UniqueHfont handle_;
};

}  // namespace ui
