#pragma once
// What every end-to-end scenario needs: the installer driven from outside, the component
// server's record of what it was asked, and the machine's state read back as an administrator
// would read it.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/WinTestSupport.h"
#include "tools/uidriver/UiDriver.h"

namespace e2e {

// Texts of the installer as it shows them (code page 936).
constexpr char kCaption[] = "\xCC\xE1\xCA\xBE";
constexpr char kRunNow[] = "VeltraDRM\xB0\xB2\xD7\xB0\xB3\xC9\xB9\xA6\xA3\xAC\xCA\xC7\xB7\xF1\xC1\xA2\xBC\xB4\xD4\xCB\xD0\xD0\xB3\xCC\xD0\xF2\xA3\xBF";
constexpr char kNeedsWindows7[] = "VeltraDRM\xD6\xBB\xC4\xDC\xD4\xDAwin7\xBC\xB0\xD2\xD4\xC9\xCF\xB0\xE6\xB1\xBE\xB0\xB2\xD7\xB0\xA1\xA3";
constexpr char kAlreadyInstalled[] = "VeltraDRM\xD2\xD1\xBE\xAD\xB0\xB2\xD7\xB0\xA1\xA3";
constexpr char kAsk360[] = "\xB1\xBE\xBB\xFA\xB0\xB2\xD7\xB0\xB5\xC4" "360\xB0\xB2\xC8\xAB\xCE\xC0\xCA\xBF\xBB\xF2" "360\xC9\xB1\xB6\xBE\xD4\xDA\xB1\xBE\xB3\xCC\xD0\xF2\xB0\xB2\xD7\xB0\xB9\xFD\xB3\xCC\xD6\xD0\xBF\xC9\xC4\xDC\xBB\xE1\xB3\xF6\xCF\xD6\xB0\xB2\xC8\xAB\xCC\xE1\xCA\xBE\xA3\xAC\xC7\xEB\xD1\xA1\xD4\xF1\xD0\xC5\xC8\xCE\xD4\xCA\xD0\xED\xB0\xB2\xD7\xB0\xA1\xA3\xC8\xF4\xB0\xB2\xD7\xB0\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xCD\xCB\xB3\xF6\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0\xA3\xAC\xCA\xC7\xB7\xF1\xBC\xCC\xD0\xF8\xA3\xBF";
constexpr char kAskKingsoft[] = "\xB1\xBE\xBB\xFA\xB0\xB2\xD7\xB0\xB5\xC4\xBD\xF0\xC9\xBD\xC9\xB1\xB6\xBE\xC8\xED\xBC\xFE\xD4\xDA\xB1\xBE\xB3\xCC\xD0\xF2\xB0\xB2\xD7\xB0\xB9\xFD\xB3\xCC\xD6\xD0\xBF\xC9\xC4\xDC\xBB\xE1\xD3\xD0\xB0\xB2\xC8\xAB\xCC\xE1\xCA\xBE\xA3\xAC\xC7\xEB\xD1\xA1\xD4\xF1\xD0\xC5\xC8\xCE\xB2\xA2\xD4\xCA\xD0\xED\xB0\xB2\xD7\xB0\xA1\xA3\xC8\xF4\xB0\xB2\xD7\xB0\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xCD\xCB\xB3\xF6\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0\xA3\xAC\xCA\xC7\xB7\xF1\xBC\xCC\xD0\xF8\xA3\xBF";
constexpr char kRestartNeeded[] = "VeltraDRM\xB0\xB2\xD7\xB0\xB3\xC9\xB9\xA6\xA3\xAC\xD6\xD8\xC6\xF4\xBC\xC6\xCB\xE3\xBB\xFA\xBA\xF3\xC9\xFA\xD0\xA7\xA3\xAC\xC7\xEB\xB1\xA3\xB4\xE6\xB4\xF2\xBF\xAA\xB5\xC4\xB1\xE0\xBC\xAD\xCE\xC4\xB5\xB5\xBA\xF3\xB5\xE3\xBB\xF7\xC8\xB7\xB6\xA8\xD6\xD8\xC6\xF4\xBC\xC6\xCB\xE3\xBB\xFA\xA1\xA3";
constexpr char kSyncStartFailed[] = "\xC6\xF4\xB6\xAFVltSyncSvc\xB7\xFE\xCE\xF1\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xD3\xEB\xB3\xA7\xC9\xCC\xC1\xAA\xCF\xB5\xA1\xA3";
// "下载文件[" NAME "]失败。请检查网络或稍后再试。"
std::string DownloadFailed(const std::string& name);

constexpr char kInstallDir[] = "C:\\ProgramData\\VLTDRM\\";

// The installer process and its window.
class Installer {
 public:
  // Starts the installer and waits for its window.
  bool Start();
  HWND Window() const { return window_; }
  DWORD ProcessId() const { return process_.Id(); }
  bool TickAgreement();
  bool ClickInstall();
  bool InstallEnabled() const;
  bool ProgressVisible() const;
  bool InfoVisible() const;
  // Waits for the next message box; records whether the progress bar was seen on the way.
  bool NextBox(uidriver::MessageBoxSeen& box, DWORD timeout_ms);
  bool Answer(const uidriver::MessageBoxSeen& box, int button) { return uidriver::AnswerMessageBox(box, button); }
  bool WaitForExit(DWORD timeout_ms, DWORD& code) const { return process_.WaitForExit(timeout_ms, code); }
  bool ProgressSeen() const { return progress_seen_; }
  // When NextBox first saw the installing label and the report at the server (tick counts; 0
  // when not seen).
  ULONGLONG InfoSeenAt() const { return info_seen_at_; }
  ULONGLONG ReportSeenAt() const { return report_seen_at_; }

 private:
  uidriver::ChildProcess process_;
  HWND window_ = nullptr;
  bool progress_seen_ = false;
  ULONGLONG info_seen_at_ = 0;
  ULONGLONG report_seen_at_ = 0;
};

// How long a scenario waits for a message box (the downloads before one can take a while).
constexpr DWORD kBoxTimeoutMs = 180000;
// Ticks the box, clicks Install and returns the first message box the run shows.
uidriver::MessageBoxSeen RunUntilFirstBox(Installer& installer);

// Every box of the installation: its text and icon (exclamation for failures, information for
// notices and questions), and the installer window as its owner.
void ExpectBox(const Installer& installer, const uidriver::MessageBoxSeen& box, const std::string& text,
               uidriver::MessageBoxIcon icon);

// The scenario folder that the runner prepared (VLT_E2E_DIR): product/, requests.log, reports.log.
std::string ScenarioDir();
std::string ProductFile(const std::string& name);
void WriteProductFile(const std::string& name, const std::string& content);

// FileName of every DownloadFile request, in the order the server got them.
std::vector<std::string> RequestedFiles();
// How many requests of any kind reached the server.
int RequestCount();
// The reports the server received: "DevName=..\tGUID=..\tOSVersion=.." lines.
std::vector<std::string> Reports();

using vlttest::PathExists;
using vlttest::ReadFileText;
// Service state (SERVICE_RUNNING, ...), 0 when the service does not exist.
using vlttest::ServiceState;
// A registry value as text (REG_SZ) or number (REG_DWORD, as decimal text); empty when missing.
std::string RegistryValue(HKEY root, const std::string& key, const std::string& value, REGSAM view = 0,
                          DWORD* type = nullptr);
std::string SpecialFolder(int csidl);

// Starts a copy of a long-running program under another name (a stand-in for a process that
// the installer looks for). The copy lives in the scenario folder.
bool StartProcessNamed(const std::string& exe_name, uidriver::ChildProcess& process);

}  // namespace e2e
