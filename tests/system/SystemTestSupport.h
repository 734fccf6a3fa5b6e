#pragma once
// Helpers shared by the Windows tests of the system module: the build's test pieces, files,
// services and registry values of the scratch prefix a test runs in.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "system/Handles.h"
#include "tests/support/WinTestSupport.h"

namespace systest {

using vlttest::PathExists;
using vlttest::ReadFileText;
using vlttest::ServiceState;
using vlttest::WaitForServiceState;
using vlttest::WaitUntil;

// The build tree as a Windows path (the harness sets VLT_BUILD_DIR).
inline std::string BuildDir() {
  const char* dir = std::getenv("VLT_BUILD_DIR");
  return dir ? dir : ".";
}

inline std::string TestPiece(const std::string& file) {
  return BuildDir() + "\\tools\\testpieces\\" + file;
}

inline std::string TestHelper() { return BuildDir() + "\\tests\\system\\system_test_helper.exe"; }

// Under Wine (which some checks must tell apart from Windows, and say why).
inline bool RunningOnWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Creates the folder and every folder above it.
inline void MakeFolders(const std::string& folder) {
  for (std::size_t i = 3; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '\\') CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
  }
}

// Copies the file into the folder (created as needed) under the given name; the new path.
inline std::string CopyInto(const std::string& source, const std::string& folder, const std::string& name) {
  MakeFolders(folder);
  const std::string target = folder + "\\" + name;
  CopyFileA(source.c_str(), target.c_str(), FALSE);
  return target;
}

inline int CountOccurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

inline ULONGLONG ElapsedMs(const std::function<void()>& action) {
  const ULONGLONG start = GetTickCount64();
  action();
  return GetTickCount64() - start;
}

// The program path stored in the service's configuration.
inline std::string ServiceBinaryPath(const std::string& name) {
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueScHandle service(manager ? OpenServiceA(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG) : nullptr);
  if (!service) return {};
  DWORD needed = 0;
  QueryServiceConfigA(service.get(), nullptr, 0, &needed);
  std::string buffer(needed, '\0');
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(service.get(), config, needed, &needed)) return {};
  return config->lpBinaryPathName;
}

// A demand-start service made directly, as one that exists before the installer runs.
inline bool CreateServiceDirectly(const std::string& name, const std::string& program) {
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  UniqueScHandle service(manager ? CreateServiceA(manager.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                                  SERVICE_ERROR_IGNORE, program.c_str(), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr)
                                 : nullptr);
  return static_cast<bool>(service);
}

inline bool DeleteServiceDirectly(const std::string& name) {
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueScHandle service(manager ? OpenServiceA(manager.get(), name.c_str(), DELETE) : nullptr);
  return service && DeleteService(service.get());
}

// Starts the service with the given arguments; whether Windows accepted the request.
inline bool StartServiceDirectly(const std::string& name, int argc = 0, const char** argv = nullptr) {
  UniqueScHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  UniqueScHandle service(manager ? OpenServiceA(manager.get(), name.c_str(), SERVICE_START) : nullptr);
  return service && StartServiceA(service.get(), static_cast<DWORD>(argc), argv);
}

// The whole access for the 64-bit or 32-bit view, whichever the flag names (0: this program's own).
inline bool RegistryValueExists(HKEY root, const std::string& key, const std::string& value, REGSAM view = 0) {
  UniqueHkey opened;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.put()) != ERROR_SUCCESS) return false;
  return RegQueryValueExA(opened.get(), value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

inline void DeleteRegistryValue(HKEY root, const std::string& key, const std::string& value, REGSAM view = 0) {
  UniqueHkey opened;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE | view, opened.put()) == ERROR_SUCCESS) {
    RegDeleteValueA(opened.get(), value.c_str());
  }
}

// A process of ours, ended with its handle when the owner goes.
struct ChildProcess {
  UniqueHandle process;
  ~ChildProcess() {
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), 5000);
    }
  }
};

inline bool StartProcess(const std::string& commandLine, ChildProcess& child) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  child.process.reset(info.hProcess);
  return true;
}

}  // namespace systest
