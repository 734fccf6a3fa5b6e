#pragma once
// The registry reader and writer shared by the probes and the product registration.
#include <windows.h>

#include <cstdint>
#include <string>

#include "system/FormatText.h"  // the texts of SystemTexts.h go through it

// The value as text; a missing value reads as empty text. Throws VltError for a value whose type
// is neither REG_SZ nor REG_EXPAND_SZ.
std::string ReadRegistryText(HKEY key, const char* valueName);

// Writes a REG_SZ (with its terminating zero) or a REG_DWORD; throws VltError when Windows
// refuses the write.
void WriteRegistryText(HKEY key, const char* valueName, const std::string& text);
void WriteRegistryDword(HKEY key, const char* valueName, std::uint32_t value);

