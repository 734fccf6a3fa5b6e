// Plain file-system questions and the making of folder trees.
#include "system/FileSystem.h"

#include <windows.h>

namespace {
DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }
}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  // INVALID_FILE_ATTRIBUTES stands for any failure (a missing name, no access), so both tests
  // answer false then instead of reporting an error.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateFolderTree(const std::string& folder) {
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] != '\\' && folder[i] != '/') continue;
    const std::string part = folder.substr(0, i);
    // For "C:\a\b" the prefix "C:" is skipped and "C:\a" is created; a folder that already exists
    // only makes CreateDirectoryA fail, and that is ignored.
    if (part.empty() || part.back() == ':' || part == "\\") continue;
    CreateDirectoryA(part.c_str(), nullptr);
  }
  // The loop only creates prefixes that end before a separator, so the whole name is created here.
  CreateDirectoryA(folder.c_str(), nullptr);
}
