// Start-to-visible time of the installer window against two peers, measured in the same run
// under the same Wine: a bare Win32 window program, and the floor, a bare window that also does
// what the installer must do before its first paint (single-instance mutex, COM, the common
// application data folder, a layered start made visible by a 30 ms timer). Each round starts
// one program, waits until its window is on the screen (visible, and no longer held invisible
// by a layered start), closes it and waits for the process to end. Rounds go through the three
// programs in turn. Prints figures; not a test.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/uidriver/UiDriver.h"

namespace {
constexpr int kRounds = 41;
// Every poll asks the window server about the window, and the measured program needs the same
// server for each window it makes: polled every millisecond, a program that makes eleven windows
// waits behind the poller far more often than one that makes a single window (without any
// poller the installer's cost measured 4 ms where 1 ms polling gave 13-16). Every 4 ms the
// poller disturbs little; the error of up to 4 ms is the same for every program measured.
constexpr DWORD kPollMs = 4;
constexpr DWORD kTimeoutMs = 20000;

struct Peer {
  const char* name;
  std::string path;
  const char* window_class;
  std::vector<double> ms;
  // Until the window was shown at all, while a layered start may still keep it invisible.
  std::vector<double> shown_ms;
};

// The program's window of this class, shown or not, or null.
HWND FindProgramWindow(const char* window_class, DWORD process_id) {
  for (HWND w = FindWindowA(window_class, nullptr); w; w = FindWindowExA(nullptr, w, window_class, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process_id) return w;
  }
  return nullptr;
}

// Visible, and not held invisible by a layered start at alpha 0.
bool OnScreen(HWND window) { return IsWindowVisible(window) && uidriver::LayeredAlpha(window) != 0; }

// Once the window exists, a poll is two questions about it, not a search of all windows.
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
  bool shownRecorded = false;
  const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
  for (;;) {
    if (!window) window = FindProgramWindow(peer.window_class, process.Id());
    if (window) {
      if (OnScreen(window)) break;
      if (!shownRecorded && IsWindowVisible(window)) {
        peer.shown_ms.push_back(elapsed());
        shownRecorded = true;
      }
    }
    if (GetTickCount64() > deadline) return false;
    Sleep(kPollMs);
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

// The installer measured is the one this build tree makes, or the one named by the first argument
// (a path relative to the build tree: `make bench-window` names the release tree's exe).
int main(int argc, char** argv) {
  const std::string installerPath = argc > 1 ? argv[1] : "app\\VeltraDRMSetup.exe";
  Peer bare{"bare Win32 window", uidriver::BuildTreePath("bench\\window\\bare_window.exe"), "TVltBareWindow", {}};
  Peer floorWindow{"floor window", uidriver::BuildTreePath("bench\\window\\floor_window.exe"), "TVltFloorWindow", {}};
  Peer installer{"installer window", uidriver::BuildTreePath(installerPath), "TFrm_InstMain", {}};
  Peer* const peers[] = {&bare, &floorWindow, &installer};
  auto roundOfEach = [&] {
    for (Peer* p : peers)
      if (!Round(*p)) {
        std::fprintf(stderr, "window_bench: the %s did not show\n", p->name);
        return false;
      }
    return true;
  };
  // One warm-up round each: the first start of a program under Wine loads more from disk.
  if (!roundOfEach()) return 1;
  for (Peer* p : peers) {
    p->ms.clear();
    p->shown_ms.clear();
  }
  for (int i = 0; i < kRounds; ++i)
    if (!roundOfEach()) return 1;
  for (const Peer* p : peers) {
    std::printf("%-18s start to visible: median %7.1f ms  (min %.1f, max %.1f, %d rounds)\n", p->name, Median(p->ms),
                *std::min_element(p->ms.begin(), p->ms.end()), *std::max_element(p->ms.begin(), p->ms.end()),
                int(p->ms.size()));
  }
  std::printf("installer window shown, still held invisible by the skinned frame: median %.1f ms\n",
              Median(installer.shown_ms));
  std::printf("ratio installer / floor: %.2f (guard <= 1.5)\n", Median(installer.ms) / Median(floorWindow.ms));
  std::printf("ratio installer / bare:  %.2f\n", Median(installer.ms) / Median(bare.ms));
  std::printf("installer's own cost (installer - floor): %.1f ms\n",
              Median(installer.ms) - Median(floorWindow.ms));
  // The same figures from each round's pair (a floor start and the installer start right after
  // it), which a machine busy with other work disturbs less than the medians of the two series.
  std::vector<double> ratios, costs;
  for (std::size_t i = 0; i < installer.ms.size(); ++i) {
    ratios.push_back(installer.ms[i] / floorWindow.ms[i]);
    costs.push_back(installer.ms[i] - floorWindow.ms[i]);
  }
  std::printf("per round, median: installer / floor %.2f, installer - floor %.1f ms\n", Median(ratios),
              Median(costs));
  WIN32_FILE_ATTRIBUTE_DATA exe{};
  if (GetFileAttributesExA(installer.path.c_str(), GetFileExInfoStandard, &exe))
    std::printf("installer exe: %lu bytes (target <= 573440)\n", static_cast<unsigned long>(exe.nFileSizeLow));
  return 0;
}
