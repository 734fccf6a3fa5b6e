/*
 * Drives the installer from outside and reads back what a scenario left behind. `Installer` must
 * be started first, because `Start` sets the window that every click and child lookup uses. The
 * clicks and lookups use fixed client coordinates of the form's controls. `NextBox` polls for the
 * next message box, and while it waits it records the first sighting of the progress bar, the info
 * label and a server report. The free functions read the logs and product folder under
 * `VLT_E2E_DIR`, and read the registry and special folders.
 */
#include "tests/e2e/Scenario.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <fstream>
#include <sstream>

namespace e2e {
namespace {
constexpr char kFormClass[] = "TFrm_InstMain";
constexpr DWORD kWindowTimeoutMs = 30000;
// Client rectangles of the controls. A child is found by its bounds, so moving a control on the
// form breaks these lookups.
constexpr RECT kInstallButton{56, 276, 273, 321};
constexpr RECT kProgressBar{80, 180, 253, 197};
constexpr RECT kInfoLabel{80, 184, 257, 197};
constexpr POINT kAgreementBox{88, 244};

// False when no child has these bounds, so a missing control reads as hidden rather than failing.
bool ChildVisible(HWND top, const RECT& bounds) {
  HWND child = uidriver::FindChildByBounds(top, bounds);
  return child && IsWindowVisible(child);
}

bool ChildEnabled(HWND top, const RECT& bounds) {
  HWND child = uidriver::FindChildByBounds(top, bounds);
  return child && IsWindowEnabled(child);
}

// Drops a trailing CR so lines from CRLF logs compare equal to plain strings. Empty text gives no
// lines, and a last line without a newline is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
}  // namespace

std::string DownloadFailed(const std::string& name) {
  return std::string("\xCF\xC2\xD4\xD8\xCE\xC4\xBC\xFE[") + name +
         "]\xCA\xA7\xB0\xDC\xA1\xA3\xC7\xEB\xBC\xEC\xB2\xE9\xCD\xF8\xC2\xE7\xBB\xF2\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4\xA1\xA3";
}

bool Installer::Start() {
  // The runner names another exe (the shipped one) in VLT_E2E_INSTALLER; else the build tree's.
  char named[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("VLT_E2E_INSTALLER", named, sizeof(named));
  // `GetEnvironmentVariableA` returns 0 when the variable is unset and the required size when it
  // does not fit. Both cases fall back to the build tree's exe.
  const std::string exe = length > 0 && length < sizeof(named) ? std::string(named)
                                                                : uidriver::BuildTreePath("app\\VeltraDRMSetup.exe");
  if (!process_.Start(exe)) return false;
  // Matching on the process id keeps a window of another running installer from being taken.
  window_ = uidriver::WaitForWindow(kFormClass, kWindowTimeoutMs, process_.Id());
  return window_ != nullptr;
}

bool Installer::TickAgreement() {
  if (!uidriver::ClickAt(window_, kAgreementBox.x, kAgreementBox.y)) return false;
  // The click itself proves nothing, so this waits up to 5 s for Install to become enabled as the
  // sign that the box was ticked.
  return vlttest::WaitUntil([&] { return InstallEnabled(); }, 5000);
}

bool Installer::ClickInstall() {
  // This clicks the centre of the button: ((56+273)/2, (276+321)/2) = (164, 298).
  return uidriver::ClickAt(window_, (kInstallButton.left + kInstallButton.right) / 2,
                           (kInstallButton.top + kInstallButton.bottom) / 2);
}

bool Installer::InstallEnabled() const { return ChildEnabled(window_, kInstallButton); }
bool Installer::ProgressVisible() const { return ChildVisible(window_, kProgressBar); }
bool Installer::InfoVisible() const { return ChildVisible(window_, kInfoLabel); }

bool Installer::NextBox(uidriver::MessageBoxSeen& box, DWORD timeout_ms) {
  // Each 50 ms turn samples the window and the report log. The timestamps keep only the first
  // sighting, and 0 means not yet seen.
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < deadline) {
    if (uidriver::WaitForMessageBox(process_.Id(), 50, box)) return true;
    // The window may already be destroyed while the process winds down.
    if (IsWindow(window_) && ProgressVisible()) progress_seen_ = true;
    if (!info_seen_at_ && IsWindow(window_) && InfoVisible()) info_seen_at_ = GetTickCount64();
    if (!report_seen_at_ && !Reports().empty()) report_seen_at_ = GetTickCount64();
    DWORD code;
    // A zero timeout only polls. If the process has exited, no box can follow, so this ends early
    // with false.
    if (process_.WaitForExit(0, code)) return false;
  }
  return false;
}

uidriver::MessageBoxSeen RunUntilFirstBox(Installer& installer) {
  uidriver::MessageBoxSeen box;
  // These checks use `EXPECT` rather than `ASSERT`, so a failed step still returns a default box
  // for the caller's checks.
  EXPECT_TRUE(installer.Start());
  EXPECT_TRUE(installer.TickAgreement());
  EXPECT_TRUE(installer.ClickInstall());
  EXPECT_TRUE(installer.NextBox(box, kBoxTimeoutMs)) << "no message box";
  EXPECT_EQ(box.Caption, kCaption);
  return box;
}

void ExpectBox(const Installer& installer, const uidriver::MessageBoxSeen& box, const std::string& text,
               uidriver::MessageBoxIcon icon) {
  EXPECT_EQ(box.Text, text);
  EXPECT_STREQ(uidriver::IconName(box.Icon), uidriver::IconName(icon)) << box.Text;
  EXPECT_EQ(box.Owner, installer.Window()) << "the box is not owned by the installer window: " << box.Text;
}

std::string ScenarioDir() {
  char dir[MAX_PATH] = {};
  GetEnvironmentVariableA("VLT_E2E_DIR", dir, sizeof(dir));
  return dir;
}

std::string ProductFile(const std::string& name) { return ScenarioDir() + "\\product\\" + name; }

void WriteProductFile(const std::string& name, const std::string& content) {
  std::ofstream(ProductFile(name), std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> RequestedFiles() {
  std::vector<std::string> files;
  for (const std::string& line : Lines(ReadFileText(ScenarioDir() + "\\requests.log"))) {
    const std::string prefix = "MESSAGE FileName=";
    // Only lines that begin with the prefix count, and the rest of such a line is the file name.
    if (line.compare(0, prefix.size(), prefix) == 0) files.push_back(line.substr(prefix.size()));
  }
  return files;
}

int RequestCount() {
  int count = 0;
  for (const std::string& line : Lines(ReadFileText(ScenarioDir() + "\\requests.log"))) {
    // Each request in the log ends with a line reading exactly "END".
    if (line == "END") ++count;
  }
  return count;
}

std::vector<std::string> Reports() { return Lines(ReadFileText(ScenarioDir() + "\\reports.log")); }

std::string RegistryValue(HKEY root, const std::string& key, const std::string& value, REGSAM view, DWORD* type) {
  HKEY opened;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return {};
  char data[2048] = {};
  // One byte is kept back so that a string value stored without its terminator still ends in the
  // zeroed buffer. If opening or querying fails, the result is empty and `*type` is left
  // untouched.
  DWORD size = sizeof(data) - 1, value_type = 0;
  std::string result;
  if (RegQueryValueExA(opened, value.c_str(), nullptr, &value_type, reinterpret_cast<BYTE*>(data), &size) ==
      ERROR_SUCCESS) {
    if (value_type == REG_DWORD) {
      result = std::to_string(*reinterpret_cast<DWORD*>(data));
    } else {
      result = data;
    }
    if (type) *type = value_type;
  }
  RegCloseKey(opened);
  return result;
}

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH] = {};
  // On failure `path` stays zeroed and an empty string comes back.
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
  return path;
}

bool StartProcessNamed(const std::string& exe_name, uidriver::ChildProcess& process) {
  const std::string folder = ScenarioDir() + "\\processes";
  // The result is ignored: the folder may already exist from an earlier call.
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string copy = folder + "\\" + exe_name;
  // The UI driver waiting for a window that never comes serves as a long-running program.
  if (!CopyFileA(uidriver::BuildTreePath("tools\\uidriver\\uidriver.exe").c_str(), copy.c_str(), FALSE)) {
    return false;
  }
  return process.Start(copy, "wait NoSuchWindowClass 600000");
}

}  // namespace e2e
