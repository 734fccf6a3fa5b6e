#pragma once
// printf-style formatting of the program's message texts (SystemTexts.h, CloudTexts.h) into a
// string of whatever length the result needs.
#include <string>

std::string FormatText(const char* format, ...);
