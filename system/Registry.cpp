// The registry reader and writer.
#include "system/Registry.h"

#include <vector>

#include "base/Errors.h"
#include "system/SystemTexts.h"

// The first query passes no buffer and only learns the type and size. Any failing status, not only
// a missing value, gives empty text.
std::string ReadRegistryText(HKEY key, const char* valueName) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw VltError(FormatText(system_texts::kRegistryInvalidType, valueName));
  }
  std::vector<char> data;
  // The value may grow between calls. ERROR_MORE_DATA updates size, so the buffer is made again
  // and the read retried.
  do {
    // Example: "ab" stored without a zero gives size 2 and a buffer of 3. Only 2 is passed, so the
    // last byte stays zero and ends the text.
    data.assign(size + 1, '\0');  // room for a zero the stored data may lack
    status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                              &size);
  } while (status == ERROR_MORE_DATA);
  if (status != ERROR_SUCCESS) return {};
  // Checked again because the value may be replaced between the two queries.
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw VltError(FormatText(system_texts::kRegistryInvalidType, valueName));
  }
  // REG_EXPAND_SZ text comes back unexpanded.
  return std::string(data.data());
}

namespace {
void WriteRegistryValue(HKEY key, const char* valueName, DWORD type, const void* data, DWORD size) {
  const LSTATUS status =
      RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS) {
    throw VltError(FormatText(system_texts::kRegistryWriteFailed, valueName));
  }
}
}  // namespace

void WriteRegistryText(HKEY key, const char* valueName, const std::string& text) {
  // The size counts the zero, so "abc" writes 4 bytes.
  WriteRegistryValue(key, valueName, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void WriteRegistryDword(HKEY key, const char* valueName, std::uint32_t value) {
  const DWORD data = value;
  WriteRegistryValue(key, valueName, REG_DWORD, &data, sizeof data);
}
