// The product's services, its driver package through RUNDLL32 and its COM servers through Regsvr32.
#include "system/Services.h"

#include <windows.h>

#include "system/Handles.h"
#include "system/SysDir.h"

namespace {

constexpr DWORD kPauseAroundServiceCreationMs = 500;
constexpr DWORD kPauseAfterInfCommandMs = 2000;
// WinExec returns a value above 31 when the program was started.
constexpr UINT kWinExecHighestError = 31;

constexpr char kDriverServiceName[] = "VltGuard";
// The programs are named by their full path in the system folder: found through the program
// search path they would be looked for first in the installer's own (download) folder.
constexpr char kInfProgram[] = "RUNDLL32.EXE";
constexpr char kInfArguments[] = " SETUPAPI.DLL,InstallHinfSection DefaultInstall 132 ";
constexpr char kRegistrationProgram[] = "Regsvr32";
constexpr char kRegistrationArguments[] = " /s ";
constexpr char kCommandProcessor[] = "cmd.exe";

UniqueScHandle OpenServiceManager() {
  return UniqueScHandle(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
}

UniqueScHandle OpenServiceWithFullAccess(const UniqueScHandle& manager, const std::string& name) {
  if (!manager) return {};
  return UniqueScHandle(OpenServiceA(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
}

bool IsRunning(const UniqueScHandle& service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

// The program in the system folder (the native one while the WoW64 redirection is off), ready
// for the head of a command line; empty when the folder is unknown, and then nothing is run.
std::string SystemProgram(const char* program) {
  const std::string folder = SystemFolder();
  if (folder.empty()) return {};
  return CommandLinePath(folder + "\\" + program);
}

// WinExec, unless the program could not be named; 0 (no program started) then.
UINT RunSystemProgram(const char* program, const std::string& arguments, UINT show) {
  const std::string path = SystemProgram(program);
  if (path.empty()) return 0;
  const std::string command = path + arguments;
  return WinExec(command.c_str(), show);
}

bool StartedByWinExec(UINT result) { return result > kWinExecHighestError; }

}  // namespace

void RunBatchHidden(const std::string& batchPath) {
  RunSystemProgram(kCommandProcessor, " /d /c \"" + batchPath + '"', SW_HIDE);
}

std::string CommandLinePath(const std::string& path) {
  if (path.find(' ') == std::string::npos || path.front() == '"') return path;
  return '"' + path + '"';
}

bool ServiceExists(const std::string& serviceName) {
  const UniqueScHandle manager = OpenServiceManager();
  const UniqueScHandle service = OpenServiceWithFullAccess(manager, serviceName);
  return static_cast<bool>(service);
}

bool InstallDriverInf(const std::string& infPath) {
  if (ServiceExists(kDriverServiceName)) return true;
  // The INF path follows unquoted: InstallHinfSection takes the rest of the line as the path.
  const UINT result = RunSystemProgram(kInfProgram, kInfArguments + infPath, SW_SHOW);
  Sleep(kPauseAfterInfCommandMs);
  return StartedByWinExec(result);
}

bool CreateAndStartService(const std::string& serviceName, const std::string& displayName,
                           const std::string& programPath) {
  if (ServiceExists(serviceName)) return true;
  const UniqueScHandle manager = OpenServiceManager();
  Sleep(kPauseAroundServiceCreationMs);
  if (!manager) return false;
  // Quoted when it holds a space: the service runs as LocalSystem.
  const std::string binaryPath = CommandLinePath(programPath);
  const UniqueScHandle service(CreateServiceA(
      manager.get(), serviceName.c_str(), displayName.c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE, binaryPath.c_str(),
      nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!service) return false;
  Sleep(kPauseAroundServiceCreationMs);
  return StartServiceA(service.get(), 0, nullptr) != FALSE;
}

bool StartServiceIfStopped(const std::string& serviceName) {
  const UniqueScHandle manager = OpenServiceManager();
  if (!manager) return false;
  const UniqueScHandle service = OpenServiceWithFullAccess(manager, serviceName);
  if (!service) return false;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status)) return false;
  if (status.dwCurrentState == SERVICE_RUNNING) return true;
  // A service that is still starting refuses a second start, so that gives false.
  return StartServiceA(service.get(), 0, nullptr) != FALSE;
}

bool StopServiceIfRunning(const std::string& serviceName) {
  const UniqueScHandle manager = OpenServiceManager();
  const UniqueScHandle service = OpenServiceWithFullAccess(manager, serviceName);
  if (!service || !IsRunning(service)) return true;
  SERVICE_STATUS status{};
  return ControlService(service.get(), SERVICE_CONTROL_STOP, &status) != FALSE;
}

void RegisterServerDll(const std::string& dllPath) {
  RunSystemProgram(kRegistrationProgram, kRegistrationArguments + ('"' + dllPath + '"'), SW_SHOWNORMAL);
}
