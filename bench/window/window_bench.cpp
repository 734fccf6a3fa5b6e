// Start-to-visible time of the installer window against a bare Win32 window program, measured in
// the same run under the same Wine: each round starts one program, waits until its window is
// on the screen (visible, and no longer held invisible by a layered start), closes it and waits
// for the process to end. Rounds alternate between the two programs. Prints figures; not a test.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/uidriver/UiDriver.h"

namespace {
constexpr int kRounds = 25;
constexpr DWORD kTimeoutMs = 20000;

struct Peer {
  const char* name;
  std::string path;
  const char* window_class;
  std::vector<double> ms;
  // Until the window was shown at all, while a layered start may still keep it invisible.
  std::vector<double> shown_ms;
};

HWND ShownWindow(const char* window_class, DWORD process_id, bool* shown_at_all = nullptr) {
  for (HWND w = FindWindowA(window_class, nullptr); w; w = FindWindowExA(nullptr, w, window_class, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != process_id || !IsWindowVisible(w)) continue;
    if (shown_at_all) *shown_at_all = true;
    const LONG ex = GetWindowLongA(w, GWL_EXSTYLE);
    BYTE alpha = 255;
    DWORD flags = 0;
    if ((ex & WS_EX_LAYERED) && GetLayeredWindowAttributes(w, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
        alpha == 0) {
      continue;  // still invisible
    }
    return w;
  }
  return nullptr;
}

bool Round(Peer& peer) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  uidriver::ChildProcess process;
  QueryPerformanceCounter(&start);
  if (!process.Start(peer.path)) return false;
  auto elapsed = [&] {
    QueryPerformanceCounter(&now);
    return double(now.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
  };
  HWND window = nullptr;
  bool shown = false, shownRecorded = false;
  const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
  while (!(window = ShownWindow(peer.window_class, process.Id(), &shown))) {
    if (shown && !shownRecorded) {
      peer.shown_ms.push_back(elapsed());
      shownRecorded = true;
    }
    if (GetTickCount64() > deadline) return false;
    Sleep(1);
  }
  const double visible = elapsed();
  if (!shownRecorded) peer.shown_ms.push_back(visible);
  peer.ms.push_back(visible);
  PostMessageA(window, WM_CLOSE, 0, 0);
  DWORD code = 0;
  if (!process.WaitForExit(kTimeoutMs, code)) process.Terminate();
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main() {
  Peer bare{"bare Win32 window", uidriver::BuildTreePath("bench\\window\\bare_window.exe"), "TVltBareWindow", {}};
  Peer installer{"installer window", uidriver::BuildTreePath("app\\VeltraDRMSetup.exe"), "TFrm_InstMain", {}};
  // One warm-up round each: the first start of a program under Wine loads more from disk.
  if (!Round(bare) || !Round(installer)) {
    std::fprintf(stderr, "window_bench: a program did not show its window\n");
    return 1;
  }
  bare.ms.clear();
  installer.ms.clear();
  bare.shown_ms.clear();
  installer.shown_ms.clear();
  for (int i = 0; i < kRounds; ++i) {
    if (!Round(bare) || !Round(installer)) {
      std::fprintf(stderr, "window_bench: a program did not show its window\n");
      return 1;
    }
  }
  for (const Peer* p : {&bare, &installer}) {
    std::printf("%-18s start to visible: median %7.1f ms  (min %.1f, max %.1f, %d rounds)\n", p->name, Median(p->ms),
                *std::min_element(p->ms.begin(), p->ms.end()), *std::max_element(p->ms.begin(), p->ms.end()),
                int(p->ms.size()));
  }
  std::printf("installer window shown, still held invisible by the skinned frame: median %.1f ms\n",
              Median(installer.shown_ms));
  std::printf("ratio installer / bare: %.2f (target <= 1.2)\n", Median(installer.ms) / Median(bare.ms));
  return 0;
}
