/*
 * Drives another program's windows from outside by polling the window list, reading child windows
 * through their handles, and posting mouse messages or real input at a chosen point. A top-level
 * window is found by class and, optionally, process id; only windows that are visible and not
 * fully transparent count. Message boxes are found the same way, and their icon is identified by
 * capturing the screen over the icon control and comparing it pixel by pixel with each system icon
 * drawn over the same background. Captures go through a 32-bit DIB canvas and can be saved as
 * 24-bit BMP files, while ChildProcess owns a started program's handles.
 */
#include "tools/uidriver/UiDriver.h"

#include <algorithm>
#include <optional>

#include "ui/Gdi.h"

namespace uidriver {
namespace {
// Pause between polls in every wait loop here, so a wait can overrun its timeout by about one
// interval plus the search time.
constexpr DWORD kPollMs = 20;

std::string ClassOf(HWND window) {
  char name[256] = {};
  // A class name longer than the buffer is cut to 255 characters.
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::string TextOf(HWND window) {
  // A window that does not answer within 2000 ms ends the wait. The text is cut to 1023
  // characters.
  char text[1024] = {};
  // WM_GETTEXT rather than GetWindowText: it reads windows of other processes too.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 2000,
                      nullptr);
  return text;
}

// Passed to FindTop through the LPARAM. found stays null when no window matches.
struct FindTopContext {
  const char* class_name;
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindTop(HWND window, LPARAM param) {
  auto* ctx = reinterpret_cast<FindTopContext*>(param);
  // Only a window the user can see counts: a form exists a while before it is shown, and a
  // skinned form is held fully transparent a while after (it makes its controls meanwhile).
  if (!IsWindowVisible(window) || LayeredAlpha(window) == 0 || ClassOf(window) != ctx->class_name) return TRUE;
  // A process id of 0 accepts a window of any process.
  if (ctx->process_id) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != ctx->process_id) return TRUE;
  }
  // Returning FALSE stops EnumWindows, so the first match in its z-order walk wins.
  ctx->found = window;
  return FALSE;
}

// Always returns TRUE. EnumChildWindows also visits grandchildren, so the list holds every
// descendant, not only direct children.
BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(param);
  list->push_back(window);
  return TRUE;
}

void PostMouse(HWND target, UINT msg, WPARAM keys, POINT at) {
  // MAKELPARAM keeps the low 16 bits of each coordinate. Posting returns at once, so the messages
  // are only queued, not handled.
  PostMessageA(target, msg, keys, MAKELPARAM(at.x, at.y));
}
}  // namespace

// Reads the alpha only for a layered window whose attributes can be read and carry LWA_ALPHA. In
// every other case, including a failed read, the result is 255.
BYTE LayeredAlpha(HWND window) {
  BYTE alpha = 255;
  DWORD flags = 0;
  if ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) &&
      GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) && (flags & LWA_ALPHA)) {
    return alpha;
  }
  return 255;
}

HWND WaitForWindow(const char* class_name, DWORD timeout_ms, DWORD process_id) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  // do/while searches at least once, so a timeout of 0 still finds a window that is already shown.
  do {
    // A fresh context on each pass, so a handle found earlier never carries over.
    FindTopContext ctx{class_name, process_id, nullptr};
    EnumWindows(&FindTop, reinterpret_cast<LPARAM>(&ctx));
    if (ctx.found) return ctx.found;
    Sleep(kPollMs);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

// Converts the client point to screen coordinates once, then descends one level at a time.
// ChildWindowFromPointEx only looks at immediate children, so the point is re-mapped into each
// child's client coordinates. Invisible windows and WS_EX_TRANSPARENT windows are skipped.
HWND ChildAt(HWND top, int x, int y) {
  HWND current = top;
  POINT screen{x, y};
  ClientToScreen(top, &screen);
  for (;;) {
    POINT local = screen;
    ScreenToClient(current, &local);
    HWND child = ChildWindowFromPointEx(current, local, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    // Null means the point is outside current, and current itself means it lies on no child;
    // either ends the descent. A point on the bare client area of top gives null, so callers treat
    // it as no target.
    if (!child || child == current) return current == top ? nullptr : current;
    current = child;
  }
}

// TextOf sends WM_GETTEXT, so describing a busy window can block for up to 2000 ms per child.
ChildInfo Describe(HWND top, HWND child) {
  ChildInfo info;
  info.Window = child;
  info.ClassName = ClassOf(child);
  info.Text = TextOf(child);
  RECT r;
  GetWindowRect(child, &r);
  // Maps both corners of the rectangle from screen to top's client coordinates. For example, with
  // the client origin at screen (100,200), a child at (110,230)-(190,255) gets bounds
  // (10,30)-(90,55).
  MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
  info.Bounds = r;
  info.Visible = IsWindowVisible(child) != FALSE;
  info.Enabled = IsWindowEnabled(child) != FALSE;
  return info;
}

HWND FindChildByBounds(HWND top, const RECT& bounds) {
  std::vector<HWND> windows;
  EnumChildWindows(top, &CollectChild, reinterpret_cast<LPARAM>(&windows));
  for (HWND w : windows) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&r), 2);
    // Needs an exact match of all four sides; the first such child in enumeration order is
    // returned.
    if (EqualRect(&r, &bounds)) return w;
  }
  return nullptr;
}

std::vector<ChildInfo> DescribeChildren(HWND top) {
  std::vector<HWND> windows;
  EnumChildWindows(top, &CollectChild, reinterpret_cast<LPARAM>(&windows));
  std::vector<ChildInfo> result;
  // One Describe per descendant, in the order CollectChild gathered them.
  for (HWND w : windows) result.push_back(Describe(top, w));
  return result;
}

bool ClickAt(HWND top, int x, int y) {
  HWND target = ChildAt(top, x, y);
  if (!target) return false;
  POINT at{x, y};
  // From top's client coordinates to the target's own client coordinates, which is where mouse
  // messages expect them.
  MapWindowPoints(top, target, &at, 1);
  PostMouse(target, WM_MOUSEMOVE, 0, at);
  PostMouse(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMouse(target, WM_LBUTTONUP, 0, at);
  // True once the messages are posted, whether or not the target reacts to them.
  return true;
}

bool ClickWithInput(HWND top, int x, int y) {
  // ChildAt is used only as a check. The real click lands on whatever window the screen shows at
  // that point.
  if (!ChildAt(top, x, y)) return false;
  POINT screen{x, y};
  ClientToScreen(top, &screen);
  SetCursorPos(screen.x, screen.y);
  Sleep(50);
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // No MOUSEEVENTF_MOVE is set, so both events act at the cursor position set above. The result is
  // true only when both events were inserted.
  return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

namespace {
// How long WaitForMessageBox keeps re-reading an icon that has not been recognised yet.
constexpr DWORD kIconPaintTimeoutMs = 5000;
// Share of the icon's pixels that must equal the reference drawing: the same icon drawn by the
// same code over the same background matches all of them, another icon far fewer.
constexpr int kIconMatchPercent = 98;

// The visible icon static of a message box (Windows and Wine give it different ids).
HWND IconControlOf(HWND box) {
  // Returns the first visible static with the SS_ICON style, compared without case on the class
  // name. A box without one yields null.
  std::vector<HWND> children;
  EnumChildWindows(box, &CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(ClassOf(child).c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(child)) {
      return child;
    }
  }
  return nullptr;
}

// A top-down 32-bit DIB section of the given size, selected into a memory DC made for the
// screen, with the screen's own DC beside it for copying from.
class ScreenCanvas {
 public:
  // memory_ is created from screen_ in its initializer, which works only because screen_ is
  // declared first. If either the DC or the bitmap fails, pixels_ stays null and the canvas tests
  // false.
  ScreenCanvas(int w, int h) : screen_(nullptr), memory_(CreateCompatibleDC(screen_.get())) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so row 0 is the top row, as in Screenshot.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(screen_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (memory_ && bitmap_) {
      pixels_ = static_cast<unsigned*>(bits);
      selection_.emplace(memory_.get(), bitmap_.get());
    }
  }
  explicit operator bool() const { return pixels_ != nullptr; }
  HDC Screen() const { return screen_.get(); }
  HDC Dc() const { return memory_.get(); }
  unsigned* Pixels() const { return pixels_; }

 private:
  ui::WindowDc screen_;
  ui::UniqueMemoryDc memory_;
  ui::UniqueHbitmap bitmap_;
  // Declared after bitmap_ and memory_, so this scope ends before either of them is destroyed.
  std::optional<ui::SelectObjectScope> selection_;
  unsigned* pixels_ = nullptr;
};

// The canvas's pixels without their alpha byte, as the screen shows them.
std::vector<unsigned> OpaquePixels(const ScreenCanvas& canvas, int w, int h) {
  // GDI may batch drawing into a DIB section, so the batch is flushed before the bits are read.
  GdiFlush();
  std::vector<unsigned> pixels(canvas.Pixels(), canvas.Pixels() + static_cast<std::size_t>(w) * h);
  // Clears the alpha byte, so pixels compare by colour alone and keep the 0x00RRGGBB form.
  for (unsigned& px : pixels) px &= 0xFFFFFF;
  return pixels;
}

// A system icon as a static control draws it: stretched to the control over its background.
std::vector<unsigned> DrawSystemIcon(LPCSTR id, int w, int h, unsigned background) {
  ScreenCanvas canvas(w, h);
  // An empty result makes IconOnScreen skip this candidate at its size check.
  if (!canvas) return {};
  std::fill(canvas.Pixels(), canvas.Pixels() + static_cast<std::size_t>(w) * h, background);
  // The icon is stretched to w by h, as the static control shows it.
  DrawIconEx(canvas.Dc(), 0, 0, LoadIconA(nullptr, id), w, h, 0, nullptr, DI_NORMAL);
  return OpaquePixels(canvas, w, h);
}

// Which system icon the control shows on the screen; Unknown until one matches.
MessageBoxIcon IconOnScreen(HWND control) {
  RECT r;
  // The rectangle is in screen coordinates, which is what CaptureScreenRect expects.
  if (!GetWindowRect(control, &r)) return MessageBoxIcon::Unknown;
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  Screenshot shot;
  if (!CaptureScreenRect(r.left, r.top, w, h, shot)) return MessageBoxIcon::Unknown;
  const struct {
    LPCSTR id;
    MessageBoxIcon icon;
  } candidates[] = {{IDI_WARNING, MessageBoxIcon::Warning},
                    {IDI_INFORMATION, MessageBoxIcon::Information},
                    {IDI_ERROR, MessageBoxIcon::Error},
                    {IDI_QUESTION, MessageBoxIcon::Question}};
  // The icons leave their corner clear: what shows there is the control's background.
  const unsigned background = shot.At(0, 0);
  for (const auto& candidate : candidates) {
    const std::vector<unsigned> drawn = DrawSystemIcon(candidate.id, w, h, background);
    if (drawn.size() != shot.Pixels.size()) continue;
    std::size_t same = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) same += drawn[i] == shot.Pixels[i];
    // Integer form of the percentage test. For a 32×32 icon (1024 pixels), same*100 must reach
    // 100352, so at least 1004 pixels must match and at most 20 may differ. Candidates are tried
    // in list order, and the first to pass wins.
    if (same * 100 >= drawn.size() * kIconMatchPercent) return candidate.icon;
  }
  return MessageBoxIcon::Unknown;
}
}  // namespace

// Unknown, and any value outside the listed cases, gives "unknown".
const char* IconName(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None: return "none";
    case MessageBoxIcon::Warning: return "warning";
    case MessageBoxIcon::Information: return "information";
    case MessageBoxIcon::Error: return "error";
    case MessageBoxIcon::Question: return "question";
    case MessageBoxIcon::Unknown: break;
  }
  return "unknown";
}

bool WaitForMessageBox(DWORD process_id, DWORD timeout_ms, MessageBoxSeen& seen) {
  // "#32770" is the dialog class, so any dialog of the process is taken, not only message boxes.
  HWND box = WaitForWindow("#32770", timeout_ms, process_id);
  if (!box) return false;
  seen.FoundAt = GetTickCount64();
  seen.Window = box;
  seen.Caption = TextOf(box);
  char text[2048] = {};
  // The static that holds a message box's text has the id 0xFFFF.
  GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
  seen.Text = text;
  seen.Owner = GetWindow(box, GW_OWNER);
  HWND icon = IconControlOf(box);
  // None when the box has no icon control, so the loop below never runs for it.
  seen.Icon = icon ? MessageBoxIcon::Unknown : MessageBoxIcon::None;
  // The box may be on the screen a moment before its icon is painted.
  const ULONGLONG deadline = GetTickCount64() + kIconPaintTimeoutMs;
  // The loop also ends when the box closes, and Icon can then stay Unknown. The first read happens
  // even if it is already past the deadline.
  while (icon && IsWindow(box)) {
    seen.Icon = IconOnScreen(icon);
    if (seen.Icon != MessageBoxIcon::Unknown || GetTickCount64() > deadline) break;
    Sleep(kPollMs);
  }
  return true;
}

bool AnswerMessageBox(const MessageBoxSeen& box, int button_id) {
  HWND button = GetDlgItem(box.Window, button_id);
  // False when the box has no button with that id, for example IDYES on an OK-only box.
  if (!button) return false;
  PostMessageA(button, BM_CLICK, 0, 0);
  // Wait until the box is gone, so the next wait does not find it again.
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (IsWindow(box.Window) && GetTickCount64() < deadline) Sleep(kPollMs);
  // True only when the box closed within the 5000 ms.
  return !IsWindow(box.Window);
}

bool WaitForExit(HANDLE process, DWORD timeout_ms, DWORD& exit_code) {
  if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(process, &exit_code) != FALSE;
}

bool CaptureScreenRect(int left, int top, int w, int h, Screenshot& shot) {
  // An empty or negative size fails before any GDI object is made. On any failure, shot is left as
  // it was.
  if (w <= 0 || h <= 0) return false;
  ScreenCanvas canvas(w, h);
  // Copies from the screen DC, so any window lying over the rectangle is captured as well.
  if (!canvas || !BitBlt(canvas.Dc(), 0, 0, w, h, canvas.Screen(), left, top, SRCCOPY)) return false;
  shot.Width = w;
  shot.Height = h;
  shot.Pixels = OpaquePixels(canvas, w, h);
  return true;
}

bool CaptureClient(HWND top, Screenshot& shot) {
  RECT client;
  if (!GetClientRect(top, &client)) return false;
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  // GetClientRect's left and top are 0, so right and bottom are the width and height.
  return CaptureScreenRect(origin.x, origin.y, client.right, client.bottom, shot);
}

bool CaptureWindow(HWND top, Screenshot& shot) {
  RECT r;
  if (!GetWindowRect(top, &r)) return false;
  return CaptureScreenRect(r.left, r.top, r.right - r.left, r.bottom - r.top, shot);
}

bool SaveBmp(const Screenshot& shot, const std::string& path) {
  // BMP rows are padded to 4 bytes. Width 5 gives 15 bytes, and (15+3)&~3 makes 16.
  const int row = (shot.Width * 3 + 3) & ~3;
  const DWORD image_size = static_cast<DWORD>(row) * shot.Height;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + image_size;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = shot.Width;
  info.biHeight = shot.Height;  // bottom up
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = image_size;
  std::vector<unsigned char> data(image_size);
  for (int y = 0; y < shot.Height; ++y) {
    // A positive biHeight means bottom-up, so screenshot row y goes to file row Height-1-y.
    unsigned char* out = data.data() + static_cast<std::size_t>(shot.Height - 1 - y) * row;
    for (int x = 0; x < shot.Width; ++x) {
      const unsigned p = shot.At(x, y);
      // The BMP stores blue, green, red; the low byte of 0x00RRGGBB is blue.
      out[x * 3 + 0] = p & 0xFF;
      out[x * 3 + 1] = (p >> 8) & 0xFF;
      out[x * 3 + 2] = (p >> 16) & 0xFF;
    }
  }
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // && stops at the first failed write. The handle is closed in either case, and a partly written
  // file can remain.
  bool ok = WriteFile(f, &file, sizeof(file), &written, nullptr) && WriteFile(f, &info, sizeof(info), &written, nullptr) &&
            WriteFile(f, data.data(), image_size, &written, nullptr);
  CloseHandle(f);
  return ok;
}

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::Start(const std::string& program, const std::string& arguments) {
  // Ends and closes any previous process first, so its handles are not lost when info_ is
  // overwritten.
  Terminate();
  std::string command = "\"" + program + "\"";
  if (!arguments.empty()) command += " " + arguments;
  STARTUPINFOA startup{sizeof(startup)};
  // The program is also passed as the application name, so it is not looked up on the search path.
  // The command line buffer must be writable, which command.data() provides.
  return CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_) != FALSE;
}

bool ChildProcess::WaitForExit(DWORD timeout_ms, DWORD& exit_code) const {
  // False when no process was started.
  return info_.hProcess && uidriver::WaitForExit(info_.hProcess, timeout_ms, exit_code);
}

void ChildProcess::Terminate() {
  if (!info_.hProcess) return;
  // Only a process that is still running is killed, with exit code 1, and then waited on for up to
  // 5000 ms.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  // Zeroing info_ makes a second call return at once, and Handle and Id then read null and 0.
  info_ = {};
}

std::string BuildTreePath(const std::string& relative) {
  char root[MAX_PATH] = {};
  GetEnvironmentVariableA("VLT_BUILD_DIR", root, sizeof(root));
  // With the variable unset, root stays empty and the result is "\\" followed by the relative
  // path.
  return std::string(root) + "\\" + relative;
}

}  // namespace uidriver
