#pragma once
// What the Windows tests share: waiting on the test thread while its windows (and what other
// processes send them) are handled, and reading a service's state.
#include <windows.h>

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

}  // namespace vlttest
