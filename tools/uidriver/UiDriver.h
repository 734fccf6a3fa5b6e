#pragma once
// Drives the installer from outside, as a user would: finds its window, reads and clicks its
// controls at their positions, reads and answers its message boxes. Used by the tests and by the
// demo's driver program.
#include <windows.h>

#include <string>
#include <vector>

namespace uidriver {

// A visible top-level window of that class (of that process, when one is given), waiting up to timeout_ms for it to appear.
HWND WaitForWindow(const char* class_name, DWORD timeout_ms, DWORD process_id = 0);
// The alpha a layered window is drawn with; 255 for a window drawn without one.
BYTE LayeredAlpha(HWND window);

struct ChildInfo {
  HWND Window = nullptr;
  std::string ClassName;
  std::string Text;
  RECT Bounds{};  // in the client coordinates of the top-level window
  bool Visible = false;
  bool Enabled = false;
};

// The innermost visible child window at a point of the top-level window's client area.
HWND ChildAt(HWND top, int x, int y);
ChildInfo Describe(HWND top, HWND child);
// The child window with exactly these bounds (client coordinates of the top-level window), or
// null. Sends the window nothing, so it answers at once while the program is busy.
HWND FindChildByBounds(HWND top, const RECT& bounds);
// Every child window, depth first, in child order.
std::vector<ChildInfo> DescribeChildren(HWND top);

// Moves over, presses and releases the left button at a point of the client area, by messages
// posted to the child there (the window needs no focus). Returns false when no child is there.
bool ClickAt(HWND top, int x, int y);
// The same with real input (the cursor moves), for behaviour that depends on it.
bool ClickWithInput(HWND top, int x, int y);

// The icon a message box shows, told by what the screen shows of it.
enum class MessageBoxIcon { None, Warning, Information, Error, Question, Unknown };
const char* IconName(MessageBoxIcon icon);

struct MessageBoxSeen {
  HWND Window = nullptr;
  std::string Caption;
  std::string Text;
  MessageBoxIcon Icon = MessageBoxIcon::Unknown;
  HWND Owner = nullptr;
  ULONGLONG FoundAt = 0;  // tick count when the box was found on the screen, before its icon was read
};
// A message box ("#32770") of that process, waiting up to timeout_ms: its caption, text, owner
// and icon (waiting up to a few seconds more until the icon is on the screen).
bool WaitForMessageBox(DWORD process_id, DWORD timeout_ms, MessageBoxSeen& seen);
// Presses one of its buttons (IDOK, IDYES, IDNO, ...).
bool AnswerMessageBox(const MessageBoxSeen& box, int button_id);

// Waits for the process to end; false on timeout.
bool WaitForExit(HANDLE process, DWORD timeout_ms, DWORD& exit_code);

// A program started for a test or the demo; ended (forcibly if need be) when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts "PROGRAM" ARGS (the program path is quoted here).
  bool Start(const std::string& program, const std::string& arguments = "");
  HANDLE Handle() const { return info_.hProcess; }
  DWORD Id() const { return info_.dwProcessId; }
  bool WaitForExit(DWORD timeout_ms, DWORD& exit_code) const;
  void Terminate();

 private:
  PROCESS_INFORMATION info_{};
};

// What the screen shows of a window's client area, 0x00RRGGBB per pixel, rows top down.
struct Screenshot {
  int Width = 0;
  int Height = 0;
  std::vector<unsigned> Pixels;
  unsigned At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};
// What the screen shows in a rectangle of screen coordinates.
bool CaptureScreenRect(int left, int top, int w, int h, Screenshot& shot);
bool CaptureClient(HWND top, Screenshot& shot);
// The same for the whole window, frame included.
bool CaptureWindow(HWND top, Screenshot& shot);
// Writes a 24-bit BMP file.
bool SaveBmp(const Screenshot& shot, const std::string& path);

// A file of the build tree: the harness gives its root in VLT_BUILD_DIR.
std::string BuildTreePath(const std::string& relative);

}  // namespace uidriver
