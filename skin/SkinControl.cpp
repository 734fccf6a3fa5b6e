// The skinned control base: its image, rebuilt from what lies behind it after an invalidation.
#include "skin/SkinControl.h"

#include <algorithm>

#include "gfx/BitmapGdi_win32.h"
#include "skin/SkinForm.h"
#include "skin/SkinMessages.h"
#include "ui/Form.h"

namespace {
constexpr COLORREF kDefaultColor = 0xFFFFFF;
}

// Registers the new control in the shared follower list, so a skinned form's FullRefresh reaches
// it through BackgroundMayHaveChanged. Color starts as kDefaultColor, which fills the image
// whenever the control is not transparent.
TMlSkinCustomControl::TMlSkinCustomControl(ui::Control* parent) : TPaintBox32(parent) {
  SetColor(kDefaultColor);
  SkinControls().push_back(this);
}

// Erase-remove drops every entry equal to this, so the list holds no pointer to a destroyed
// control, even one registered twice.
TMlSkinCustomControl::~TMlSkinCustomControl() {
  auto& list = SkinControls();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TMlSkinCustomControl::SetTransparent(bool transparent) {
  // An unchanged value returns early and costs no invalidation; a new one makes the next paint
  // rebuild the image with the other kind of background.
  if (transparent_ == transparent) return;
  transparent_ = transparent;
  Invalidate();
}

TBitmap32& TMlSkinCustomControl::GetBuffer() {
  TBitmap32& buffer = Buffer();
  // Without a window handle the image comes back as it stands; it is rebuilt only when invalid.
  // Validity is set before DoPaintBuffer, so a GetBuffer call reached again during the rebuild
  // returns the half-built image instead of starting another one. DoPaintBuffer may clear it again
  // afterwards.
  if (HandleAllocated() && !BufferValid()) {
    const int w = ClientWidth(), h = ClientHeight();
    // ResizeBuffer also fills the image with Color, so it runs only when the size really differs.
    if (buffer.Width() != w || buffer.Height() != h) ResizeBuffer(w, h);
    SetBufferValid(true);
    buffer.BeginUpdate();
    DoPaintBuffer();
    buffer.EndUpdate();
  }
  return buffer;
}

void TMlSkinCustomControl::BackgroundChanging(TBitmap32& background, bool& handled) {
  // A handler that sets handled has supplied its own background, and DoPaintBuffer then skips both
  // the parent's look and the Color fill.
  if (OnBackgroundChanging) OnBackgroundChanging(this, background, handled);
}

void TMlSkinCustomControl::BackgroundChanged(TBitmap32& background) {
  if (OnBackgroundChanged) OnBackgroundChanged(this, background);
}

void TMlSkinCustomControl::VisibleChanged() {
  if (OnVisibleChanged) OnVisibleChanged(this);
}

void TMlSkinCustomControl::DoPaintBuffer() {
  TBitmap32& buffer = Buffer();
  bool handled = false;
  BackgroundChanging(buffer, handled);
  if (!handled) {
    if (transparent_) PaintParentLook(buffer);
    else buffer.Clear(Color32FromColorRef(Color()));
  }
  BackgroundChanged(buffer);
  PaintContent(buffer);
  // What sticks out of the parent changes with whatever the parent shows next to it.
  ui::Control* parent = Parent();
  // With no parent the image stays invalid. Example: parent client width 100, Left 90, Width 20
  // gives 100 >= 110 false, so the image is rebuilt on every request.
  const bool inside = parent && parent->ClientWidth() >= Left() + Width() && parent->ClientHeight() >= Top() + Height();
  SetBufferValid(inside);
}

void TMlSkinCustomControl::PaintParentLook(TBitmap32& buffer) {
  ui::Control* parent = Parent();
  if (!parent) {
    buffer.Clear(0xFFFFFFFFu);
    return;
  }
  // The control's bounds in parent client coordinates, shifted by the offsets. Example: Left 10,
  // Top 20, Width 30, Height 5 and zero offsets give {10, 20, 40, 25}.
  TPixelRect rect{Left() + backgroundOffsetX_, Top() + backgroundOffsetY_, Left() + Width() + backgroundOffsetX_,
                  Top() + Height() + backgroundOffsetY_};
  // An empty rectangle skips both cached sources and falls through to asking the parent window to
  // paint.
  if (!rect.Empty()) {
    if (TMlSkinForm* skin = SkinFormOf(parent)) {
      // The colour style's cache serves every skinned form (the picture style paints as it).
      const TBitmap32& cache = skin->BackgroundCache();
      // For a bordered form the source moves right by FramWidth. Example: FramWidth 4 and Left 10
      // read from cache column 14.
      if (static_cast<ui::Form*>(parent)->GetBorderStyle() != ui::BorderStyle::None) {
        rect.Left += skin->FramWidth;
        rect.Right += skin->FramWidth;
      }
      cache.StretchTo(buffer, buffer.BoundsRect(), rect);  // the cache is opaque: a plain copy
      return;
    }
    if (auto* skinned = dynamic_cast<TMlSkinCustomControl*>(parent)) {
      // GetBuffer may first rebuild the parent's own image, and so on up through skinned
      // ancestors.
      TBitmap32& source = skinned->GetBuffer();
      const TDrawMode mode = source.DrawMode;
      // Opaque mode makes the copy replace the pixels instead of blending onto them; the parent's
      // mode is put back afterwards for its own drawing.
      source.DrawMode = dmOpaque;
      source.StretchTo(buffer, buffer.BoundsRect(), rect);
      source.DrawMode = mode;
      return;
    }
  }
  // Anything else paints itself, clipped to its client area, into the image.
  if (!parent->HandleAllocated()) {
    buffer.Clear(0xFFFFFFFFu);
    return;
  }
  TBitmapDC dc(buffer);
  // With no DC the image keeps whatever it held, for example the Color fill from ResizeBuffer.
  if (!dc.Handle()) return;
  HDC h = dc.Handle();
  const int saved = SaveDC(h);
  // The origin shift makes parent pixel (Left, Top) land at image (0, 0), and the clip keeps out
  // anything beyond the parent's client area. SaveDC and RestoreDC undo both before the commit.
  SetViewportOrgEx(h, -Left(), -Top(), nullptr);
  IntersectClipRect(h, 0, 0, parent->ClientWidth(), parent->ClientHeight());
  HWND parentWindow = parent->Handle();
  // The erase comes first and the client content second, so the content lies on top of the
  // parent's background.
  SendMessageA(parentWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(h), 0);
  SendMessageA(parentWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(h), PRF_CLIENT);
  // The framework has no windowless controls, so no sibling is painted in between.
  RestoreDC(h, saved);
  dc.Commit();
}

void TMlSkinCustomControl::ResizeBuffer(int width, int height) {
  TPaintBox32::ResizeBuffer(width, height);
  Buffer().Clear(Color32FromColorRef(Color()));
}

void TMlSkinCustomControl::WndProc(ui::Message& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      // The current image is copied without a rebuild, and only when eraseBackground_ is on, a DC
      // is given and LParam is 1. Result 1 reports the erase as done in every case, so the system
      // never erases the control.
      if (eraseBackground_ && m.WParam && m.LParam == 1) {
        CopyBitmapToDC(Buffer(), reinterpret_cast<HDC>(m.WParam), 0, 0);
      }
      m.Result = 1;
      return;
    case WM_MOVE:
      TPaintBox32::WndProc(m);
      // A move changes what lies behind the control, and so also what lies behind its children.
      if (autoInvalidate_) {
        Invalidate();
        // Children hear of it by posted messages, not by repainting now.
        for (ui::Control* child : Children()) {
          if (child->HandleAllocated()) PostMessageA(child->Handle(), kMsgBackgroundChanged, 0, 0);
        }
      }
      return;
    case WM_SIZE:
      // TimerTick clears the flag, so only the first size change after SetDeferredRepaint(true) is
      // deferred. The message then still goes to the base handler.
      if (deferredRepaint_) StartTimer(kTimerDeferredRepaint, kDeferredRepaintDelayMs);
      break;
    case WM_WINDOWPOSCHANGED: {
      RECT client;
      GetClientRect(Handle(), &client);
      // The resize goes through the override, so the image is refilled with Color at the current
      // client size.
      ResizeBuffer(client.right, client.bottom);
      break;
    }
    case WM_SHOWWINDOW:
      TPaintBox32::WndProc(m);
      VisibleChanged();
      return;
    case kMsgBackgroundChanged: {
      Invalidate();
      RECT client, window;
      GetClientRect(Handle(), &client);
      GetWindowRect(Handle(), &window);
      // A client size different from the window size means the control has a non-client area.
      // Example: window 100x20 and client 96x16 repaint that area as well.
      if (client.right != window.right - window.left || client.bottom != window.bottom - window.top) {
        SendMessageA(Handle(), WM_NCPAINT, 1, 0);
      }
      return;
    }
    default:
      break;
  }
  TPaintBox32::WndProc(m);
}

void TMlSkinCustomControl::TimerTick(UINT_PTR id) {
  if (id != kTimerDeferredRepaint) {
    TPaintBox32::TimerTick(id);
    return;
  }
  // The timer is stopped in the tick, so each start yields one invalidation.
  StopTimer(kTimerDeferredRepaint);
  deferredRepaint_ = false;
  Invalidate();
}
