// Windowed controls owned by C++ objects: made on first use, messages, focus, tab order, timers.
#include "ui/Control.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "ui/Application.h"
#include "ui/HintWindow.h"

namespace ui {
namespace {
// Our windows and their controls: a window not listed belongs to someone else (a message box, a
// system class's inner window, another program) and is never taken for a Control. Looked up for
// every message, so kept here rather than as a window property, which the window server is asked
// for on every read. All our windows live on the program's one thread, and there are few.
std::vector<std::pair<HWND, Control*>>& OwnWindows() {
  static std::vector<std::pair<HWND, Control*>> windows;
  return windows;
}

void ListOwnWindow(HWND window, Control* control) { OwnWindows().emplace_back(window, control); }

void UnlistOwnWindow(HWND window) {
  auto& windows = OwnWindows();
  windows.erase(std::remove_if(windows.begin(), windows.end(), [window](const auto& w) { return w.first == window; }),
                windows.end());
}

HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }

void RegisterOwnClass(const CreateParams& params, WNDPROC procedure) {
  // Classes are remembered here rather than looked up: asking the system about a class it does
  // not know yet is slow (it searches the activation context and the loaded modules first).
  static std::vector<std::string> registered;
  if (std::find(registered.begin(), registered.end(), params.ClassName) != registered.end()) return;
  WNDCLASSEXA wc{sizeof(wc)};
  wc.style = params.ClassStyle;
  wc.lpfnWndProc = procedure;
  wc.hInstance = ModuleInstance();
  wc.hCursor = SystemCursor(IDC_ARROW);
  wc.hbrBackground = params.Background;
  wc.hIcon = params.Icon;
  wc.lpszClassName = params.ClassName.c_str();
  if (RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) registered.push_back(params.ClassName);
}
}  // namespace

HCURSOR SystemCursor(LPCSTR id) {
  // The system's cursors are shared: loading one again gives the same handle, after a search of
  // the system's resources each time.
  static std::vector<std::pair<LPCSTR, HCURSOR>> loaded;
  for (const auto& [known, cursor] : loaded)
    if (known == id) return cursor;
  HCURSOR cursor = LoadCursorA(nullptr, id);
  if (cursor) loaded.emplace_back(id, cursor);
  return cursor;
}

bool IsAccelerator(char ch, const std::string& caption) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // "&&" shows one ampersand and marks nothing
      continue;
    }
    return ch != 0 && upper(caption[i + 1]) == upper(ch);
  }
  return false;
}

Control::Control(Control* parent) : parent_(parent) {
  WindowProc = [this](Message& m) { WndProc(m); };
  font_.OnChange = [this] { FontChanged(); };
  if (parent_) {
    parent_->children_.push_back(this);
    font_ = parent_->font_;
    color_ = parent_->color_;
  }
}

Control::~Control() {
  destroying_ = true;
  // Children usually die first (they are members of the form); any left just lose their parent.
  for (Control* child : children_) child->parent_ = nullptr;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  if (handle_) {
    HWND window = handle_;
    ForgetHandle();
    DestroyWindow(window);
  }
}

Control* Control::FromHandle(HWND window) {
  if (!window) return nullptr;
  for (const auto& [listed, control] : OwnWindows())
    if (listed == window) return control;
  return nullptr;
}

CreateParams Control::GetCreateParams() {
  CreateParams params;
  params.ClassName = "TVltControl";
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  return params;
}

HWND Control::Handle() {
  if (!handle_ && !destroying_) CreateHandle();
  return handle_;
}

void Control::CreateHandle() {
  HWND parent_window = nullptr;
  if (parent_) {
    parent_window = parent_->Handle();
    if (!parent_window) return;
  }
  CreateParams params = GetCreateParams();
  DWORD style = params.Style;
  if (visible_ && parent_) style |= WS_VISIBLE;  // forms are shown by Show()
  if (!enabled_) style |= WS_DISABLED;
  if (tab_stop_) style |= WS_TABSTOP;
  const char* class_name = params.SystemClass;
  if (!class_name) {
    RegisterOwnClass(params, &StaticWndProc);
    class_name = params.ClassName.c_str();
  }
  HWND window = CreateWindowExA(params.ExStyle, class_name, text_.c_str(), style, left_, top_, width_,
                                height_, parent_window, nullptr, ModuleInstance(), this);
  if (!window) return;
  if (params.SystemClass) {
    // A system class runs its own procedure; put ours in front of it.
    handle_ = window;
    ListOwnWindow(window, this);
    system_proc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWndProc)));
  }
  if (parent_) PlaceAmongSiblings();
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
  HandleCreated();
  if (MakesChildWindowsWithItsOwn()) MakeChildWindows();
}

void Control::MakeChildWindows() {
  // A hidden control's window is made when it is first shown (or first asked for): a window
  // nobody sees yet costs the start its creation and first paints for nothing.
  for (Control* child : children_)
    if (child->visible_) child->Handle();
}

void Control::PlaceAmongSiblings() {
  // A new child window goes below its siblings; one made late goes up to its place in the
  // order of the children, so that window order stays child order.
  HWND after = HWND_TOP;
  for (const Control* sibling : parent_->children_) {
    if (sibling == this) break;
    if (sibling->handle_) after = sibling->handle_;
  }
  if (GetWindow(handle_, GW_HWNDPREV) == (after == HWND_TOP ? nullptr : after)) return;
  SetWindowPos(handle_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Control::ForgetHandle() {
  if (!handle_) return;
  UnlistOwnWindow(handle_);
  if (system_proc_) {
    SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(system_proc_));
  }
  handle_ = nullptr;
  mouse_inside_ = false;
}

LRESULT CALLBACK Control::StaticWndProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  Control* self = FromHandle(window);
  if (!self && msg == WM_NCCREATE) {
    self = static_cast<Control*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    self->handle_ = window;
    ListOwnWindow(window, self);
  }
  if (!self) return DefWindowProcA(window, msg, wparam, lparam);
  Message message{msg, wparam, lparam, 0};
  try {
    self->WindowProc(message);
  } catch (...) {
    // Nothing crosses a window procedure: what a handler lets escape is shown to the user by
    // the application's error report, and the program goes on.
    ShowErrorReport(std::current_exception());
  }
  if (msg == WM_NCDESTROY) self->ForgetHandle();
  return message.Result;
}

void Control::DefaultHandler(Message& m) {
  if (!handle_) {
    m.Result = 0;  // performed before the window exists: nothing to default to
    return;
  }
  if (system_proc_) {
    m.Result = CallWindowProcA(system_proc_, handle_, m.Msg, m.WParam, m.LParam);
  } else {
    m.Result = DefWindowProcA(handle_, m.Msg, m.WParam, m.LParam);
  }
}

LRESULT Control::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
  Message message{msg, wparam, lparam, 0};
  WindowProc(message);
  return message.Result;
}

namespace {
MouseButton ButtonOf(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return MouseButton::Right;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return MouseButton::Middle;
    default: return MouseButton::Left;
  }
}
}  // namespace

void Control::WndProc(Message& m) {
  switch (m.Msg) {
    case WM_PAINT:
      if (PaintsItself()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        Paint(dc, ps.rcPaint);
        EndPaint(handle_, &ps);
        return;
      }
      break;
    case WM_PRINTCLIENT:
      // Someone wants our look in their own DC (a transparent child painting what lies behind it).
      if (PaintsItself()) {
        RECT client;
        GetClientRect(handle_, &client);
        Paint(reinterpret_cast<HDC>(m.WParam), client);
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (PaintsItself()) {
        m.Result = 1;
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (!mouse_inside_) {
        mouse_inside_ = true;
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, handle_, 0};
        TrackMouseEvent(&tme);
        if (!hint_.empty()) {
          if (!hint_window_) hint_window_ = std::make_unique<HintWindow>();
          hint_window_->ShowAtCursor(hint_);
        }
        MouseEnter();
      }
      MouseMove(m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      break;
    case WM_MOUSELEAVE:
      mouse_inside_ = false;
      if (hint_window_) hint_window_->Hide();
      MouseLeave();
      break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
      if (hint_window_) hint_window_->Hide();
      MouseDown(ButtonOf(m.Msg), m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      MouseUp(ButtonOf(m.Msg), m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      break;
    case WM_TIMER:
      TimerTick(m.WParam);
      return;
    case WM_SETCURSOR:
      if (GetScreenCursor() == ScreenCursor::HourGlass) {
        ::SetCursor(SystemCursor(IDC_WAIT));
        m.Result = TRUE;
        return;
      }
      if (cursor_ && LOWORD(m.LParam) == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == handle_) {
        ::SetCursor(cursor_);
        m.Result = TRUE;
        return;
      }
      break;
    case WM_COMMAND:
      // System-class children report to their parent; hand the news to the child's object.
      if (Control* child = FromHandle(reinterpret_cast<HWND>(m.LParam))) {
        child->CommandNotify(HIWORD(m.WParam));
        return;
      }
      break;
    case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN:
      if (Control* child = FromHandle(reinterpret_cast<HWND>(m.LParam))) {
        HDC dc = reinterpret_cast<HDC>(m.WParam);
        SetTextColor(dc, child->font_.Color());
        SetBkColor(dc, child->color_);
        m.Result = reinterpret_cast<LRESULT>(child->BackgroundBrush());
        return;
      }
      break;
    default:
      break;
  }
  DefaultHandler(m);
}

HBRUSH Control::BackgroundBrush() {
  if (!background_brush_) background_brush_.reset(CreateSolidBrush(color_));
  return background_brush_.get();
}

void Control::Click() {
  if (OnClick) OnClick(*this);
}
void Control::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(*this);
}
void Control::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(*this);
}
void Control::MouseDown(MouseButton button, WPARAM keys, int x, int y) {
  if (OnMouseDown) OnMouseDown(*this, button, keys, x, y);
}
void Control::MouseUp(MouseButton button, WPARAM keys, int x, int y) {
  if (OnMouseUp) OnMouseUp(*this, button, keys, x, y);
}
void Control::MouseMove(WPARAM keys, int x, int y) {
  if (OnMouseMove) OnMouseMove(*this, keys, x, y);
}

void Control::FontChanged() {
  if (handle_) {
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Handle()), FALSE);
    Invalidate();
  }
}

void Control::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyWindowPosition();
  BoundsChanged();
}

void Control::ApplyWindowPosition() {
  if (handle_) {
    SetWindowPos(handle_, nullptr, left_, top_, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

int Control::ClientWidth() {
  if (!Handle()) return width_;
  RECT r;
  GetClientRect(handle_, &r);
  return r.right - r.left;
}

int Control::ClientHeight() {
  if (!Handle()) return height_;
  RECT r;
  GetClientRect(handle_, &r);
  return r.bottom - r.top;
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (handle_) {
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  } else if (visible && parent_ && parent_->handle_ && parent_->MakesChildWindowsWithItsOwn()) {
    CreateHandle();  // its siblings' windows are made: this one's was left for its first show
  }
}

bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::SetBiDiMode(BiDiMode mode) {
  if (bidi_mode_ == mode) return;
  bidi_mode_ = mode;
  Invalidate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (handle_) {
    EnableWindow(handle_, enabled ? TRUE : FALSE);
    Invalidate();
  }
}

void Control::SetText(const std::string& text) {
  if (text_ == text) return;
  text_ = text;
  if (handle_) {
    SetWindowTextA(handle_, text_.c_str());
    Invalidate();
  }
}

void Control::SetColor(COLORREF color) {
  if (color_ == color) return;
  color_ = color;
  background_brush_.reset();
  Invalidate();
}

bool Control::CanFocus() const {
  return tab_stop_ && enabled_ && Showing() && handle_ && IsWindowEnabled(handle_);
}

void Control::SetFocus() {
  if (Handle()) ::SetFocus(handle_);
}

bool Control::Focused() const { return handle_ && GetFocus() == handle_; }

void Control::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void Control::Update() {
  if (handle_) UpdateWindow(handle_);
}

void Control::StartTimer(UINT_PTR id, UINT interval_ms) {
  if (Handle()) SetTimer(handle_, id, interval_ms, nullptr);
}

void Control::StopTimer(UINT_PTR id) {
  if (handle_) KillTimer(handle_, id);
}

void Control::CaptureMouse() {
  if (Handle()) SetCapture(handle_);
}

void Control::ReleaseMouse() {
  if (HasCapture()) ReleaseCapture();
}

bool Control::HasCapture() const { return handle_ && GetCapture() == handle_; }

void Control::SetWindowStyleBits(DWORD bits, bool on) {
  if (!handle_) return;
  LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
  style = on ? (style | bits) : (style & ~static_cast<LONG_PTR>(bits));
  SetWindowLongPtrA(handle_, GWL_STYLE, style);
}

}  // namespace ui
