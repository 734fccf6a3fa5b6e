#pragma once
// Comparison of program file names as the process test needs it; portable.
#include <string_view>

// Equal length and equal bytes, except that the ASCII letters a-z and A-Z match either case.
// Double-byte characters of code page 936 (a lead byte 0x81-0xFE and the byte after it) match
// exactly, so a trail byte that happens to be a letter is not folded.
bool SameExeName(std::string_view a, std::string_view b);
