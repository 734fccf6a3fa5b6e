// printf-style formatting into a string.
#include "system/FormatText.h"

#include <cstdarg>
#include <cstdio>

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  // The first pass only measures. args is copied because a va_list cannot be used again once
  // vsnprintf has consumed it.
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // One extra byte for the terminator that vsnprintf writes, dropped again by pop_back; a failed
  // (negative) length gives an empty string.
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.pop_back();
  return text;
}
