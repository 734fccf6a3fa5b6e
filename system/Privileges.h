#pragma once
// Privileges an elevated token holds but keeps disabled, turned on for one operation only.
#include <initializer_list>
#include <vector>

#include "system/Handles.h"

// Enables, for its lifetime, those of the named privileges ("SeBackupPrivilege", ...) that the
// process token holds; when it goes, each privilege it changed is put back as it was. Names the
// token does not hold are skipped: the operation then runs with what there is.
class ScopedPrivileges {
 public:
  explicit ScopedPrivileges(std::initializer_list<const char*> names);
  ~ScopedPrivileges();
  ScopedPrivileges(const ScopedPrivileges&) = delete;
  ScopedPrivileges& operator=(const ScopedPrivileges&) = delete;

 private:
  UniqueHandle token_;
  // The previous state of the privileges the constructor changed (a TOKEN_PRIVILEGES).
  std::vector<DWORD> previous_;
};
