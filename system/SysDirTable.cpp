// The table from the installer's special-folder numbering to CSIDL identifiers; portable.
#include "system/SysDir.h"

#include <array>

namespace {
// Kinds number the CSIDL identifiers 0x00..0x3D in order, skipping the ones the shell never
// defined (0x0F, 0x32..0x34, 0x3C).
constexpr std::array<std::uint8_t, 57> BuildKindTable() {
  std::array<std::uint8_t, 57> table{};
  std::size_t kind = 0;
  for (int csidl = 0x00; csidl <= 0x3D; ++csidl) {
    if (csidl == 0x0F || (csidl >= 0x32 && csidl <= 0x34) || csidl == 0x3C) continue;
    table[kind++] = static_cast<std::uint8_t>(csidl);
  }
  return table;
}
constexpr auto kKindToCsidl = BuildKindTable();
static_assert(kKindToCsidl[34] == 0x23, "kind 34 must be CSIDL_COMMON_APPDATA");
static_assert(kKindToCsidl[56] == 0x3D);
}  // namespace

int SpecialFolderCsidl(std::uint8_t kind) {
  const std::uint8_t index = kind & 0x7F;
  if (index >= kKindToCsidl.size()) return -1;
  return kKindToCsidl[index];
}
