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
}  // namespace texts
