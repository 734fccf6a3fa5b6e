#pragma once
// The values of the uninstall entry, in the order they are written; portable.
#include <cstdint>
#include <string>
#include <vector>

struct UninstallValue {
  const char* name;
  bool isText;             // REG_SZ when true, REG_DWORD otherwise
  std::string text;
  std::uint32_t number = 0;
};

std::vector<UninstallValue> UninstallValues(const std::string& installDir,
                                            const std::string& versionText,
                                            std::uint32_t versionMajor, std::uint32_t versionMinor);
