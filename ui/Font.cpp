// Fonts as controls keep them, with the GDI font made on demand.
#include "ui/Font.h"

namespace ui {

// Skips self-assignment, so assigning a font to itself raises no OnChange; OnChange itself stays
// this object's own.
Font& Font::operator=(const Font& other) {
  if (this != &other) {
    CopyValue(other);
    Changed();
  }
  return *this;
}

void Font::CopyValue(const Font& other) {
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  charset_ = other.charset_;
  // Drops the GDI font made for the old value; Handle() makes a new one for the copied value on
  // next use.
  handle_.reset();
}

void Font::SetName(const std::string& name) {
  // Each setter notifies only on a real change, so setting the same value keeps the cached GDI
  // font.
  if (name_ != name) { name_ = name; Changed(); }
}
void Font::SetHeight(int height) {
  if (height_ != height) { height_ = height; Changed(); }
}
void Font::SetColor(COLORREF color) {
  if (color_ != color) { color_ = color; Changed(); }
}
void Font::SetStyle(unsigned style) {
  if (style_ != style) { style_ = style; Changed(); }
}
void Font::SetCharset(BYTE charset) {
  if (charset_ != charset) { charset_ = charset; Changed(); }
}

void Font::Changed() {
  handle_.reset();
  if (OnChange) OnChange();
}

HFONT Font::Handle() const {
  if (!handle_) {
    LOGFONTA lf{};
    lf.lfHeight = height_;
    // Style bits map one to one: fsBold | fsItalic (3) gives a bold italic font.
    lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & fsItalic) ? TRUE : FALSE;
    lf.lfUnderline = (style_ & fsUnderline) ? TRUE : FALSE;
    lf.lfStrikeOut = (style_ & fsStrikeOut) ? TRUE : FALSE;
    lf.lfCharSet = charset_;
    lf.lfQuality = DEFAULT_QUALITY;
    // Copies at most LF_FACESIZE - 1 characters and always terminates, cutting longer face names.
    lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
    handle_.reset(CreateFontIndirectA(&lf));
  }
  return handle_.get();
}

}  // namespace ui
