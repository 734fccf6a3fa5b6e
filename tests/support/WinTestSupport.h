#pragma once
// What the Windows tests share: waiting on the test thread while its windows (and what other
// processes send them) are handled, reading a service's state, and whole files and folders.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "system/Handles.h"

namespace vlttest {

// Handles the test thread's messages for at least `ms` (one round even for 0).
inline void PumpFor(DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  } while (GetTickCount64() < deadline);
}

// Asks until the condition holds or the time is up, handling the thread's messages between the
// questions; whether it held.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeout_ms = 3000) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    PumpFor(10);
  }
}

// The service's current state, 0 when it does not open.
inline DWORD ServiceState(const std::string& name) {
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return 0;
  UniqueScHandle service(OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status{};
  if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
  return status.dwCurrentState;
}

inline bool WaitForServiceState(const std::string& name, DWORD state, DWORD timeout_ms = 15000) {
  return WaitUntil([&] { return ServiceState(name) == state; }, timeout_ms);
}

// Something, a file or a folder, stands at path.
inline bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Removes the folder and everything below it, read-only files too.
inline void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string child = path + "\\" + name;
      ::SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        ::DeleteFileA(child.c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(path.c_str());
}

}  // namespace vlttest
