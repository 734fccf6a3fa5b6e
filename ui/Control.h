#pragma once
// Windowed controls owned by C++ objects: every control is one window whose messages pass
// through a replaceable window procedure (`WindowProc`) to the control's virtual `WndProc` and
// from there to the saved default procedure. Properties can be set before the window exists;
// the window is made on first use of `Handle()` (a parent's window first) and takes them over.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Font.h"

namespace ui {

class HintWindow;

struct Message {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};

using WindowProcedure = std::function<void(Message&)>;

enum class MouseButton { Left, Right, Middle };
enum class BiDiMode { LeftToRight, RightToLeft };

// Whether `ch` is the accelerator of a caption: the character after a single "&" ("&&" is a
// plain ampersand), letters compared without case.
bool IsAccelerator(char ch, const std::string& caption);

struct CreateParams {
  std::string ClassName;             // our own window class, registered on first use
  const char* SystemClass = nullptr; // or a system class ("BUTTON"), subclassed after creation
  DWORD Style = 0;
  DWORD ExStyle = 0;
  UINT ClassStyle = CS_DBLCLKS;
  HBRUSH Background = nullptr;
  HICON Icon = nullptr;
};

// A system cursor (IDC_ARROW, IDC_HAND, ...), loaded once.
HCURSOR SystemCursor(LPCSTR id);

class Control {
 public:
  explicit Control(Control* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The window, made (with its parent's) on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  // The control that owns a window of ours, or null for any other window.
  static Control* FromHandle(HWND window);

  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Position and size relative to the parent's client area (the whole window for a form).
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  virtual int ClientWidth();
  virtual int ClientHeight();

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Visible here and in every parent.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);

  Font& GetFont() { return font_; }
  void SetFont(const Font& font) { font_ = font; }
  COLORREF Color() const { return color_; }
  void SetColor(COLORREF color);
  HCURSOR Cursor() const { return cursor_; }
  void SetCursor(HCURSOR cursor) { cursor_ = cursor; }
  // Tool-tip text, shown while the mouse is over the control (none when empty).
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint) { hint_ = std::move(hint); }

  // Right to left: the control lays itself out mirrored (each control says how).
  BiDiMode GetBiDiMode() const { return bidi_mode_; }
  void SetBiDiMode(BiDiMode mode);
  bool UseRightToLeftAlignment() const { return bidi_mode_ == BiDiMode::RightToLeft; }

  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool tab_stop) { tab_stop_ = tab_stop; }
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int tab_order) { tab_order_ = tab_order; }
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const;

  // Asks for a repaint of the whole control.
  virtual void Invalidate();
  void Update();

  // Window timers of this control; `TimerTick` receives them.
  void StartTimer(UINT_PTR id, UINT interval_ms);
  void StopTimer(UINT_PTR id);

  void CaptureMouse();
  void ReleaseMouse();
  bool HasCapture() const;
  bool MouseInControl() const { return mouse_inside_; }

  // Keys a form offers all its controls when the control with the focus does not take them
  // itself (see HandleDialogKey): Enter and Escape, and typed characters for accelerators.
  // True when the key was used.
  virtual bool WantsKey(WPARAM key) { (void)key; return false; }
  virtual bool DialogKey(WPARAM key) { (void)key; return false; }
  virtual bool DialogChar(char ch) { (void)ch; return false; }

  // Sends a message through the control's window procedure chain, synchronously.
  LRESULT Perform(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);

  // The procedure every message passes through first. Replace it to hook a control and keep the
  // previous value to pass messages on; by default it calls `WndProc`.
  WindowProcedure WindowProc;
  // The procedure behind the control: the system class's, or DefWindowProc.
  void DefaultHandler(Message& message);

  std::function<void(Control&)> OnClick;
  std::function<void(Control&)> OnMouseEnter;
  std::function<void(Control&)> OnMouseLeave;
  std::function<void(Control&, MouseButton, WPARAM keys, int x, int y)> OnMouseDown;
  std::function<void(Control&, MouseButton, WPARAM keys, int x, int y)> OnMouseUp;
  std::function<void(Control&, WPARAM keys, int x, int y)> OnMouseMove;

 protected:
  virtual CreateParams GetCreateParams();
  // Runs once the window exists and has the control's properties.
  virtual void HandleCreated() {}
  // Whether the controls' windows are made right after this one's (the default), or later by
  // the control itself.
  virtual bool MakesChildWindowsWithItsOwn() const { return true; }
  // Makes the window of every visible child that has none yet, in the order of the children.
  void MakeChildWindows();
  virtual void WndProc(Message& message);

  // True for controls that paint their whole area themselves in `Paint`.
  virtual bool PaintsItself() const { return false; }
  virtual void Paint(HDC dc, const RECT& update) { (void)dc; (void)update; }

  virtual void Click();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseDown(MouseButton button, WPARAM keys, int x, int y);
  virtual void MouseUp(MouseButton button, WPARAM keys, int x, int y);
  virtual void MouseMove(WPARAM keys, int x, int y);
  virtual void TimerTick(UINT_PTR id) { (void)id; }
  // A notification (WM_COMMAND code) the system class sent its parent about this control.
  virtual void CommandNotify(WORD code) { (void)code; }
  virtual void FontChanged();
  virtual void BoundsChanged() {}

  // Text colour and brush for system-class children that ask their parent (WM_CTLCOLOR*).
  virtual HBRUSH BackgroundBrush();

  void SetWindowStyleBits(DWORD bits, bool on);

 private:
  static LRESULT CALLBACK StaticWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
  void CreateHandle();
  void PlaceAmongSiblings();
  void ForgetHandle();
  void ApplyWindowPosition();

  Control* parent_;
  std::vector<Control*> children_;
  HWND handle_ = nullptr;
  WNDPROC system_proc_ = nullptr;
  std::string name_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  Font font_;
  COLORREF color_ = GetSysColor(COLOR_BTNFACE);
  UniqueHbrush background_brush_;
  HCURSOR cursor_ = nullptr;
  std::string hint_;
  BiDiMode bidi_mode_ = BiDiMode::LeftToRight;
  bool tab_stop_ = false;
  int tab_order_ = -1;
  bool mouse_inside_ = false;
  bool destroying_ = false;
  std::unique_ptr<HintWindow> hint_window_;

  friend class Form;
};

}  // namespace ui
