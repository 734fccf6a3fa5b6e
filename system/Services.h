#pragma once
// The product's services, its driver package and its COM servers. Every operation opens what it
// needs, closes it before returning and shows nothing; the caller reports failures.
#include <string>

// True when the service opens with full access (one that exists but does not counts as absent).
bool ServiceExists(const std::string& serviceName);

// Starts the INF's DefaultInstall section through the Setup API unless the "VltGuard" service
// exists already. True when that service exists or the command was started; the installation
// itself is not awaited beyond a fixed pause.
[[nodiscard]] bool InstallDriverInf(const std::string& infPath);

// Creates an auto-start own-process service running as LocalSystem and asks Windows to start it.
// True when the service existed already (it is then left as it is) or was created and its start
// request accepted; the running state is not awaited.
[[nodiscard]] bool CreateAndStartService(const std::string& serviceName, const std::string& displayName,
                           const std::string& programPath);

// True when the service runs or a start request was accepted.
[[nodiscard]] bool StartServiceIfStopped(const std::string& serviceName);

// False only when a running service refused the stop request; the stop is not awaited.
bool StopServiceIfRunning(const std::string& serviceName);

// Starts a silent registration of the DLL's COM server; neither awaited nor checked.
void RegisterServerDll(const std::string& dllPath);

// Starts the batch file hidden through the system's cmd.exe, named by its full path ("/d": no
// AutoRun commands of the registry), the batch path quoted; not awaited.
void RunBatchHidden(const std::string& batchPath);

// The path as it must appear at the head of a command line: quoted when it holds a space, so
// that no "C:\Program.exe" can stand in for "C:\Program Files\...", otherwise unchanged.
std::string CommandLinePath(const std::string& path);
