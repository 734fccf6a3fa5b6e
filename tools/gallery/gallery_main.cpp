// The gallery's entry. Without arguments the person clicks through it. With --shots [FOLDER] it
// steps through its pages by itself, hovering the controls whose look needs the mouse, opening
// the dropdown menu and holding the repeat button, keeps a BMP of what the screen shows of each step
// (in FOLDER, by default the build tree's artifacts\gallery) and ends with the number of steps
// that went wrong: a capture that failed, a window that looks blank, a page that shows nothing
// of its own or the same as the page before, a menu that did not open, a held button that did
// not repeat.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "skin/SimpleTimer.h"
#include "tools/gallery/Gallery.h"
#include "tools/uidriver/UiDriver.h"
#include "ui/Application.h"

namespace {

// Lets the gallery run for a while: show timers, deferred repaints, hover states.
void Settle(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    ui::ProcessMessages();
    Sleep(10);
  }
}

RECT UnionWithWindow(RECT a, HWND window) {
  RECT r;
  if (window && IsWindowVisible(window) && GetWindowRect(window, &r)) UnionRect(&a, &a, &r);
  return a;
}

// A window nobody drew is one colour (or a few); a drawn one has many, none covering nearly all.
bool LooksBlank(const uidriver::Screenshot& shot) {
  std::unordered_map<unsigned, std::size_t> counts;
  for (unsigned p : shot.Pixels) ++counts[p];
  std::size_t most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return counts.size() < 16 || most * 100 > shot.Pixels.size() * 97;
}

// Whether under 1 % of the pixels differ: a page showing nothing of its own against the empty
// page area, or against the page before.
bool NearlySame(const uidriver::Screenshot& a, const uidriver::Screenshot& b) {
  if (a.Width != b.Width || a.Height != b.Height) return false;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) differing += a.Pixels[i] != b.Pixels[i];
  return differing * 100 < a.Pixels.size();
}

class Tour {
 public:
  Tour(gallery::GalleryForm& form, std::string folder) : form_(form), folder_(std::move(folder)) {}

  int Run() {
    CreateDirectoryA(folder_.c_str(), nullptr);
    // The page area with no page on it, to tell each page from.
    form_.ShowPage(-1);
    Settle(800);
    if (!CapturePageArea(empty_)) Problem("empty page area", "could not be captured");
    const auto& pages = gallery::GalleryForm::Pages();
    for (int i = 0; i < int(pages.size()); ++i) {
      form_.ShowPage(i);
      std::vector<POINT> points = form_.HoverPoints(i);
      if (points.empty()) points.push_back(AwayFromAll());
      for (std::size_t j = 0; j < points.size(); ++j) {
        SetCursorPos(points[j].x, points[j].y);
        Settle(400);
        Shoot(i + 1, pages[i].Name + (j ? "-hover" + std::to_string(j + 1) : std::string()), j == 0);
      }
      // Before the frame page: hiding its samples again would cost seconds on a display without
      // a window manager, where Wine waits for one to confirm each hide.
      if (i == gallery::GalleryForm::kButtonsPage) {
        ShootDropdownMenu(i + 1, std::string(pages[i].Name) + "-menu");
        ShootHeldButton(i + 1, std::string(pages[i].Name) + "-held");
      }
    }
    return problems_;
  }

 private:
  // A corner of the screen, away from every window.
  static POINT AwayFromAll() { return {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1}; }

  // What the screen shows of the gallery, its visible samples and an open menu.
  void Shoot(int number, const std::string& name, bool new_page) {
    RECT area;
    GetWindowRect(form_.Handle(), &area);
    for (HWND sample : form_.SampleWindows()) area = UnionWithWindow(area, sample);
    area = UnionWithWindow(area, FindWindowA("#32768", nullptr));  // a popup menu
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&area, &area, &screen);
    char file[64];
    std::snprintf(file, sizeof(file), "%02d-%s.bmp", number, name.c_str());
    const std::string path = folder_ + "\\" + file;
    uidriver::Screenshot shot;
    if (!uidriver::CaptureScreenRect(area.left, area.top, area.right - area.left, area.bottom - area.top, shot) ||
        !uidriver::SaveBmp(shot, path)) {
      Problem(name, "could not be captured and kept");
      return;
    }
    std::printf("gallery: shot %s\n", file);
    if (LooksBlank(shot)) Problem(name, "looks blank");
    if (!new_page) return;
    uidriver::Screenshot page;
    if (!CapturePageArea(page)) {
      Problem(name, "could not be captured");
    } else if (NearlySame(page, empty_)) {
      Problem(name, "shows nothing on its page");
    } else if (NearlySame(page, previous_)) {
      Problem(name, "shows the same as the page before");
    }
    previous_ = std::move(page);
  }

  // The menu runs a loop of its own: the shot is taken from a timer inside it, which then
  // closes the menu.
  void ShootDropdownMenu(int number, const std::string& name) {
    const POINT away = AwayFromAll();
    SetCursorPos(away.x, away.y);
    Settle(300);
    TMlSkinCustomButton& button = form_.DropdownButton();
    bool shot = false;
    TSimpleTimer timer;
    timer.SetInterval(400);
    timer.SetOneShot(true);
    timer.SetOnTimer([&](TSimpleTimer*) {
      shot = true;
      if (!FindWindowA("#32768", nullptr)) Problem(name, "did not open");
      Shoot(number, name, false);
      EndMenu();
    });
    timer.SetEnabled(true);
    // A press on the arrow at the right end; no release, which the menu would take as a click.
    PostMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.Width() - 6, button.Height() / 2));
    for (int waited = 0; !shot && waited < 5000; waited += 50) Settle(50);
    if (!shot) Problem(name, "was never shot");
    Settle(200);
  }

  // The repeat button held down for a while: its pressed colour, and the repeats it raised.
  void ShootHeldButton(int number, const std::string& name) {
    TMlSkinCustomButton& button = form_.RepeatButton();
    const LPARAM middle = MAKELPARAM(button.Width() / 2, button.Height() / 2);
    PostMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
    Settle(600);
    Shoot(number, name, false);
    PostMessageA(button.Handle(), WM_LBUTTONUP, 0, middle);
    Settle(100);
    if (form_.Repeats() == 0) Problem(name, "raised no OnCycleDownClick while held");
  }

  bool CapturePageArea(uidriver::Screenshot& shot) {
    const RECT r = form_.PageArea();
    return uidriver::CaptureScreenRect(r.left, r.top, r.right - r.left, r.bottom - r.top, shot);
  }

  void Problem(const std::string& name, const char* what) {
    std::fprintf(stderr, "gallery: %s %s\n", name.c_str(), what);
    ++problems_;
  }

  gallery::GalleryForm& form_;
  std::string folder_;
  uidriver::Screenshot empty_, previous_;
  int problems_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::SetApplicationTitle("Skin gallery");
  bool shots = false;
  std::string folder;
  for (int i = 1; i < __argc; ++i) {
    const std::string arg = __argv[i];
    if (arg == "--shots") {
      shots = true;
    } else if (shots && folder.empty()) {
      folder = arg;
    } else {
      std::fprintf(stderr, "usage: gallery [--shots [FOLDER]]\n");
      return 2;
    }
  }
  gallery::GalleryForm form;
  ui::SetMainForm(&form);
  if (!shots) {
    form.Show();
    return ui::RunMessageLoop();
  }
  if (folder.empty()) {
    CreateDirectoryA(uidriver::BuildTreePath("artifacts").c_str(), nullptr);
    folder = uidriver::BuildTreePath("artifacts\\gallery");
  }
  // The top-left corner leaves room for the frame samples on the right.
  form.SetPosition(ui::FormPosition::Designed);
  form.SetBounds(8, 8, form.Width(), form.Height());
  form.Show();
  const int problems = Tour(form, folder).Run();
  std::fflush(stdout);
  std::fflush(stderr);
  // The windows go with the process: on a display without a window manager, as the tour's is,
  // Wine waits two seconds for one to confirm each window taken off the screen.
  ExitProcess(UINT(problems));
}
