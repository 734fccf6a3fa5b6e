#pragma once
// Names and texts of the installer application. Source is UTF-8; the Windows build stores every
// literal in code page 936.

namespace texts {
inline constexpr char kApplicationTitle[] = "VeltraDRM安装程序";
// The single-instance mutex carries the application title as its name.
inline constexpr char kSingleInstanceMutex[] = "VeltraDRM安装程序";
// Main window class of the product client, brought forward by a second start.
inline constexpr char kClientWindowClass[] = "TFrm_VltClientMain";

inline constexpr char kFormClass[] = "TFrm_InstMain";
inline constexpr char kFormCaption[] = "VeltraDRM";
inline constexpr char kImageHint[] = "点击了解VeltraDRM";
inline constexpr char kInstallingText[] = "VeltraDRM正在安装，请稍候... ...";
inline constexpr char kTipText[] = "提示：安装过程会重启资源管理器";
inline constexpr char kAcceptText[] = "同意";
inline constexpr char kLicenceLinkText[] = "许可协议";
inline constexpr char kAndText[] = "和";
inline constexpr char kPrivacyLinkText[] = "隐私政策";
inline constexpr char kInstallButtonText[] = "开始安装VeltraDRM";

// The product web site and its pages.
inline constexpr char kWebSite[] = "http://www.veltrasoft.com";
inline constexpr char kProductPagePath[] = "/Drm/index.html";
inline constexpr char kLicencePagePath[] = "/DrmLincese.html";
inline constexpr char kPrivacyPagePath[] = "/DrmYingsi.html";

inline constexpr char kInstallSubfolder[] = "\\VLTDRM\\";

// The installation's message boxes.
inline constexpr char kMessageCaption[] = "提示";
inline constexpr char kNeedsWindows7[] = "VeltraDRM只能在win7及以上版本安装。";
inline constexpr char kAlreadyInstalled[] = "VeltraDRM已经安装。";
inline constexpr char kAsk360[] =
    "本机安装的360安全卫士或360杀毒在本程序安装过程中可能会出现安全提示，请选择信任允许安装。"
    "若安装失败，请退出后再进行安装，是否继续？";
inline constexpr char kAskKingsoft[] =
    "本机安装的金山杀毒软件在本程序安装过程中可能会有安全提示，请选择信任并允许安装。"
    "若安装失败，请退出后再进行安装，是否继续？";
// "下载文件[" + file name + "]失败。请检查网络或稍后再试。"
inline constexpr char kDownloadFailedBefore[] = "下载文件[";
inline constexpr char kDownloadFailedAfter[] = "]失败。请检查网络或稍后再试。";
// "安装文件夹[" + folder + "]正在被其他程序使用或无法访问，无法将其移开。..."
inline constexpr char kFolderBlockedBefore[] = "安装文件夹[";
inline constexpr char kFolderBlockedAfter[] =
    "]正在被其他程序使用或无法访问，无法将其移开。请关闭使用该文件夹的程序或检查其访问权限后再试。";
inline constexpr char kDriverFailed[] = "安装驱动失败，请与厂商联系。";
inline constexpr char kLocSvcInstallFailed[] = "VltLocSvc服务安装失败，请与厂商联系。";
inline constexpr char kSyncSvcInstallFailed[] = "VltSyncSvc服务安装失败，请与厂商联系。";
// "启动" + service name + "服务失败，请与厂商联系。"
inline constexpr char kStartFailedBefore[] = "启动";
inline constexpr char kStartFailedAfter[] = "服务失败，请与厂商联系。";
inline constexpr char kRestartNeeded[] =
    "VeltraDRM安装成功，重启计算机后生效，请保存打开的编辑文档后点击确定重启计算机。";
inline constexpr char kRunNow[] = "VeltraDRM安装成功，是否立即运行程序？";

// Product files, all directly in the Install directory.
inline constexpr char kManifestFile[] = "files.txt";
inline constexpr char kManifestInfoSection[] = "Info";
inline constexpr char kManifestVersionKey[] = "Version";
inline constexpr char kDriverService[] = "VltGuard";
inline constexpr char kLocalService[] = "VltLocSvc";
inline constexpr char kLocalServiceProgram[] = "VltLocSvc.exe";
inline constexpr char kSyncService[] = "VltSyncSvc";
inline constexpr char kSyncServiceProgram[] = "VltSyncSvc.exe";
inline constexpr char kLauncherProgram[] = "VltLauncher.exe";
inline constexpr char kShortcutName[] = "VeltraDRM";
inline constexpr char kShellRestartBatch[] = "VltShellRestart.bat";
inline constexpr char kClientProgram[] = "VltClient.exe";

// Security software that asks the user to trust the installer.
inline constexpr char k360Tray[] = "360Tray.exe";
inline constexpr char k360Browser[] = "360se.exe";
inline constexpr char kKingsoftTray[] = "KSafeTray.exe";
inline constexpr char kKingsoftService[] = "kxetray.exe";
}  // namespace texts
