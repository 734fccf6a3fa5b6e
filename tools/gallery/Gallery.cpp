// The gallery's window and its pages: every control of the skin toolkit, built with the options
// each shows, and the frame samples.
#include "tools/gallery/Gallery.h"

#include <algorithm>

#include "gfx/Polygon.h"
#include "skin/SkinRes.h"

namespace gallery {

namespace {
constexpr int kClientWidth = 720;
constexpr int kClientHeight = 470;
constexpr int kPageLeft = 8, kPageTop = 42;
// Pages fill the client area below the tab row: 720 - 2 * 8 = 704 wide and 470 - 42 - 8 = 420
// high.
constexpr int kPageWidth = kClientWidth - 2 * kPageLeft, kPageHeight = kClientHeight - kPageTop - 8;
constexpr COLORREF kNoteColor = RGB(80, 80, 80);
constexpr COLORREF kHeadingColor = RGB(20, 60, 130);
constexpr COLORREF kBlue = RGB(60, 120, 220);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kDark = RGB(40, 50, 80);
constexpr char kIconImage[] = "MlSkinMsgIcon_Info";  // 32 x 32: small enough to see every fill type
constexpr char kLongPath[] = "C:\\ProgramData\\VLTDRM\\components\\driver\\x64\\VltGuard.inf";
constexpr char kTitle[] = "Skin gallery: every control of the skin toolkit in its options and states";

// Indexes tabs_, pages_ and hoverTargets_, in the same order as Pages().
enum Page { kPanels, kLabels, kButtons, kBars, kChecks, kFrame };
// Keeps the header's page number for the buttons page in step with this enum.
static_assert(kButtons == GalleryForm::kButtonsPage);

// AutoSize is turned off before the bounds are set, so the given size is kept instead of the label
// taking its text's size.
void SetFixedSize(TMlSkinCustomLabel& label, int x, int y, int w, int h) {
  label.SetAutoSize(false);
  label.SetBounds(x, y, w, h);
}
}  // namespace

SkinResources::SkinResources() { CreateMlSkinResDM(); }

// Built once on first call; the second string of each pair is the text of the page's tab.
const std::vector<GalleryForm::PageInfo>& GalleryForm::Pages() {
  static const std::vector<PageInfo> pages = {
      {"panels", "Panels"},   {"labels", "Labels"},         {"buttons", "Buttons"},
      {"bars", "Bars, sliders"}, {"checks", "Check box, links"}, {"frame", "Frame, title bar"},
  };
  return pages;
}

GalleryForm::GalleryForm()
    : ui::Form("TFrm_SkinGallery"),
      skin_(*this),
      close_(*this),
      maximize_(*this),
      minimize_(*this),
      about_(*this),
      title_(*this),
      icon_(*this) {
  SetText("Skin gallery");
  SetBorderStyle(ui::BorderStyle::Sizeable);
  SetPosition(ui::FormPosition::ScreenCenter);
  SetClientSize(kClientWidth, kClientHeight);
  // Control windows are made at the first show, not with the form's window.
  SetControlWindowsAtFirstShow(true);
  // The toolkit's own defaults otherwise: round corners, the title-to-body gradient, frame lines.
  skin_.Options.DragFullWindows = wkActive;
  BuildTitleBar();

  // Each page gets a tab button and a hidden panel. Tabs sit at x = 8 + i * 118 and are 112 wide,
  // so the sixth spans 598 to 710, inside the 720-pixel client area.
  for (std::size_t i = 0; i < Pages().size(); ++i) {
    auto& tab = Make<TMlSkinCornerButton>(this);
    tab.SetBounds(kPageLeft + int(i) * 118, 8, 112, 28);
    tab.SetText(Pages()[i].Tab);
    // All tabs share group index 1; ShowPage keeps the current page's tab down.
    tab.SetGroupIndex(1);
    tab.SetRoundSize(8);
    tab.SetTabOrder(int(i));
    // i is captured by value, so each tab opens its own page.
    tab.OnClick = [this, i](ui::Control&) { ShowPage(int(i)); };
    tabs_.push_back(&tab);

    // Each page is a panel with the defaults (white at alpha 192, double border on all sides);
    // the controls on it show the panel's image behind them.
    auto& page = Make<TMlSkinPanel>(this);
    page.SetBounds(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    // Every page starts hidden; ShowPage makes one visible.
    page.SetVisible(false);
    pages_.push_back(&page);
  }
  // Sized before the Build functions, which push into these lists by page index.
  hoverTargets_.resize(Pages().size());
  BuildPanelsPage(*pages_[kPanels]);
  BuildLabelsPage(*pages_[kLabels]);
  BuildButtonsPage(*pages_[kButtons]);
  BuildBarsPage(*pages_[kBars]);
  BuildChecksPage(*pages_[kChecks]);
  BuildFramePage(*pages_[kFrame]);
  // Shows the first page and presses its tab.
  ShowPage(kPanels);
}

GalleryForm::~GalleryForm() = default;

void GalleryForm::BuildTitleBar() {
  close_.SetKind(bkClose);
  maximize_.SetKind(bkMaximize);
  minimize_.SetKind(bkMinimize);

  about_.Picture.SetImage("MlSkinFlatBtn");
  // The picture strip holds three cells.
  about_.Picture.SetCount(3);
  about_.Caption = "?";
  about_.CaptionOffset = {8, 4};
  about_.Pos.SetAlign(caRight);
  about_.Pos.SetXValue(126);
  about_.Pos.SetYValue(2);
  about_.Hint = "A caption button (TMlSkinNCButton): picture strip, caption and hint";
  // The caption button opens the frame page.
  about_.OnClick = [this](TMlSkinNCCtrlBase*) { ShowPage(kFrame); };

  title_.SetCaption(kTitle);
  title_.Pos.SetAlign(caLeft);
  title_.Pos.SetXValue(26);
  title_.Pos.SetYValue(7);
  // The caption is cut at 300 pixels with an ending ellipsis; the hint keeps the whole text.
  title_.MaxWidth = 300;
  title_.EllipsisPosition = epEndEllipsis;
  title_.Hint = kTitle;

  icon_.SetPicture("icon");
  icon_.Pos.SetAlign(caLeft);
  icon_.Pos.SetXValue(6);
  icon_.Pos.SetYValue(6);
}

TMlSkinLabel& GalleryForm::Note(ui::Control* parent, int x, int y, const std::string& text) {
  // Notes are grey labels without a glow; their 10 x 10 bounds are not a fixed size, since
  // AutoSize stays as the label sets it and the label takes its text's size.
  auto& label = Make<TMlSkinLabel>(parent);
  label.Light.SetActive(false);
  label.GetFont().SetColor(kNoteColor);
  label.SetBounds(x, y, 10, 10);
  label.SetCaption(text);
  return label;
}

TMlSkinLabel& GalleryForm::Heading(ui::Control* parent, int x, int y, const std::string& text) {
  auto& label = Note(parent, x, y, "");
  label.GetFont().SetColor(kHeadingColor);
  label.GetFont().SetStyle(ui::fsBold);
  // The caption is set last, after the colour and bold style, so the text is laid out in its final
  // font.
  label.SetCaption(text);
  return label;
}

void GalleryForm::BuildPanelsPage(TMlSkinPanel& page) {
  Heading(&page, 10, 8, std::string("BackgroundImage \"") + kIconImage + "\" (32 x 32) in each BackgroundFillType");
  const struct {
    TMlPngFillType type;
    const char* name;
  } fills[] = {{ftNormal, "ftNormal, offset 8, 8"}, {ftTile, "ftTile"}, {ftAutoStretch, "ftAutoStretch (nine-slice)"},
               {ftCenter, "ftCenter"}, {ftStretch, "ftStretch"}};
  int x = 10;
  // Five panels 128 wide at steps of 138: x = 10, 148, 286, 424, 562, the last ending at 690,
  // inside the 704-pixel page.
  for (const auto& fill : fills) {
    auto& panel = Make<TMlSkinPanel>(&page);
    panel.SetBounds(x, 28, 128, 92);
    // Opaque, so only the image and its fill type show, not what lies behind.
    panel.SetAlpha(255);
    panel.SetBackgroundImage(kIconImage);
    panel.SetBackgroundFillType(fill.type);
    panel.SetBackgroundOffsetX(8);
    panel.SetBackgroundOffsetY(8);
    Note(&page, x, 124, fill.name);
    x += 138;
  }

  Heading(&page, 10, 150, "Alpha: opacity of the fill Color (blue) over what lies behind; caption with CaptionVisible");
  x = 10;
  // The same blue at rising opacity, from fully see-through (0) to opaque (255).
  for (int alpha : {0, 64, 128, 192, 255}) {
    auto& panel = Make<TMlSkinPanel>(&page);
    panel.SetBounds(x, 170, 128, 50);
    panel.SetColor(kBlue);
    panel.SetAlpha(std::uint8_t(alpha));
    panel.SetCaption("Alpha " + std::to_string(alpha));
    panel.SetCaptionVisible(true);
    x += 138;
  }

  Heading(&page, 10, 236, "BorderSides, BorderColor, DoubleBorder; OnCustomDraw");
  struct Border {
    TSides sides;
    COLORREF color;
    bool doubleBorder;
    const char* name;
  };
  const Border borders[] = {{kAllSides, 14273466, true, "all sides, DoubleBorder"},
                            {sdLeft | sdBottom, RGB(220, 40, 40), true, "left + bottom, red"},
                            {sdTop | sdRight, kDark, false, "top + right, single line"},
                            {0, 0, false, "no sides"}};
  x = 10;
  for (const Border& b : borders) {
    auto& panel = Make<TMlSkinPanel>(&page);
    panel.SetBounds(x, 256, 128, 80);
    // An opaque tint, so that the white inner lines show.
    panel.SetColor(RGB(218, 228, 242));
    panel.SetAlpha(255);
    panel.SetBorderSides(b.sides);
    panel.SetBorderColor(b.color);
    panel.SetDoubleBorder(b.doubleBorder);
    Note(&page, x, 340, b.name);
    x += 138;
  }
  // x continues from the border loop: after four panels it is 10 + 4 * 138 = 562, the fifth slot.
  auto& custom = Make<TMlSkinPanel>(&page);
  custom.SetBounds(x, 256, 128, 80);
  custom.SetCaption("drawn by the owner");
  custom.SetCaptionVisible(true);
  custom.OnCustomDraw = [](TMlSkinCustomControl*, TBitmap32& canvas) {
    // A translucent orange diamond over the fill, under the border lines.
    const float w = float(canvas.Width()), h = float(canvas.Height());
    FillPolygon(canvas, {{w / 2, 6}, {w - 10, h / 2}, {w / 2, h - 6}, {10, h / 2}}, Color32(255, 140, 0, 150));
  };
  Note(&page, x, 340, "OnCustomDraw");
  Note(&page, 10, 372,
       "Every control starts its image with what lies behind it: these panels lie on the page panel, which lies on "
       "the form's gradient.");
}

void GalleryForm::BuildLabelsPage(TMlSkinPanel& page) {
  Heading(&page, 10, 8, "Alignment: horizontal x vertical (Alpha 48)");
  const struct {
    TAlignment a;
    const char* name;
  } horizontal[] = {{taLeftJustify, "Left"}, {taCenter, "Center"}, {taRightJustify, "Right"}};
  const struct {
    TVerticalAlignment a;
    const char* name;
  } vertical[] = {{taAlignTop, "Top"}, {taVerticalCenter, "VCenter"}, {taAlignBottom, "Bottom"}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      auto& label = Make<TMlSkinLabel>(&page);
      // Grid cells at x = 10 + col * 118 and y = 28 + row * 40; for example, row 2, col 2 sits at
      // (246, 108) with the caption "Right / Bottom".
      SetFixedSize(label, 10 + col * 118, 28 + row * 40, 112, 34);
      label.SetAlpha(48);
      label.SetColor(kBlue);
      label.Light.SetActive(false);
      label.SetAlignmentHorizontal(horizontal[col].a);
      label.SetAlignmentVertical(vertical[row].a);
      label.SetCaption(std::string(horizontal[col].name) + " / " + vertical[row].name);
    }
  }

  Heading(&page, 380, 8, "AutoSize: the label takes its text's size");
  auto& autoSized = Make<TMlSkinLabel>(&page);
  // Plain SetBounds rather than SetFixedSize, so AutoSize stays on and the label grows to its
  // text.
  autoSized.SetBounds(380, 28, 10, 10);
  autoSized.SetAlpha(48);
  autoSized.SetColor(kBlue);
  autoSized.Light.SetActive(false);
  autoSized.SetCaption("AutoSize, Alpha 48 shows the box");
  auto& opaque = Make<TMlSkinLabel>(&page);
  opaque.SetBounds(590, 28, 10, 10);
  // Not transparent: the label paints its own colour instead of what lies behind it.
  opaque.SetTransparent(false);
  opaque.SetColor(RGB(255, 244, 190));
  opaque.Light.SetActive(false);
  opaque.SetCaption("Transparent off");

  Heading(&page, 380, 52, "WordWap (100 x 40): top, vertically centred, bottom");
  int x = 380;
  // Three 100 x 40 boxes at x = 380, 488 and 596; the last ends at 696.
  for (TVerticalAlignment vertical : {taAlignTop, taVerticalCenter, taAlignBottom}) {
    auto& wrapped = Make<TMlSkinLabel>(&page);
    SetFixedSize(wrapped, x, 72, 100, 40);
    wrapped.SetAlpha(48);
    wrapped.SetColor(kBlue);
    wrapped.Light.SetActive(false);
    wrapped.SetWordWap(true);
    wrapped.SetAlignmentVertical(vertical);
    wrapped.SetCaption("A long caption breaks at words.");
    x += 108;
  }

  Heading(&page, 380, 120, "EllipsisPosition in 220 pixels");
  const struct {
    TEllipsisPosition e;
    const char* name;
  } ellipses[] = {{epNone, "epNone"}, {epPathEllipsis, "epPathEllipsis"}, {epEndEllipsis, "epEndEllipsis"},
                  {epWordEllipsis, "epWordEllipsis"}};
  int y = 140;
  // The same long path in four 220-pixel labels at y = 140, 160, 180 and 200, each with its mode
  // named at x = 606.
  for (const auto& e : ellipses) {
    auto& label = Make<TMlSkinLabel>(&page);
    SetFixedSize(label, 380, y, 220, 16);
    label.SetAlpha(48);
    label.SetColor(kBlue);
    label.Light.SetActive(false);
    label.SetEllipsisPosition(e.e);
    label.SetCaption(kLongPath);
    Note(&page, 606, y + 1, e.name);
    y += 20;
  }

  Heading(&page, 10, 236, "RoundBackground (RoundSize, Alpha)");
  const struct {
    int round;
    int alpha;
    COLORREF color;
  } rounds[] = {{5, 255, kBlue}, {14, 255, RGB(60, 160, 90)}, {5, 96, kBlue}};
  x = 10;
  for (const auto& r : rounds) {
    auto& label = Make<TMlSkinLabel>(&page);
    SetFixedSize(label, x, 256, 150, 30);
    label.SetRoundBackground(true);
    label.SetRoundSize(r.round);
    label.SetAlpha(std::uint8_t(r.alpha));
    label.SetColor(r.color);
    label.Light.SetActive(false);
    label.GetFont().SetColor(kWhite);
    label.SetAlignmentHorizontal(taCenter);
    label.SetAlignmentVertical(taVerticalCenter);
    label.SetCaption("RoundSize " + std::to_string(r.round) + ", Alpha " + std::to_string(r.alpha));
    x += 160;
  }

  Heading(&page, 10, 300, "Light: a glow behind the text (dark round background to show it)");
  const struct {
    bool on;
    COLORREF color;
    int radius;
    const char* name;
  } lights[] = {{false, 0, 1, "Light off"}, {true, 16777214, 1, "Light on (default)"},
                {true, RGB(255, 220, 0), 2, "Light yellow, BlurRadius 2"}};
  x = 10;
  for (const auto& l : lights) {
    auto& label = Make<TMlSkinLabel>(&page);
    SetFixedSize(label, x, 320, 150, 30);
    label.SetRoundBackground(true);
    label.SetAlpha(255);
    label.SetColor(kDark);
    label.Light.SetActive(l.on);
    // Colour and radius are set even when the glow is off, so each label differs only in what its
    // row names.
    label.Light.SetColor(l.color);
    label.Light.SetBlurRadius(l.radius);
    label.SetAlignmentHorizontal(taCenter);
    label.SetAlignmentVertical(taVerticalCenter);
    label.SetCaption(l.name);
    x += 160;
  }
}

void GalleryForm::BuildButtonsPage(TMlSkinPanel& page) {
  Heading(&page, 10, 8, "TMlSkinCornerButton: shapes (hover for HotColor, hold for PressedColor)");
  struct Shape {
    const char* caption;
    std::function<void(TMlSkinCornerButton&)> set;
  };
  // Each entry pairs a caption with the one setting it shows; "defaults" changes nothing.
  const Shape shapes[] = {
      {"defaults", [](TMlSkinCornerButton&) {}},
      {"RoundSize 4", [](TMlSkinCornerButton& b) { b.SetRoundSize(4); }},
      {"BorderWidth 2", [](TMlSkinCornerButton& b) { b.SetBorderWidth(2); }},
      {"Corners TL+BR", [](TMlSkinCornerButton& b) { b.SetCorners(TopLeft | BottomRight); }},
      {"Sides T+B", [](TMlSkinCornerButton& b) { b.SetBorderSides(sdTop | sdBottom); }},
      {"Alpha 96", [](TMlSkinCornerButton& b) { b.SetNormalColor(kBlue); b.SetAlpha(96); }},
      {"Down", [](TMlSkinCornerButton& b) { b.SetDown(true); }},
  };
  int x = 10;
  // Seven buttons 92 wide at steps of 98: x = 10 to 598, the last ending at 690.
  for (const Shape& s : shapes) {
    auto& button = Make<TMlSkinCornerButton>(&page);
    button.SetBounds(x, 28, 92, 32);
    button.SetText(s.caption);
    s.set(button);
    x += 98;
  }

  Heading(&page, 10, 76, "Image and HotImage, WordWrap, PressedOffset, disabled");
  auto& imaged = Make<TMlSkinCornerButton>(&page);
  imaged.SetBounds(10, 96, 150, 44);
  imaged.SetImage(kIconImage);
  imaged.SetHotImage("MlSkinMsgIcon_OK");
  imaged.ImageOffset.SetX(6);
  imaged.ImageOffset.SetY(6);
  imaged.CaptionOffset.SetX(34);
  imaged.SetText("Image / HotImage");
  // The page's hover point is this button's centre, where the hot image appears.
  hoverTargets_[kButtons].push_back(&imaged);
  const char* longCaption = "WordWrap: a caption too long for one line";
  auto& wrapped = Make<TMlSkinCornerButton>(&page);
  wrapped.SetBounds(170, 96, 150, 44);
  wrapped.SetWordWrap(true);
  wrapped.SetText(longCaption);
  // The same long caption as wrapped, without word wrap, to compare the two.
  auto& single = Make<TMlSkinCornerButton>(&page);
  single.SetBounds(330, 96, 150, 44);
  single.SetText(longCaption);
  auto& offset = Make<TMlSkinCornerButton>(&page);
  offset.SetBounds(490, 96, 100, 44);
  offset.SetPressedOffset(3);
  offset.SetText("PressedOffset 3");
  auto& disabled = Make<TMlSkinCornerButton>(&page);
  disabled.SetBounds(598, 96, 88, 44);
  disabled.SetText("Disabled");
  disabled.SetEnabled(false);
  Note(&page, 10, 142, "hovered: HotImage");
  Note(&page, 170, 142, "WordWrap on");
  Note(&page, 330, 142, "WordWrap off");

  Heading(&page, 10, 164, "TMlSkinCustomColorButton: square, rounded and smooth, rounded by a window region");
  const struct {
    bool round, smooth;
    const char* caption;
  } colors[] = {{false, true, "RoundFrame off"}, {true, true, "RoundFrame, SmoothRound"},
                {true, false, "RoundFrame, region"}};
  x = 10;
  for (const auto& c : colors) {
    auto& button = Make<TMlSkinCustomColorButton>(&page);
    button.SetBounds(x, 184, 150, 32);
    button.SetRoundFrame(c.round);
    button.SetSmoothRound(c.smooth);
    // Round frames get a 12-pixel round size; square ones get 3.
    button.SetRoundSize(c.round ? 12 : 3);
    button.SetBorderSides(kAllSides);
    button.SetText(c.caption);
    x += 160;
  }

  Heading(&page, 10, 232, "Behaviour: dropdown menu, OnCycleDownClick while held, groups, AllowAllUp");
  // reset replaces any menu held before; the items take ids 1 to 3, and the separator takes id 0.
  dropdownMenu_.reset(CreatePopupMenu());
  AppendMenuA(dropdownMenu_.get(), MF_STRING, 1, "First item");
  AppendMenuA(dropdownMenu_.get(), MF_STRING, 2, "Second item");
  AppendMenuA(dropdownMenu_.get(), MF_SEPARATOR, 0, nullptr);
  AppendMenuA(dropdownMenu_.get(), MF_STRING, 3, "Third item");
  auto& dropdown = Make<TMlSkinCornerButton>(&page);
  dropdown.SetBounds(10, 252, 150, 32);
  dropdown.SetText("Dropdown menu");
  dropdown.SetDropdownMenu(dropdownMenu_.get());
  dropdownButton_ = &dropdown;
  auto& chosen = Note(&page, 10, 290, "menu at left - 4, bottom - 4");
  // The menu's choice comes to the button's window as a command.
  dropdown.WindowProc = [&dropdown, &chosen, previous = dropdown.WindowProc](ui::Message& m) {
    // A menu's WM_COMMAND carries notification code 0 in the high word and the item id in the low
    // word; for example, "Second item" shows "chosen: item 2". Every message still reaches the
    // previous procedure.
    if (m.Msg == WM_COMMAND && HIWORD(m.WParam) == 0) {
      chosen.SetCaption("chosen: item " + std::to_string(LOWORD(m.WParam)));
    }
    previous(m);
  };

  auto& repeater = Make<TMlSkinCornerButton>(&page);
  repeater.SetBounds(170, 252, 150, 32);
  repeater.SetText("Hold: CycleDownClick");
  repeater.CycleDownClick = true;
  repeatButton_ = &repeater;
  auto& count = Note(&page, 170, 290, "OnCycleDownClick: 0");
  repeater.OnCycleDownClick = [this, &count](TMlSkinCustomButton*) {
    // repeats_ counts across all presses and is never reset.
    count.SetCaption("OnCycleDownClick: " + std::to_string(++repeats_));
  };

  x = 330;
  for (const char* name : {"One", "Two", "Three"}) {
    auto& member = Make<TMlSkinCornerButton>(&page);
    member.SetBounds(x, 252, 60, 32);
    member.SetText(name);
    member.SetGroupIndex(1);
    member.SetRoundSize(4);
    // Only the first group member, at x = 330, starts down; the others sit at 394 and 458.
    if (x == 330) member.SetDown(true);
    x += 64;
  }
  Note(&page, 330, 290, "GroupIndex 1: one is Down");
  auto& toggle = Make<TMlSkinCornerButton>(&page);
  toggle.SetBounds(536, 252, 100, 32);
  toggle.SetText("AllowAllUp");
  toggle.SetGroupIndex(2);
  // Alone in group 2 with AllowAllUp, the button can be released again, so it toggles.
  toggle.AllowAllUp = true;
  Note(&page, 536, 290, "toggles Down");
  Note(&page, 10, 320, "Hold the repeat button: OnCycleDownClick every 10 ms after the first 300 ms.");
  Note(&page, 10, 338, "A press released off the button does not click. Space clicks on release, Enter at once.");
  Note(&page, 10, 356, "Without OnClick, a press anywhere on the dropdown button opens its menu.");
}

void GalleryForm::BuildBarsPage(TMlSkinPanel& page) {
  Heading(&page, 10, 8, "Value 0 to 100, Caption");
  int y = 28;
  for (int value : {0, 25, 50, 75, 100}) {
    auto& bar = Make<TMlSkinProgressBar>(&page);
    bar.SetBounds(10, y, 240, 17);
    bar.SetValue(value);
    bar.Caption.SetText(std::to_string(value) + " %");
    // Five bars at y = 28, 52, 76, 100 and 124, one per value.
    y += 24;
  }

  Heading(&page, 300, 8, "Caption offset and glow, BarLeftRightSize");
  struct Variant {
    const char* name;
    std::function<void(TMlSkinProgressBar&)> set;
  };
  const Variant variants[] = {
      {"Caption OffsetX 70", [](TMlSkinProgressBar& b) { b.Caption.SetText("offset"); b.Caption.SetOffsetX(70); }},
      {"Caption.Light on", [](TMlSkinProgressBar& b) { b.Caption.SetText("glow"); b.Caption.Light.SetActive(true); }},
      {"BarLeftRightSize 0 (thirds)", [](TMlSkinProgressBar& b) { b.SetBarLeftRightSize(0); }},
      {"BarLeftRightSize 30 (thirds)", [](TMlSkinProgressBar& b) { b.SetBarLeftRightSize(30); }},
  };
  y = 28;
  for (const Variant& v : variants) {
    auto& bar = Make<TMlSkinProgressBar>(&page);
    bar.SetBounds(300, y, 200, 17);
    bar.SetValue(60);
    // The glow is switched off before each variant applies its setting, so only the "Caption.Light
    // on" bar glows.
    bar.Caption.Light.SetActive(false);
    v.set(bar);
    Note(&page, 510, y + 2, v.name);
    y += 24;
  }
  // After four variants y is 28 + 4 * 24 = 124, so this bar follows them.
  auto& narrow = Make<TMlSkinProgressBar>(&page);
  narrow.SetBounds(300, y, 28, 17);
  Note(&page, 340, y + 2, "28 pixels wide: under 30 nothing is drawn");

  Heading(&page, 10, 160, "Slider (TrackButton.Visible): drag the thumb, press the track (repeats), Home/End/arrows");
  struct Slider {
    const char* normal;
    const char* hot;
    bool alwaysShow;
    int offset, value;
    const char* name;
  };
  const Slider sliders[] = {
      {"MlSkinScrollbar_horzbar_normal", "MlSkinScrollbar_horzbar_highlight", true, 0, 40,
       "Normal and Hot thumb (hovered)"},
      {"MlSkinScrollbar_horzbar_normal", "", false, 0, 0, "AlwaysShow off: at 0 the thumb lies outside"},
      {"MlSkinScrollbar_horzbar_normal", "", true, 0, 0, "AlwaysShow on: kept inside the bar"},
      {"MlSkinSlider_dragBackground", "", true, 6, 100, "round thumb, Offset 6"},
  };
  y = 184;
  for (const Slider& s : sliders) {
    auto& slider = Make<TMlSkinProgressBar>(&page);
    slider.SetBounds(10, y, 300, 17);
    slider.TrackButton.SetNormal(s.normal);
    slider.TrackButton.SetHot(s.hot);
    slider.TrackButton.AlwaysShow = s.alwaysShow;
    slider.TrackButton.Offset = s.offset;
    slider.TrackButton.SetVisible(true);
    slider.SetValue(s.value);
    auto& value = Note(&page, 320, y + 2, "");
    // The name is copied into the lambda, and the value label is held by reference; OnChanged gets
    // its own copy of the lambda.
    auto show = [&value, name = std::string(s.name)](TMlSkinProgressBar* bar) {
      value.SetCaption("Value " + std::to_string(bar->Value()) + ": " + name);
    };
    // Called once here so the note shows the starting value before any change.
    show(&slider);
    slider.OnChanged = show;
    // Only the first slider becomes the page's hover point.
    if (hoverTargets_[kBars].empty()) hoverTargets_[kBars].push_back(&slider);
    y += 34;
  }
}

void GalleryForm::BuildChecksPage(TMlSkinPanel& page) {
  Heading(&page, 10, 8, "TMlSkinCheckBox (cells of \"MlSkinCheckBox\": unchecked, hot, checked, checked hot)");
  struct Box {
    const char* caption;
    bool checked, enabled, light, rightToLeft;
  };
  const Box boxes[] = {{"Unchecked", false, true, false, false},
                       {"Checked", true, true, false, false},
                       {"Disabled, unchecked", false, false, false, false},
                       {"Disabled, checked", true, false, false, false},
                       {"Light on (glow)", false, true, true, false},
                       {"Right to left", true, true, false, true}};
  auto& changes = Note(&page, 260, 30, "OnChanged: press a box or its caption, or Space");
  int y = 30;
  for (const Box& b : boxes) {
    auto& box = Make<TMlSkinCheckBox>(&page);
    box.SetBounds(10, y, 180, 17);
    box.SetText(b.caption);
    box.SetChecked(b.checked);
    box.SetEnabled(b.enabled);
    box.Light.SetActive(b.light);
    if (b.rightToLeft) box.SetBiDiMode(ui::BiDiMode::RightToLeft);
    // Each box updates the one shared note with its own caption and state.
    box.OnChanged = [&changes, &box](ui::Control&) {
      const char* state = box.Checked() ? "checked" : "unchecked";
      changes.SetCaption(std::string("OnChanged: \"") + box.Text() + "\" is " + state);
    };
    // Only the first box is a hover point for this page.
    if (hoverTargets_[kChecks].empty()) hoverTargets_[kChecks].push_back(&box);
    y += 24;
  }

  Heading(&page, 10, 190, "TMlURLButton: a label in FontHot while hovered, with the hand cursor");
  struct Link {
    const char* caption;
    COLORREF hot;
    unsigned hotStyle;
    bool light;
  };
  const Link links[] = {{"Same Font and FontHot: only the cursor changes", RGB(0, 0, 255), 0, false},
                        {"FontHot red and underlined", RGB(220, 0, 0), ui::fsUnderline, false},
                        {"Light on", RGB(0, 0, 255), 0, true}};
  y = 212;
  for (const Link& l : links) {
    auto& link = Make<TMlURLButton>(&page);
    link.SetBounds(10, y, 10, 10);
    // Alpha 0 draws no background behind the link's text.
    link.SetAlpha(0);
    link.Light.SetActive(l.light);
    link.GetFont().SetColor(RGB(0, 0, 255));
    // FontHot starts as a copy of the normal font, so it differs only in the colour and style set
    // next.
    link.FontHot = link.GetFont();
    link.FontHot.SetColor(l.hot);
    link.FontHot.SetStyle(l.hotStyle);
    link.SetCaption(l.caption);
    // Only the link with a hot style, the red underlined one, is a hover point.
    if (l.hotStyle) hoverTargets_[kChecks].push_back(&link);
    y += 22;
  }
}

void GalleryForm::BuildFramePage(TMlSkinPanel& page) {
  Heading(&page, 10, 8, "TMlSkinForm: this window shows the toolkit's defaults");
  const char* lines[] = {
      "RoundWindow: a region with 4 x 4 round corners.  ActiveGradient: the title colour runs into the body",
      "colour over GradientHeight 168, through the title band into the client area.  Frame lines: black at",
      "alpha 128 outside, white at alpha 176 inside (DoubleFrame).  Sizeable: the resize zones along the",
      "edges are HitTestWidth 5 wide.",
      "",
      "Title bar: the icon (TMlSkinNCImage) and the caption (TMlSkinNCLabel, MaxWidth 300 with end ellipsis,",
      "glow on, its whole text as hint) move the window when dragged; a caption button (TMlSkinNCButton, \"?\",",
      "with hint) comes here; minimise, maximise / restore and close are TMlSkinSystemButton.",
      "Double-click the title band: maximise, and again: restore.",
  };
  int y = 30;
  for (const char* line : lines) {
    // An empty line draws nothing but still moves the next line down by 18, leaving a gap.
    if (*line) Note(&page, 10, y, line);
    y += 18;
  }

  Heading(&page, 10, 204, "Options.DragFullWindows: what dragging the title band shows");
  const struct {
    TDragFullWindowsKind kind;
    const char* caption;
  } kinds[] = {{wkSystem, "wkSystem"}, {wkActive, "wkActive"}, {wkDisable, "wkDisable"}};
  int x = 10;
  for (const auto& k : kinds) {
    auto& button = Make<TMlSkinCornerButton>(&page);
    button.SetBounds(x, 224, 100, 28);
    button.SetText(k.caption);
    button.SetGroupIndex(1);
    // The button matching the current setting, wkActive from the constructor, starts down.
    button.SetDown(k.kind == skin_.Options.DragFullWindows);
    button.OnClick = [this, kind = k.kind](ui::Control&) { skin_.Options.DragFullWindows = kind; };
    x += 108;
  }
  Note(&page, 340, 230, "the system's setting / the whole window / an outline");

  Heading(&page, 10, 272, "Beside this window: three frames with other options");
  Note(&page, 10, 292, "1. The installer's frame: FlatFrame, square, no gradient, one flat colour (KeepTitlerColor).");
  Note(&page, 10, 310, "2. Frame lines and round corners, ActiveGradient, DoubleFrame; sizeable.");
  Note(&page, 10, 328, "3. KeepFrameColor red, DoubleFrame off, FramWidth 1: square bottom corners; TitleHeight 22.");

  const FrameSample::Options options[] = {
      {"1. Installer's frame", true, false, false, true, false, true, 2, 27, 8571784, 8571784, 10212768,
       ui::BorderStyle::Single, "FlatFrame, RoundWindow off,\nActiveGradient off, KeepTitlerColor"},
      {"2. Framed, round", false, true, true, false, false, true, 2, 27, RGB(255, 150, 60), RGB(250, 240, 230), 0,
       ui::BorderStyle::Sizeable, "frame lines, DoubleFrame,\nRoundWindow, ActiveGradient, sizeable"},
      {"3. KeepFrameColor", false, true, false, false, true, false, 1, 22, RGB(160, 200, 230), RGB(240, 244, 248),
       RGB(220, 0, 0), ui::BorderStyle::Single, "KeepFrameColor red, FramWidth 1,\nDoubleFrame off, TitleHeight 22"},
  };
  // The samples are made here without windows; ShowPage places and shows them only on the frame
  // page.
  for (const auto& o : options) samples_.push_back(std::make_unique<FrameSample>(o));
}

void GalleryForm::PlaceSamples() {
  RECT own;
  GetWindowRect(Handle(), &own);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int y = own.top;
  for (auto& sample : samples_) {
    // Right of the gallery with an 8-pixel gap, pulled back to fit the screen and never left of 0.
    // For example, on a 1920-pixel screen with a 270-wide sample, own.right 1500 gives 1508, and
    // own.right 1800 gives 1650.
    const int x = std::max(0, std::min(int(own.right) + 8, screenWidth - sample->Width()));
    sample->SetBounds(x, y, sample->Width(), sample->Height());
    // Samples are stacked downward from the gallery's top, 8 pixels apart.
    y += sample->Height() + 8;
  }
}

void GalleryForm::ShowPage(int index) {
  // -1 is accepted and hides every page; asking for the page already shown does nothing.
  if (index < -1 || index >= int(pages_.size()) || index == current_) return;
  if (current_ >= 0) {
    pages_[current_]->SetVisible(false);
    tabs_[current_]->SetDown(false);
  }
  current_ = index;
  if (index < 0) return;
  tabs_[index]->SetDown(true);
  pages_[index]->SetVisible(true);
  // The samples are placed and shown only once the gallery has a window, so the call from the
  // constructor creates no windows.
  if (index == kFrame && HandleAllocated()) {
    PlaceSamples();
    for (auto& sample : samples_) sample->Show();
  } else {
    for (auto& sample : samples_) {
      // Samples without windows are left alone, so hiding them never creates one.
      if (sample->HandleAllocated()) sample->SetVisible(false);
    }
  }
}

RECT GalleryForm::PageArea() {
  RECT r{kPageLeft, kPageTop, kPageLeft + kPageWidth, kPageTop + kPageHeight};
  // Maps the two corners of the client-relative page rectangle to the screen; for example, a
  // client origin at (100, 200) gives (108, 242, 812, 662).
  MapWindowPoints(Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::vector<POINT> GalleryForm::HoverPoints(int page) {
  std::vector<POINT> points;
  for (ui::Control* target : hoverTargets_[page]) {
    // The centre of each target, turned into screen coordinates.
    POINT p{target->Width() / 2, target->Height() / 2};
    ClientToScreen(target->Handle(), &p);
    points.push_back(p);
  }
  if (page == kFrame) {
    // The caption button (its hint shows) and the close button, in the title band.
    RECT r;
    GetWindowRect(Handle(), &r);
    const RECT about = about_.Bounds(), close = close_.Bounds();
    // The button bounds are taken from the window's top left, not from the client area.
    points.push_back({r.left + (about.left + about.right) / 2, r.top + (about.top + about.bottom) / 2});
    points.push_back({r.left + (close.left + close.right) / 2, r.top + (close.top + close.bottom) / 2});
  }
  return points;
}

std::vector<HWND> GalleryForm::SampleWindows() {
  std::vector<HWND> windows;
  for (auto& sample : samples_) {
    // Only samples that have a window and are visible are listed.
    if (sample->HandleAllocated() && IsWindowVisible(sample->Handle())) windows.push_back(sample->Handle());
  }
  return windows;
}

FrameSample::FrameSample(const Options& o)
    : ui::Form("TFrm_SkinGallerySample"), skin_(*this), close_(*this), title_(*this), description_(this) {
  SetText(o.Title);
  SetBorderStyle(o.Border);
  SetPosition(ui::FormPosition::Designed);
  SetControlWindowsAtFirstShow(true);
  skin_.FlatFrame = o.FlatFrame;
  skin_.RoundWindow = o.RoundWindow;
  skin_.ActiveGradient = o.ActiveGradient;
  skin_.KeepTitlerColor = o.KeepTitlerColor;
  skin_.KeepFrameColor = o.KeepFrameColor;
  skin_.DoubleFrame = o.DoubleFrame;
  skin_.FramWidth = o.FramWidth;
  skin_.TitleHeight = o.TitleHeight;
  skin_.TitlerColor = o.TitlerColor;
  skin_.Color = o.Color;
  skin_.FrameColor = o.FrameColor;
  // Every sample uses a gradient height of 100, whatever its options.
  skin_.GradientHeight = 100;
  // After the frame's sizes: the window is made with the frame they give.
  SetClientSize(256, 84);
  close_.SetKind(bkClose);
  title_.SetCaption(o.Title);
  // Centres the caption vertically by integer arithmetic: a title height of 27 gives 7, and 22
  // gives 4.
  title_.Pos.SetYValue((o.TitleHeight - 13) / 2);
  title_.Light.Active = false;
  description_.SetAutoSize(false);
  // Fills the 256 x 84 client area with an 8-pixel margin: 8 + 240 + 8 = 256 and 8 + 68 + 8 = 84.
  description_.SetBounds(8, 8, 240, 68);
  description_.SetAlpha(0);
  description_.SetBorderSides(0);
  description_.Light.SetActive(false);
  description_.SetWordWap(true);
  description_.SetCaption(o.Description);
}

}  // namespace gallery
