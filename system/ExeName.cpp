// Program file names compared as the process test needs.
#include "system/ExeName.h"

namespace {
constexpr unsigned char kFirstLeadByte = 0x81;
constexpr unsigned char kLastLeadByte = 0xFE;

bool IsLeadByte(unsigned char c) { return c >= kFirstLeadByte && c <= kLastLeadByte; }
unsigned char FoldAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
}  // namespace

bool SameExeName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // A lead byte must match exactly, and so must its trail byte: 0x81 'a' against 0x81 'A' gives
    // false, though 'a' against 'A' alone matches.
    if (IsLeadByte(x)) {
      if (x != y) return false;
      // The trail byte is checked here and the loop's own ++i then steps past it; a lead byte in
      // the last position has no trail byte to check.
      if (++i < a.size() && a[i] != b[i]) return false;
    } else if (FoldAscii(x) != FoldAscii(y)) {
      return false;
    }
  }
  return true;
}
