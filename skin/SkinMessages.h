#pragma once
// The skin toolkit's private window messages and window timer ids.
#include <windows.h>

// Sent to a skinned control: what lies behind it has changed.
constexpr UINT kMsgBackgroundChanged = 3025;
// Sent to a skinned form: repaint the frame.
constexpr UINT kMsgRepaintFrame = 3027;
// Rebuild the frame's colour caches, then refresh everything.
constexpr UINT kMsgRebuildColors = 3028;
// Reload the shared skin settings.
constexpr UINT kMsgReloadSkinSettings = 3029;
// Register (wParam: the title-bar control) / remove a title-bar control.
constexpr UINT kMsgRegisterNCControl = 3030;
constexpr UINT kMsgRemoveNCControl = 3031;

// Timers on a skinned form's window.
constexpr UINT_PTR kTimerFrameRepaint = 3332;  // frame repaint after a size change
constexpr UINT_PTR kTimerShow = 3333;          // end of the invisible start
constexpr UINT_PTR kTimerMenu = 3334;          // menu bar (draws nothing here)
constexpr UINT_PTR kTimerPictureBorder = 3335; // layered picture border (draws nothing here)
constexpr UINT kFrameRepaintDelayMs = 50;
constexpr UINT kShowDelayMs = 30;

// Timer on a skinned control: the deferred repaint after a size change.
constexpr UINT_PTR kTimerDeferredRepaint = 10000;
constexpr UINT kDeferredRepaintDelayMs = 10;
