// The gallery's entry. Without arguments the person clicks through it. With --shots [FOLDER] it
// steps through its pages by itself, hovering the control of each page whose look needs the
// mouse and opening the dropdown menu once, keeps a BMP of what the screen shows of each step
// (in FOLDER, by default the build tree's artifacts\gallery) and ends with the number of steps
// that went wrong: a capture that failed, a page that looks blank or that did not change from
// the page before.
#include <windows.h>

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

RECT Union(RECT a, HWND window) {
  RECT r;
  if (window && IsWindowVisible(window) && GetWindowRect(window, &r)) UnionRect(&a, &a, &r);
  return a;
}

// A page nobody drew is one colour (or a few); a drawn page has many, none covering nearly all.
bool LooksBlank(const uidriver::Screenshot& shot) {
  std::unordered_map<unsigned, std::size_t> counts;
  for (unsigned p : shot.Pixels) ++counts[p];
  std::size_t most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return counts.size() < 16 || most * 100 > shot.Pixels.size() * 97;
}

class Tour {
 public:
  Tour(gallery::GalleryForm& form, std::string folder) : form_(form), folder_(std::move(folder)) {}

  int Run() {
    CreateDirectoryA(folder_.c_str(), nullptr);
    Settle(800);
    const auto& pages = gallery::GalleryForm::Pages();
    for (int i = 0; i < int(pages.size()); ++i) {
      form_.ShowPage(i);
      std::vector<POINT> points = form_.HoverPoints(i);
      if (points.empty()) points.push_back(AwayFromAll());
      for (std::size_t j = 0; j < points.size(); ++j) {
        SetCursorPos(points[j].x, points[j].y);
        Settle(700);
        Shoot(i + 1, pages[i].Name + (j ? "-hover" + std::to_string(j + 1) : std::string()), j == 0);
      }
    }
    ShootDropdownMenu(int(pages.size()) + 1);
    return problems_;
  }

 private:
  // A corner of the screen, away from every window.
  static POINT AwayFromAll() { return {GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1}; }

  // What the screen shows of the gallery, its visible samples and an open menu.
  void Shoot(int number, const std::string& name, bool new_page) {
    RECT area;
    GetWindowRect(form_.Handle(), &area);
    for (HWND sample : form_.SampleWindows()) area = Union(area, sample);
    area = Union(area, FindWindowA("#32768", nullptr));  // a popup menu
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
    std::printf("gallery: %s\n", file);
    if (LooksBlank(shot)) Problem(name, "looks blank");
    if (new_page && shot.Pixels == previous_.Pixels) Problem(name, "shows the same as the page before");
    previous_ = std::move(shot);
  }

  // The menu runs a loop of its own: the shot is taken from a timer inside it, which then
  // closes the menu.
  void ShootDropdownMenu(int number) {
    form_.ShowPage(2);
    const POINT away = AwayFromAll();
    SetCursorPos(away.x, away.y);
    Settle(300);
    TMlSkinCustomButton& button = form_.DropdownButton();
    bool shot = false;
    TSimpleTimer timer;
    timer.SetInterval(700);
    timer.SetOneShot(true);
    timer.SetOnTimer([&](TSimpleTimer*) {
      shot = true;
      if (!FindWindowA("#32768", nullptr)) Problem("dropdown-menu", "did not open");
      Shoot(number, "dropdown-menu", false);
      EndMenu();
    });
    timer.SetEnabled(true);
    // A press on the arrow at the right end; no release, which the menu would take as a click.
    PostMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.Width() - 6, button.Height() / 2));
    Settle(1500);
    if (!shot) Problem("dropdown-menu", "was never shot");
  }

  void Problem(const std::string& name, const char* what) {
    std::fprintf(stderr, "gallery: %s %s\n", name.c_str(), what);
    ++problems_;
  }

  gallery::GalleryForm& form_;
  std::string folder_;
  uidriver::Screenshot previous_;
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
  return problems;
}
