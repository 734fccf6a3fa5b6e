#pragma once
// What the program does before its window exists.
#include <windows.h>

// Windows looks for DLLs only in the system folder from here on: the installer runs elevated
// from a download folder, where anyone may have left a DLL of a well-known name.
void RestrictDllSearchToSystemFolder();

// The programs the installer starts (RUNDLL32, Regsvr32, the batch file's cmd.exe, the client)
// inherit its current folder: from here on that is the Windows system folder, never the
// download folder the installer was started from.
void StartInSystemFolder();

// A second installer brings the product client forward (when it runs) and then leaves.
void BringClientWindowForward();

// One installer per machine: the first instance's mutex lives as long as its process.
// True when another installer holds it.
bool AnotherInstallerIsRunning();
