// Special folders through the shell, by the installer's own numbering.
#include "system/SysDir.h"

#include <windows.h>
#include <shlobj.h>

#include "system/Handles.h"

// Every failure gives an empty string: an unmapped kind, a location the shell cannot resolve, or
// one with no file-system path.
std::string GetSpecialFolderPath(std::uint8_t kind) {
  const int csidl = SpecialFolderCsidl(kind);
  if (csidl < 0) return {};
  UniqueItemIdList items;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, items.put()))) return {};
  char path[MAX_PATH + 1] = {};
  if (!SHGetPathFromIDListA(items.get(), path)) return {};
  return path;
}

std::string SystemFolder() {
  char folder[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryA(folder, sizeof folder);
  // A length at or above the buffer size means the path did not fit.
  if (length == 0 || length >= sizeof folder) return {};
  return std::string(folder, length);
}
