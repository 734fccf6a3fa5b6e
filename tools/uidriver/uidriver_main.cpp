// uidriver: the UI driver as a command, for the demo and for scripts.
//
//   uidriver wait CLASS [TIMEOUT_MS]          waits for a top-level window, prints its handle
//   uidriver click CLASS X Y                  clicks at (X, Y) of that window's client area
//   uidriver children CLASS                   lists the child windows: class, bounds, state, text
//   uidriver answer PID yes|no|ok [TIMEOUT_MS]  waits for a message box of process PID, prints
//                                             its caption, text and icon, presses the button
// Texts are printed as the program has them (code page 936). Exit code 0 on success, 1 when the
// window or box did not appear, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/uidriver/UiDriver.h"

namespace {
constexpr DWORD kDefaultTimeoutMs = 10000;

int Usage() {
  std::fprintf(stderr, "usage: uidriver wait|click|children|answer ...\n");
  return 2;
}

DWORD TimeoutArg(int argc, char** argv, int index) {
  return argc > index ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : kDefaultTimeoutMs;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string verb = argv[1];
  if (verb == "wait") {
    HWND window = uidriver::WaitForWindow(argv[2], TimeoutArg(argc, argv, 3));
    if (!window) return 1;
    std::printf("%p\n", static_cast<void*>(window));
    return 0;
  }
  if (verb == "click" && argc >= 5) {
    HWND window = uidriver::WaitForWindow(argv[2], kDefaultTimeoutMs);
    if (!window) return 1;
    return uidriver::ClickAt(window, std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
  }
  if (verb == "children") {
    HWND window = uidriver::WaitForWindow(argv[2], kDefaultTimeoutMs);
    if (!window) return 1;
    for (const auto& c : uidriver::DescribeChildren(window)) {
      std::printf("%s %ld,%ld %ldx%ld %s %s \"%s\"\n", c.ClassName.c_str(), c.Bounds.left, c.Bounds.top,
                  c.Bounds.right - c.Bounds.left, c.Bounds.bottom - c.Bounds.top,
                  c.Visible ? "visible" : "hidden", c.Enabled ? "enabled" : "disabled", c.Text.c_str());
    }
    return 0;
  }
  if (verb == "answer" && argc >= 4) {
    const DWORD pid = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    const std::string answer = argv[3];
    const int button = answer == "yes" ? IDYES : answer == "no" ? IDNO : IDOK;
    uidriver::MessageBoxSeen box;
    if (!uidriver::WaitForMessageBox(pid, TimeoutArg(argc, argv, 4), box)) return 1;
    std::printf("%s: %s [%s]\n", box.Caption.c_str(), box.Text.c_str(), uidriver::IconName(box.Icon));
    return uidriver::AnswerMessageBox(box, button) ? 0 : 1;
  }
  return Usage();
}
