// Privileges enabled for one operation and put back after it.
#include "system/Privileges.h"

ScopedPrivileges::ScopedPrivileges(std::initializer_list<const char*> names) {
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token_.put())) return;
  // A TOKEN_PRIVILEGES with room for every name, in DWORDs so that it is aligned as the system wants.
  const DWORD bytes = static_cast<DWORD>(sizeof(TOKEN_PRIVILEGES) + names.size() * sizeof(LUID_AND_ATTRIBUTES));
  std::vector<DWORD> wanted((bytes + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(wanted.data());
  for (const char* name : names) {
    LUID luid{};
    if (!LookupPrivilegeValueA(nullptr, name, &luid)) continue;
    privileges->Privileges[privileges->PrivilegeCount++] = {luid, SE_PRIVILEGE_ENABLED};
  }
  if (privileges->PrivilegeCount == 0) return;
  // One call for all: privileges the token does not hold are left out (ERROR_NOT_ALL_ASSIGNED),
  // and the previous state lists exactly those that changed.
  previous_.assign(wanted.size(), 0);
  DWORD previousBytes = 0;
  if (!AdjustTokenPrivileges(token_.get(), FALSE, privileges, static_cast<DWORD>(previous_.size() * sizeof(DWORD)),
                             reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), &previousBytes)) {
    previous_.clear();
  }
}

ScopedPrivileges::~ScopedPrivileges() {
  if (previous_.empty() || reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data())->PrivilegeCount == 0) return;
  AdjustTokenPrivileges(token_.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(previous_.data()), 0, nullptr,
                        nullptr);
}
