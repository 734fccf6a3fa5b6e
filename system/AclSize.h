#pragma once
// Size of the access list that replaces an edited one; portable.
#include <cstdint>
#include <optional>

// The larger of the old list's total size (bytes in use plus bytes free) and bytes in use plus
// twice the new entry's size minus bytes free, computed in signed arithmetic (the second term
// may be negative). Empty when the result does not fit the list header's 16-bit size field.
std::optional<std::uint16_t> NewAclSize(std::uint32_t bytesInUse, std::uint32_t bytesFree,
                                        std::uint32_t entrySize);
