// The installation: what clicking Install does, from the version check to the offer to start
// the client. One long procedure on the window's thread; the window repaints only where it is
// told to process its messages (during the downloads) and inside the message boxes.
#include <windows.h>

#include <vector>

#include "app/ManifestRules.h"
#include "app/Texts.h"
#include "app/U_IntMain.h"
#include "cloud/CloudOps.h"
#include "system/FileSystem.h"
#include "system/Probes.h"
#include "system/Registration.h"
#include "system/InstallStore.h"
#include "system/SafePaths.h"
#include "system/Services.h"
#include "ui/Application.h"

namespace {
// Waits the installation prescribes, in milliseconds.
constexpr DWORD kSectionPauseMs = 500;
constexpr int kServiceStartAttempts = 3;
constexpr DWORD kServiceRetryPauseMs = 2000;
constexpr DWORD kServiceCyclePauseMs = 1000;
constexpr int kServiceCyclesBeforeRestart = 5;

// Read limits of the manifest: all key names of a section, and one value.
constexpr DWORD kSectionKeysBufferSize = 16384;
constexpr DWORD kValueBufferSize = 2048;

// The key names of a manifest section in file order; none for a missing or empty section.
std::vector<std::string> ReadSectionKeys(const std::string& manifestPath, const std::string& section) {
  std::vector<char> buffer(kSectionKeysBufferSize);
  const DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                                kSectionKeysBufferSize, manifestPath.c_str());
  std::vector<std::string> keys;
  for (DWORD at = 0; at < length && buffer[at] != '\0';) {
    std::string key(buffer.data() + at);
    at += static_cast<DWORD>(key.size()) + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

std::string ReadManifestValue(const std::string& manifestPath, const char* section, const char* key) {
  std::vector<char> buffer(kValueBufferSize);
  GetPrivateProfileStringA(section, key, "", buffer.data(), kValueBufferSize, manifestPath.c_str());
  return buffer.data();
}

// A manifest key stays inside the Install directory, by its text and by the path Windows
// makes of it, compared with the path Windows makes of the Install directory (which is "\VLTDRM\"
// when the special folder could not be had).
bool KeyStaysInside(const std::string& installDir, const std::string& key) {
  if (!IsSafeManifestKey(key)) return false;
  const std::string root = FullPathOf(installDir);
  const std::string full = FullPathOf(installDir + key);
  if (root.empty() || full.size() <= root.size()) return false;
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, full.c_str(), static_cast<int>(root.size()),
                        root.c_str(), static_cast<int>(root.size())) == CSTR_EQUAL;
}
}  // namespace

int TFrm_InstMain::Ask(const std::string& text, unsigned flags) {
  return MessageBoxA(Handle(), text.c_str(), texts::kMessageCaption, flags);
}

void TFrm_InstMain::Warn(const std::string& text) { Ask(text, MB_ICONWARNING | MB_OK); }

bool TFrm_InstMain::CloseRequested() const { return close_requested_; }

void TFrm_InstMain::LeaveInstallingState() {
  LbInf.SetVisible(false);
  ui::SetScreenCursor(ui::ScreenCursor::Default);
}

bool TFrm_InstMain::CheckInstalled() {
  return CheckInstallFolder(install_directory_) == InstallFolderState::Ours &&
         FileExists(install_directory_ + texts::kManifestFile) && StartServiceIfStopped(texts::kDriverService) &&
         StartServiceIfStopped(texts::kLocalService) && StartServiceIfStopped(texts::kSyncService);
}

bool TFrm_InstMain::DownloadSection(InstallStore& store, const std::string& section) {
  PrgBar.SetValue(0);
  ui::ProcessMessages();
  const std::vector<std::string> keys = ReadSectionKeys(install_directory_ + texts::kManifestFile, section);
  PrgBar.SetMaxValue(static_cast<int>(keys.size()));
  for (const std::string& name : keys) {
    if (!Fetch(store, name)) {
      BtInst.SetEnabled(true);
      PrgBar.SetVisible(false);
      Warn(std::string(texts::kDownloadFailedBefore) + name + texts::kDownloadFailedAfter);
      return false;
    }
    PrgBar.SetValue(PrgBar.Value() + 1);
    ui::ProcessMessages();
    // The user closed the window: the file just stored is whole, so this is the place to stop.
    if (CloseRequested()) return false;
  }
  Sleep(kSectionPauseMs);
  return true;
}

bool TFrm_InstMain::Fetch(InstallStore& store, const std::string& name) {
  // A name that would land outside the Install directory, or in a folder that is not (or no
  // longer) a real folder inside it, fails like a file that did not come.
  return KeyStaysInside(install_directory_, name) && DownloadFile(store, name, name);
}

void TFrm_InstMain::RunInstallation() {
  const WindowsVersionNumbers& version = WindowsVersion();
  if (version.major < 6 || (version.major == 6 && version.minor < 1)) {
    Warn(texts::kNeedsWindows7);
    return;
  }
  if (CheckInstalled()) {
    Ask(texts::kAlreadyInstalled, MB_ICONINFORMATION | MB_OK);
    return;
  }
  if (IsAnyProcessRunning({texts::k360Tray, texts::k360Browser})) {
    if (Ask(texts::kAsk360, MB_ICONINFORMATION | MB_YESNO) == IDNO) return;
  }
  if (IsAnyProcessRunning({texts::kKingsoftTray, texts::kKingsoftService})) {
    if (Ask(texts::kAskKingsoft, MB_ICONINFORMATION | MB_YESNO) == IDNO) return;
  }

  BtInst.SetEnabled(false);
  const std::string& dir = install_directory_;
  // A folder someone else left at the name that could not be moved aside (a running program
  // holds a file in it, or its access shuts us out) is named as such; other failures show at
  // the first download, which fails unless the folder is ours.
  if (!MakeInstallFolder(dir)) {
    const InstallFolderState state = CheckInstallFolder(dir);
    if (state == InstallFolderState::ForeignOwner || state == InstallFolderState::Inaccessible) {
      std::string folder = dir;
      if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
      BtInst.SetEnabled(true);
      Warn(texts::kFolderBlockedBefore + folder + texts::kFolderBlockedAfter);
      return;
    }
  }
  // Holds the Install directory and every file stored in it until the run returns, so that
  // what RUNDLL32, the service control manager, Regsvr32, cmd and the client are given is what
  // was downloaded.
  InstallStore store;
  (void)store.Open(dir);

  const std::string manifest = dir + texts::kManifestFile;
  if (!Fetch(store, texts::kManifestFile)) {
    BtInst.SetEnabled(true);
    Warn(std::string(texts::kDownloadFailedBefore) + texts::kManifestFile + texts::kDownloadFailedAfter);
    return;
  }

  const PlatformFlags platform = PlatformFlagsFor(GetNativeArchitecture(), IsWindows10());
  std::string sections = PlatformSectionList(platform);
  PrgBar.SetVisible(true);
  for (std::string section; TakeNextSection(sections, section);) {
    if (!DownloadSection(store, section)) return;
  }

  PrgBar.SetVisible(false);
  LbInf.SetVisible(true);
  ui::ProcessMessages();
  if (CloseRequested()) return;
  ui::SetScreenCursor(ui::ScreenCursor::HourGlass);

  ClearPendingFileRenames(dir);

  const PlatformComponents components = PlatformComponentsFor(platform);
  // Redirection is back on before anything else runs on this thread, the failure message
  // included: with it off, Windows loads no 32-bit DLL from the system folder.
  if (components.redirectionOff) DisableFsRedirection();
  const bool driver_installed = InstallDriverInf(dir + components.driverInf);
  if (components.redirectionOff) RevertFsRedirection();
  if (!driver_installed) {
    Warn(texts::kDriverFailed);
    LeaveInstallingState();
    return;
  }

  if (!CreateAndStartService(texts::kLocalService, texts::kLocalService, dir + texts::kLocalServiceProgram)) {
    Warn(texts::kLocSvcInstallFailed);
    LeaveInstallingState();
    return;
  }
  if (!CreateAndStartService(texts::kSyncService, texts::kSyncService, dir + texts::kSyncServiceProgram)) {
    Warn(texts::kSyncSvcInstallFailed);
    LeaveInstallingState();
    return;
  }

  for (const char* service : {texts::kDriverService, texts::kLocalService, texts::kSyncService}) {
    bool running = false;
    for (int attempt = 1; attempt <= kServiceStartAttempts && !running; ++attempt) {
      running = StartServiceIfStopped(service);
      if (!running && attempt < kServiceStartAttempts) Sleep(kServiceRetryPauseMs);
    }
    if (!running) {
      Warn(std::string(texts::kStartFailedBefore) + service + texts::kStartFailedAfter);
      LeaveInstallingState();
      return;
    }
  }

  for (const char* extension : components.shellExtensions) RegisterServerDll(dir + extension);

  const std::string launcher = dir + texts::kLauncherProgram;
  CreateShortcut(launcher, texts::kShortcutName, kShortcutInPrograms);
  CreateShortcut(launcher, texts::kShortcutName, kShortcutOnDesktop);

  const std::string versionText = ReadManifestValue(manifest, texts::kManifestInfoSection, texts::kManifestVersionKey);
  const ProductVersion productVersion = ParseProductVersion(versionText);
  WriteUninstallEntry(dir, versionText, productVersion.major, productVersion.minor);

  UpdateInstInfo(store);

  // The local service has to answer before the shell restarts; after five restarts of it only
  // a restart of the machine helps, and the question comes again after every further cycle.
  for (int cycles = 0; !CheckOutSvcStatus();) {
    StopServiceIfRunning(texts::kLocalService);
    Sleep(kServiceCyclePauseMs);
    (void)StartServiceIfStopped(texts::kLocalService);  // the next probe tells
    Sleep(kServiceCyclePauseMs);
    if (++cycles >= kServiceCyclesBeforeRestart) {
      ui::SetScreenCursor(ui::ScreenCursor::Default);
      Ask(texts::kRestartNeeded, MB_ICONINFORMATION | MB_OK);
      RestartWindows();
    }
  }

  RunBatchHidden(dir + texts::kShellRestartBatch);

  ui::SetScreenCursor(ui::ScreenCursor::Default);
  if (Ask(texts::kRunNow, MB_ICONINFORMATION | MB_YESNO) == IDYES) {
    WinExec(CommandLinePath(dir + texts::kClientProgram).c_str(), SW_SHOWNORMAL);
  }
  // The window closes as soon as the run has returned (BtInstClick).
  close_requested_ = true;
  LeaveInstallingState();
}
