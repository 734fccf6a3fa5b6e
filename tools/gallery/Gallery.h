#pragma once
// The skin gallery: one window whose pages show every control of the skin toolkit in its
// options and states, each with a small caption saying what it shows, and three sample windows
// for the frame's own options. Not part of the installer.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/UniqueAny.h"
#include "skin/SkinButtons.h"
#include "skin/SkinForm.h"
#include "skin/SkinNCControls.h"
#include "skin/SkinPanel.h"
#include "skin/SkinProgressBar.h"
#include "ui/Form.h"

namespace gallery {

namespace detail {
inline void DestroyMenuHandle(HMENU menu) { ::DestroyMenu(menu); }
}  // namespace detail
using UniqueHmenu = UniqueAny<HMENU, detail::DestroyMenuHandle>;

// The built-in skin images are there before the first control names one.
struct SkinResources {
  SkinResources();
};

// A small skinned window showing one combination of the frame's options.
class FrameSample : public ui::Form {
 public:
  struct Options {
    const char* Title;
    bool FlatFrame, RoundWindow, ActiveGradient, KeepTitlerColor, KeepFrameColor, DoubleFrame;
    int FramWidth, TitleHeight;
    COLORREF TitlerColor, Color, FrameColor;
    ui::BorderStyle Border;
    const char* Description;
  };
  explicit FrameSample(const Options& options);

 private:
  SkinResources skinResources_;
  TMlSkinForm skin_;
  TMlSkinSystemButton close_;
  TMlSkinNCLabel title_;
  TMlSkinLabel description_;
};

class GalleryForm : public ui::Form {
 public:
  GalleryForm();
  ~GalleryForm() override;

  // The pages in their order: name (also the screenshot's) and tab caption.
  struct PageInfo {
    const char* Name;
    const char* Tab;
  };
  static const std::vector<PageInfo>& Pages();
  // The page with the dropdown button.
  static constexpr int kButtonsPage = 2;
  // -1: no page.
  void ShowPage(int index);
  // Where the pages lie, in screen coordinates.
  RECT PageArea();
  int CurrentPage() const { return current_; }

  // What the tour needs to show the states that take the mouse: the screen points to hover on
  // a page, one screenshot each (none: the page is shot with the mouse away), and the buttons
  // it presses.
  std::vector<POINT> HoverPoints(int page);
  TMlSkinCustomButton& DropdownButton() const { return *dropdownButton_; }
  // The button that repeats while held, and how many repeats it has raised.
  TMlSkinCustomButton& RepeatButton() const { return *repeatButton_; }
  int Repeats() const { return repeats_; }
  // The frame samples' windows, shown with the frame page.
  std::vector<HWND> SampleWindows();

 private:
  template <typename T>
  T& Make(ui::Control* parent) {
    auto control = std::make_unique<T>(parent);
    T& result = *control;
    controls_.push_back(std::move(control));
    return result;
  }
  TMlSkinLabel& Note(ui::Control* parent, int x, int y, const std::string& text);
  TMlSkinLabel& Heading(ui::Control* parent, int x, int y, const std::string& text);
  void BuildTitleBar();
  void BuildPanelsPage(TMlSkinPanel& page);
  void BuildLabelsPage(TMlSkinPanel& page);
  void BuildButtonsPage(TMlSkinPanel& page);
  void BuildBarsPage(TMlSkinPanel& page);
  void BuildChecksPage(TMlSkinPanel& page);
  void BuildFramePage(TMlSkinPanel& page);
  void PlaceSamples();

  SkinResources skinResources_;
  TMlSkinForm skin_;
  // The title-bar controls in their creation order, which is the order they are painted in.
  TMlSkinSystemButton close_, maximize_, minimize_;
  TMlSkinNCButton about_;
  TMlSkinNCLabel title_;
  TMlSkinNCImage icon_;

  std::vector<std::unique_ptr<ui::Control>> controls_;
  std::vector<TMlSkinCornerButton*> tabs_;
  std::vector<TMlSkinPanel*> pages_;
  std::vector<std::vector<ui::Control*>> hoverTargets_;
  TMlSkinCustomButton* dropdownButton_ = nullptr;
  TMlSkinCustomButton* repeatButton_ = nullptr;
  UniqueHmenu dropdownMenu_;
  std::vector<std::unique_ptr<FrameSample>> samples_;
  int current_ = -1;
  int repeats_ = 0;
};

}  // namespace gallery
