#pragma once
// Questions about the machine and the few machine-wide actions of the installer. None shows a
// message; all run on the window thread.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "system/NativeMachine.h"  // the architecture codes

// The Windows version as GetVersionExA reports it to this program (6.2 on Windows 8.1 and later,
// since the manifest declares no supported versions). Read once when the program starts, before
// any window exists; both stay 0 when the read fails.
struct WindowsVersionNumbers {
  std::int32_t major = 0;
  std::int32_t minor = 0;
};
const WindowsVersionNumbers& WindowsVersion();

// True when RtlGetVersion reports major version 10 (Windows 11 included).
bool IsWindows10();

// The machine's own architecture code (not that of this 32-bit process): from the native
// machine IsWow64Process2 reports where it can (the only way to see ARM64 from a 32-bit
// process), else GetNativeSystemInfo's wProcessorArchitecture; kArchitectureUnknown when
// neither answers.
std::uint16_t GetNativeArchitecture();

// True when a running process's file name equals exeName (ASCII letters compared without case,
// every other byte exactly). Bare file names only, never paths.
bool IsProcessRunning(const std::string& exeName);

// The same for several names at once, from one list of the running processes: true when any
// of them runs. (Each list is a round trip through the system; under Wine some 4 ms.)
bool IsAnyProcessRunning(std::initializer_list<std::string_view> exeNames);

// The computer's NetBIOS name, or empty text.
std::string GetComputerNameText();

// "ProductName ReleaseId (CurrentBuild)" from the registry, or empty text when the key does not
// open. Throws VltError when one of the values has a non-text type.
std::string GetOsVersionText();

// A new GUID as 32 upper-case hexadecimal digits, without braces or dashes.
std::string NewGuidText();

// Switch the WoW64 file-system redirection of the calling thread off and back on. The two share
// one saved value, so the caller pairs them. False only when the attempt raised an error.
bool DisableFsRedirection();
bool RevertFsRedirection();

// Takes out of the file operations queued for the next restart those whose source lies inside
// installDir (the deletions the downloads queued); every other program's entries stay as they
// are, and a value that is no well-formed list is left alone.
void ClearPendingFileRenames(const std::string& installDir);

// Asks Windows to restart the machine and returns at once.
void RestartWindows();
