// The application: title, main form, message loop and the default error report.
#include "ui/Application.h"

#include "ui/Form.h"

namespace ui {
namespace {
std::string g_title;
// Not owned here: the caller keeps the form alive while it is set.
Form* g_main_form = nullptr;
ScreenCursor g_screen_cursor = ScreenCursor::Default;

void Dispatch(MSG& msg) {
  // A Tab, Enter or Escape that one of these consumes never reaches TranslateMessage, so it
  // produces no WM_CHAR.
  if (HandleTabKey(msg) || HandleDialogKey(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}
}  // namespace

void SetApplicationTitle(const std::string& title) { g_title = title; }
const std::string& ApplicationTitle() { return g_title; }

void SetMainForm(Form* form) { g_main_form = form; }
Form* MainForm() { return g_main_form; }

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage returns 0 for WM_QUIT, whose wParam carries the exit code. -1 is a failure,
    // reported as 1.
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 1;
    Dispatch(msg);
  }
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit for the main loop to see.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void SetScreenCursor(ScreenCursor cursor) {
  g_screen_cursor = cursor;
  // Sets the cursor at once, so the change shows without waiting for the next WM_SETCURSOR.
  SetCursor(SystemCursor(cursor == ScreenCursor::HourGlass ? IDC_WAIT : IDC_ARROW));
}

ScreenCursor GetScreenCursor() { return g_screen_cursor; }

std::string ErrorReportText(const std::string& message) {
  std::string text = message;
  // Compared as unsigned bytes, so multibyte characters also count as after '.'. For example,
  // "Failed:" becomes "Failed:." because ':' sorts after '.', while "Done!" is left as it is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

void ShowErrorReport(std::exception_ptr error) {
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    // Anything not derived from std::exception gets this fixed text.
    text = "Unknown error";
  }
  // The main form owns the box only if its window already exists; asking for Handle() otherwise
  // could create it.
  HWND owner = g_main_form && g_main_form->HandleAllocated() ? g_main_form->Handle() : nullptr;
  MessageBoxA(owner, ErrorReportText(text).c_str(), g_title.c_str(), MB_OK | MB_ICONERROR);
}

bool HandleTabKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
  HWND top = GetAncestor(msg.hwnd, GA_ROOT);
  auto* form = dynamic_cast<Form*>(Control::FromHandle(top));
  if (!form) return false;
  // With Shift held down the focus moves backwards.
  form->SelectNextControl((GetKeyState(VK_SHIFT) & 0x8000) == 0);
  return true;
}

namespace {
// Offers a key to a control and everything inside it, in child order, until one uses it.
template <typename Offer>
bool OfferToAll(Control& parent, Offer offer) {
  for (Control* child : parent.Children()) {
    // Depth first, parents before their children; the form itself is never offered the key.
    if (offer(*child) || OfferToAll(*child, offer)) return true;
  }
  return false;
}
}  // namespace

bool HandleDialogKey(const MSG& msg) {
  const bool dialogKey = msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE);
  const bool typed = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  if (!dialogKey && !typed) return false;
  Control* target = Control::FromHandle(msg.hwnd);
  // A focused control that wants Enter or Escape keeps it: returning false lets normal dispatch
  // deliver the key. Typed characters skip this check.
  if (dialogKey && target && target->WantsKey(msg.wParam)) return false;
  auto* form = dynamic_cast<Form*>(Control::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)));
  if (!form) return false;
  if (dialogKey) return OfferToAll(*form, [&](Control& c) { return c.DialogKey(msg.wParam); });
  const char ch = static_cast<char>(msg.wParam);
  return OfferToAll(*form, [&](Control& c) { return c.DialogChar(ch); });
}

}  // namespace ui
