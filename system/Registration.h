#pragma once
// The product's uninstall entry and its shortcuts.
#include <cstdint>
#include <string>

// Writes the uninstall entry HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\VeltraDRM
// (the registry view of this 32-bit program). installDir ends in a backslash. A key that cannot
// be opened is skipped silently; a value that cannot be written throws VltError and the values
// after it are not written.
void WriteUninstallEntry(const std::string& installDir, const std::string& versionText,
                         std::uint32_t versionMajor, std::uint32_t versionMinor);

// Where CreateShortcut puts the link.
constexpr std::uint32_t kShortcutOnDesktop = 1;
constexpr std::uint32_t kShortcutInPrograms = 2;  // any value but 1 means the programs folder

// Saves "<linkName>.lnk" pointing at the target, with the target's folder as working directory,
// on the current user's desktop or in the "VeltraDRM" folder of the user's Start-menu programs.
// Throws VltError when the shell link object or one of its interfaces cannot be had, or the
// programs subfolder cannot be created; the outcome of the save itself is not looked at.
void CreateShortcut(const std::string& targetPath, const std::string& linkName,
                    std::uint32_t placement);

// The uninstall key, relative to HKEY_LOCAL_MACHINE.
inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VeltraDRM";
// The programs subfolder that holds the Start-menu shortcut.
inline constexpr char kProgramsSubfolder[] = "VeltraDRM";
