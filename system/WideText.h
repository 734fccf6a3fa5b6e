#pragma once
// Text of the program (the system code page) as the system's UTF-16 calls and COM take it.
#include <string>

std::wstring WideText(const std::string& text);
