#pragma once
// Texts of the skin resources that can reach the user (through the default error report).

inline constexpr char kTextCannotReadImage[] = "Cannot read the image file ";
inline constexpr char kTextUnknownImageFormat[] = "Unknown image format in ";
