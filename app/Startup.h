#pragma once
// What the program does before its window exists.
#include <windows.h>

// Windows looks for DLLs only in the system folder from here on: the installer runs elevated
// from a download folder, where anyone may have left a DLL of a well-known name.
void RestrictDllSearchToSystemFolder();

// A second installer brings the product client forward (when it runs) and then leaves.
void BringClientWindowForward();

// One installer per machine: the first instance's mutex lives as long as its process.
// True when another installer holds it.
bool AnotherInstallerIsRunning();
