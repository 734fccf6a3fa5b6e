#pragma once
// Special folders by the installer's own numbering of the shell's CSIDL identifiers, and the
// system folder.
#include <cstdint>
#include <string>

// The CSIDL identifier of a special-folder kind (its low seven bits count), or -1 for a kind
// that has no entry. Kind 34 is CSIDL_COMMON_APPDATA, the base of the Install directory.
int SpecialFolderCsidl(std::uint8_t kind);

// The folder's path without a trailing backslash; empty when the shell cannot resolve it.
std::string GetSpecialFolderPath(std::uint8_t kind);

// The Windows system folder (for this 32-bit program, the one Windows maps for it; the native
// one while the WoW64 redirection is off), without a trailing backslash; empty when it cannot be
// read.
std::string SystemFolder();
