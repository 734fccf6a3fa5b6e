// The size of an edited access list.
#include "system/AclSize.h"

#include <algorithm>
#include <limits>

// Widening to 64 bits keeps the sums from wrapping and lets the second term go negative: 100 in
// use, 20 free and a 16-byte entry give max(120, 112) = 120.
std::optional<std::uint16_t> NewAclSize(std::uint32_t bytesInUse, std::uint32_t bytesFree,
                                        std::uint32_t entrySize) {
  const std::int64_t inUse = bytesInUse;
  const std::int64_t free = bytesFree;
  const std::int64_t entry = entrySize;
  const std::int64_t size = std::max(inUse + free, inUse + 2 * entry - free);
  if (size > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  return static_cast<std::uint16_t>(size);
}
