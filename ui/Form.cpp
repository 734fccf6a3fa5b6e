// Top-level windows: border, position, stay-on-top, closing, active control, modal result.
#include "ui/Form.h"

#include <algorithm>

#include "ui/Application.h"

namespace ui {

Form::Form(std::string class_name) : Control(nullptr), class_name_(std::move(class_name)) {
  SetVisible(false);
}

Form::~Form() {
  if (IsMainForm()) SetMainForm(nullptr);
}

CreateParams Form::GetCreateParams() {
  CreateParams params;
  params.ClassName = class_name_;
  params.Background = GetSysColorBrush(COLOR_BTNFACE);
  params.Icon = icon_;
  params.Style = WS_CLIPCHILDREN;
  switch (border_style_) {
    case BorderStyle::None: params.Style |= WS_POPUP; break;
    case BorderStyle::Single:
      params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      break;
    case BorderStyle::Sizeable:
      params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME;
      break;
  }
  if (form_style_ == FormStyle::StayOnTop) params.ExStyle |= WS_EX_TOPMOST;
  return params;
}

POINT Form::OriginFor(int width, int height) const {
  if (shown_once_ || position_ != FormPosition::ScreenCenter) return {left_, top_};
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

SIZE Form::FrameSize() {
  if (HandleAllocated()) {
    RECT client, window;
    GetClientRect(Handle(), &client);
    GetWindowRect(Handle(), &window);
    return {(window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom};
  }
  // Before the window exists: the frame its window procedure will answer WM_NCCALCSIZE with (a
  // skin hooked into it draws its own); when nobody answers, the system's frame for the style.
  constexpr int kProbe = 10000;
  RECT probe{0, 0, kProbe, kProbe};
  Perform(WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&probe));
  if (probe.left != 0 || probe.top != 0 || probe.right != kProbe || probe.bottom != kProbe) {
    return {kProbe - (probe.right - probe.left), kProbe - (probe.bottom - probe.top)};
  }
  RECT r{0, 0, 0, 0};
  const CreateParams params = GetCreateParams();
  AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
  return {r.right - r.left, r.bottom - r.top};
}

void Form::SetClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
  // Size and, for a form still to be centred, place in one move: a window made this way needs
  // no move before it is shown, and every move costs a round of messages (under X, a round trip
  // to the display).
  const SIZE frame = FrameSize();
  const int outer_w = width + frame.cx, outer_h = height + frame.cy;
  const POINT origin = OriginFor(outer_w, outer_h);
  SetBounds(origin.x, origin.y, outer_w, outer_h);
}

void Form::SetAlphaBlend(bool on) {
  alpha_blend_ = on;
  ApplyAlphaBlend();
}

void Form::SetAlphaBlendValue(BYTE value) {
  alpha_value_ = value;
  ApplyAlphaBlend();
}

void Form::ApplyAlphaBlend() {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  const LONG ex_style = GetWindowLongA(window, GWL_EXSTYLE);
  if (alpha_blend_) {
    if (!(ex_style & WS_EX_LAYERED)) SetWindowLongA(window, GWL_EXSTYLE, ex_style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, alpha_value_, LWA_ALPHA);
  } else if (ex_style & WS_EX_LAYERED) {
    SetWindowLongA(window, GWL_EXSTYLE, ex_style & ~WS_EX_LAYERED);
    RedrawWindow(window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

void Form::HandleCreated() {
  ApplyAlphaBlend();
  // The frame the window really got may differ from the computed one; keep the client size.
  if (client_width_ >= 0) SetClientSize(client_width_, client_height_);
}

void Form::Show() {
  HWND window = Handle();
  if (!window) return;
  const POINT origin = OriginFor(Width(), Height());
  SetBounds(origin.x, origin.y, Width(), Height());
  const bool make_control_windows = !shown_once_ && control_windows_at_first_show_;
  shown_once_ = true;
  SetVisible(true);
  ShowWindow(window, SW_SHOWNORMAL);
  if (make_control_windows) {
    MakeChildWindows();
    // The focus could not go to a control while there was none: the first tab stop takes it.
    if (GetFocus() == window) SelectNextControl(true);
  }
  UpdateWindow(window);
}

Control* Form::ActiveControl() const {
  HWND focus = GetFocus();
  if (!focus || !HandleAllocated() || focus == handle_ || !IsChild(handle_, focus)) return nullptr;
  // A system class's inner window belongs to the control around it.
  for (HWND w = focus; w && w != handle_; w = GetParent(w)) {
    if (Control* control = FromHandle(w)) return control;
  }
  return nullptr;
}

void Form::ClearActiveControl() {
  HWND focus = GetFocus();
  if (HandleAllocated() && focus && IsChild(handle_, focus)) ::SetFocus(handle_);
}

Form* ParentForm(Control& control) {
  Control* top = &control;
  while (top->Parent()) top = top->Parent();
  return dynamic_cast<Form*>(top);
}

bool Form::IsMainForm() const { return MainForm() == this; }

void Form::Close() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(*this, can_close);
  if (!can_close) return;
  if (OnClose) OnClose(*this);
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  SetVisible(false);
  // The main form's window stays until the form object goes; the loop ends first. That way a
  // handler that closes the form from inside a control's click never runs on a dead window.
  if (IsMainForm()) PostQuitMessage(0);
}

void Form::WndProc(Message& m) {
  switch (m.Msg) {
    case WM_GETICON:
      // Big, small and the small one the shell makes: the one icon of the form (see SetIcon).
      if (icon_) {
        m.Result = reinterpret_cast<LRESULT>(icon_);
        return;
      }
      break;
    case WM_CLOSE:
      Close();
      return;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(m.LParam);
      if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) {
        RECT r;
        GetWindowRect(Handle(), &r);
        // Keep the stored bounds in step with moves made by the user or the system.
        left_ = r.left;
        top_ = r.top;
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
      }
      break;
    }
    default:
      break;
  }
  Control::WndProc(m);
}

namespace {
void CollectTabStops(Control& parent, std::vector<Control*>& out) {
  std::vector<Control*> children = parent.Children();
  std::stable_sort(children.begin(), children.end(),
                   [](const Control* a, const Control* b) { return a->TabOrder() < b->TabOrder(); });
  for (Control* child : children) {
    if (child->CanFocus()) out.push_back(child);
    CollectTabStops(*child, out);
  }
}
}  // namespace

void Form::SelectNextControl(bool forward) {
  std::vector<Control*> stops;
  CollectTabStops(*this, stops);
  if (stops.empty()) return;
  auto current = std::find_if(stops.begin(), stops.end(), [](Control* c) { return c->Focused(); });
  std::size_t index;
  if (current == stops.end()) {
    index = forward ? 0 : stops.size() - 1;
  } else {
    const std::size_t at = static_cast<std::size_t>(current - stops.begin());
    index = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
  }
  stops[index]->SetFocus();
}

}  // namespace ui
