#pragma once
// What the skin tests share: a form skinned the way the installer's window is (and the pump and
// wait of every Windows test).
#include <windows.h>

#include "skin/SkinForm.h"
#include "skin/SkinNCControls.h"
#include "skin/SkinRes.h"
#include "tests/support/WinTestSupport.h"
#include "ui/Form.h"

namespace skintest {

using vlttest::PumpFor;
using vlttest::WaitUntil;

constexpr COLORREF kGreen = 0x82CB88;
constexpr COLORREF kFrameGreen = 0x9BD5A0;
constexpr COLORREF kGrey = 0x808080;
// The installer's window: client 321 x 353 inside a 2-pixel frame and a 27-pixel title band.
constexpr int kWidth = 325, kHeight = 382;

// A form with the installer's skin settings and title-bar controls.
struct InstallerLikeForm {
  explicit InstallerLikeForm(ui::BorderStyle style = ui::BorderStyle::Single, int left = 60, int top = 60)
      : form("TVltSkinTestForm") {
    CreateMlSkinResDM();
    form.SetBorderStyle(style);
    form.SetBounds(left, top, kWidth, kHeight);
    skin.FlatFrame = true;
    skin.TitlerColor = kGreen;
    skin.Color = kGreen;
    skin.KeepTitlerColor = true;
    skin.FrameColor = kFrameGreen;
    skin.RoundWindow = false;
    skin.ActiveGradient = false;

    close.SetKind(bkClose);
    minimize.Pos.SetUseDefault(false);
    minimize.SetKind(bkMinimize);
    minimize.Pos.SetXValue(68);
    minimize.Pos.SetYValue(-1);
    for (TMlSkinSystemButton* b : {&close, &minimize}) {
      b->Picture.SetCount(3);
      b->Picture.SetNormal(0);
      b->Picture.SetHot(1);
      b->Picture.SetPressed(2);
      b->Picture.SetDisable(0);
    }
    label.SetCaption("VeltraDRM");
    label.Pos.SetXValue(20);
    label.Pos.SetYValue(8);
    label.Font().SetName("MS Sans Serif");
    label.Font().SetHeight(-11);
    label.Font().SetColor(kGrey);
    label.Light.Active = false;
    icon.SetPicture("icon");
    icon.Pos.SetXValue(2);
    icon.Pos.SetYValue(5);
  }

  // Shows the form and waits until it is opaque and every title-bar control has registered.
  bool ShowAndSettle() {
    form.Show();
    return WaitUntil([&] {
      return close.Registered() && minimize.Registered() && label.Registered() && icon.Registered() &&
             !(GetWindowLongA(form.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    });
  }

  HWND Handle() { return form.Handle(); }
  // A point of the window (window coordinates) as screen coordinates packed for a message.
  LPARAM ScreenPoint(int x, int y) {
    RECT r;
    GetWindowRect(Handle(), &r);
    return MAKELPARAM(r.left + x, r.top + y);
  }
  // The title-bar mouse as a user would move it: the cursor goes there and the form hears of it.
  void MoveTo(int x, int y) {
    RECT r;
    GetWindowRect(Handle(), &r);
    SetCursorPos(r.left + x, r.top + y);
    SendMessageA(Handle(), WM_NCMOUSEMOVE, HTCAPTION, ScreenPoint(x, y));
  }

  ui::Form form;
  TMlSkinForm skin{form};
  TMlSkinSystemButton close{form};
  TMlSkinSystemButton minimize{form};
  TMlSkinNCLabel label{form};
  TMlSkinNCImage icon{form};
};

}  // namespace skintest
