#pragma once
// The glow a skinned text can have behind it, and the text-drawing pieces the skinned controls
// share.
#include <windows.h>

#include <functional>
#include <string>

#include "gfx/Bitmap32.h"
#include "ui/Font.h"

// The glow settings. The fields may be written directly (title-bar captions do); the setters
// raise OnChanged when the value changes, which is how an owning control hears of it.
// A new light is on, near-white, radius 1; controls that want none (the check box) switch it off.
struct TMlLightClass {
  bool Active = true;
  COLORREF Color = 16777214;
  int BlurRadius = 1;

  std::function<void()> OnChanged;
  void SetActive(bool value);
  void SetColor(COLORREF value);
  void SetBlurRadius(int value);
  // Copies Active and Color only (the blur radius stays), with one notice when either changed.
  void Assign(const TMlLightClass& source);
};

enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
UINT EllipsisFlags(TEllipsisPosition position);

// Glow of `text` drawn with the same rectangle, font and flags as the text that follows it:
// the rectangle's pixels are pulled towards the light's colour wherever the blurred text lies,
// 2 x BlurRadius times. Nothing for a text of blanks only.
void PaintLight(TBitmap32& target, const std::string& text, RECT rect, UINT format, const ui::Font& font,
                const TMlLightClass& light);

// Width and height of a text in a font by the system's measuring rule (DT_CALCRECT): a line per
// line break and no wrapping, unless extra_format asks for DT_WORDBREAK, which breaks the lines
// at words to fit `width`.
SIZE MeasureText(const std::string& text, const ui::Font& font, UINT extra_format = 0, int width = 0);
