/*
 * Converts system-code-page text to UTF-16 in two passes, measuring and then filling; empty or
 * unconvertible input gives an empty string.
 */
#include "system/WideText.h"

#include <windows.h>

std::wstring WideText(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}
