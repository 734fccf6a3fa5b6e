// The installer window: its skinned frame and controls, their settings, FormCreate, handlers.
#include "app/U_IntMain.h"

#include <windows.h>
#include <shellapi.h>

#include "app/Texts.h"
#include "gfx/Png.h"
#include "system/SysDir.h"

TFrm_InstMain* Frm_InstMain = nullptr;

namespace {
constexpr int kClientWidth = 321;
constexpr int kClientHeight = 353;
constexpr std::uint8_t kCommonAppDataKind = 34;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGray = RGB(128, 128, 128);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// The window's greens and the Install button's colours.
constexpr COLORREF kBodyGreen = 8571784;      // title band and body
constexpr COLORREF kLightGreen = 10212768;    // frame; the Install button and its border
constexpr COLORREF kButtonHot = 13603668;
constexpr COLORREF kButtonPressed = 8571784;
constexpr int kButtonRoundSize = 22;
constexpr char kProductPictureResource[] = "PRODUCTPICTURE";

void OpenWebPage(const char* path) {
  const std::string url = std::string(texts::kWebSite) + path;
  // A page that cannot be opened is not worth a message: the result is ignored.
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
}  // namespace

TFrm_InstMain::SkinResources::SkinResources() { CreateMlSkinResDM(); }

TFrm_InstMain::TFrm_InstMain()
    : ui::Form(texts::kFormClass),
      MlSkinForm1(*this),
      MlSkinSystemButton1(*this),
      MlSkinSystemButton2(*this),
      MlSkinNCLabel1(*this),
      MlSkinNCImage1(*this),
      MlSkinPanel1(this),
      Image1(&MlSkinPanel1),
      PrgBar(this),
      LbInf(this),
      LbTip(this),
      CBAccept(this),
      lincese(this),
      MlSkinLabel1(this),
      MlURLButton1(this),
      BtInst(this) {
  SetText(texts::kFormCaption);
  SetBorderStyle(ui::BorderStyle::Single);
  SetPosition(ui::FormPosition::ScreenCenter);
  SetFormStyle(ui::FormStyle::StayOnTop);
  SetIcon(LoadIconA(GetModuleHandleA(nullptr), "MAINICON"));
  SetClientSize(kClientWidth, kClientHeight);
  // The skinned frame keeps the window invisible for a while after its show: the controls'
  // windows are made in that while rather than before the show.
  SetControlWindowsAtFirstShow(true);
  // Closing while the installation runs ends it at its next safe point, then closes.
  OnCloseQuery = [this](ui::Form&, bool& can_close) {
    if (installing_) {
      close_requested_ = true;
      can_close = false;
    }
  };
  SkinFrame();
  LayOutControls();
  FormCreate();
}

void TFrm_InstMain::SkinFrame() {
  MlSkinForm1.FlatFrame = true;
  MlSkinForm1.TitlerColor = kBodyGreen;
  MlSkinForm1.Color = kBodyGreen;
  MlSkinForm1.KeepTitlerColor = true;
  MlSkinForm1.FrameColor = kLightGreen;
  MlSkinForm1.RoundWindow = false;
  MlSkinForm1.ActiveGradient = false;
  // The menu-bar settings have no effect: the window has no menu.
  TMlSkinMainMenu& menu = MlSkinForm1.MainMenu;
  menu.Pictures.SetImage("MlSkinFlatBtn");
  menu.Pictures.SetCount(3);
  menu.Pictures.SetNormal(0);
  menu.Pictures.SetHot(1);
  menu.Pictures.SetPressed(2);
  menu.Pictures.SetDisable(0);
  menu.HotColor = 11463932;
  menu.PressColor = 8184058;
  menu.Pos.SetAlign(caLeft);
  menu.Pos.SetXValue(5);
  menu.Pos.SetYValue(5);

  MlSkinNCImage1.SetPicture("icon");
  MlSkinNCImage1.Pos.SetAlign(caLeft);
  MlSkinNCImage1.Pos.SetXValue(2);
  MlSkinNCImage1.Pos.SetYValue(5);

  MlSkinNCLabel1.SetCaption(texts::kFormCaption);
  MlSkinNCLabel1.Pos.SetAlign(caLeft);
  MlSkinNCLabel1.Pos.SetXValue(20);
  MlSkinNCLabel1.Pos.SetYValue(8);
  MlSkinNCLabel1.Font().SetName("MS Sans Serif");
  MlSkinNCLabel1.Font().SetHeight(-11);
  MlSkinNCLabel1.Font().SetColor(kGray);
  MlSkinNCLabel1.Light.Active = false;

  MlSkinSystemButton2.Pos.SetUseDefault(false);
  MlSkinSystemButton2.SetKind(bkMinimize);
  MlSkinSystemButton2.Pos.SetAlign(caRight);
  MlSkinSystemButton2.Pos.SetXValue(68);
  MlSkinSystemButton2.Pos.SetYValue(-1);
  MlSkinSystemButton1.SetKind(bkClose);
  MlSkinSystemButton1.Pos.SetAlign(caRight);
  MlSkinSystemButton1.Pos.SetXValue(40);
  MlSkinSystemButton1.Pos.SetYValue(-1);
  for (TMlSkinSystemButton* button : {&MlSkinSystemButton2, &MlSkinSystemButton1}) {
    button->Picture.SetCount(3);
    button->Picture.SetNormal(0);
    button->Picture.SetHot(1);
    button->Picture.SetPressed(2);
    button->Picture.SetDisable(0);
  }
}

void TFrm_InstMain::LayOutControls() {
  MlSkinPanel1.SetName("MlSkinPanel1");
  MlSkinPanel1.SetBounds(110, 52, 108, 108);
  MlSkinPanel1.SetAlpha(0);
  MlSkinPanel1.SetBorderSides(0);

  Image1.SetName("Image1");
  Image1.SetBounds(0, 0, 108, 108);
  // The picture's see-through corners show the window's green, as the panel does.
  Image1.SetColor(kBodyGreen);
  Image1.SetCursor(ui::SystemCursor(IDC_HAND));
  Image1.SetHint(texts::kImageHint);
  Image1.OnClick = [this](ui::Control& sender) { Image1Click(sender); };
  LoadProductPicture();

  PrgBar.SetName("PrgBar");
  PrgBar.SetBounds(80, 180, 173, 17);
  PrgBar.SetBar_Progress("MlSkinBar_cur");
  PrgBar.SetBar_Background("MlSkinBar_base");
  PrgBar.Caption.Font = GetFont();
  PrgBar.SetVisible(false);

  for (TMlSkinLabel* label : {&LbInf, &LbTip}) {
    label->SetAutoSize(false);
    label->SetAlpha(0);
    label->Light.SetActive(false);
  }
  LbInf.SetName("LbInf");
  LbInf.SetBounds(80, 184, 177, 13);
  LbInf.SetCaption(texts::kInstallingText);
  LbInf.SetVisible(false);

  LbTip.SetName("LbTip");
  LbTip.SetBounds(80, 208, 189, 13);
  LbTip.GetFont().SetColor(kWhite);
  LbTip.SetCaption(texts::kTipText);
  LbTip.SetVisible(false);

  CBAccept.SetName("CBAccept");
  CBAccept.SetBounds(80, 236, 49, 17);
  CBAccept.SetPictures("MlSkinCheckBox");
  CBAccept.Light.SetActive(false);
  CBAccept.SetText(texts::kAcceptText);
  CBAccept.SetTabOrder(1);
  CBAccept.OnChanged = [this](ui::Control& sender) { CBAcceptChanged(sender); };

  for (TMlURLButton* link : {&lincese, &MlURLButton1}) {
    link->SetAlpha(0);
    link->SetAutoInvalidate(true);
    link->Light.SetActive(false);
    link->GetFont().SetColor(kBlue);
    link->FontHot = link->GetFont();
  }
  lincese.SetName("lincese");
  lincese.SetBounds(128, 238, 48, 13);
  lincese.SetCaption(texts::kLicenceLinkText);
  lincese.OnClick = [this](ui::Control& sender) { linceseClick(sender); };

  MlSkinLabel1.SetName("MlSkinLabel1");
  MlSkinLabel1.SetBounds(178, 238, 12, 13);
  MlSkinLabel1.SetAlpha(0);
  MlSkinLabel1.SetAutoInvalidate(true);
  MlSkinLabel1.Light.SetActive(false);
  MlSkinLabel1.SetCaption(texts::kAndText);

  MlURLButton1.SetName("MlURLButton1");
  MlURLButton1.SetBounds(192, 238, 48, 13);
  MlURLButton1.SetCaption(texts::kPrivacyLinkText);
  MlURLButton1.OnClick = [this](ui::Control& sender) { MlURLButton1Click(sender); };

  BtInst.SetName("BtInst");
  BtInst.SetBounds(56, 276, 217, 45);
  BtInst.SetColor(kLightGreen);  // no effect while the button is transparent
  BtInst.SetNormalColor(kLightGreen);
  BtInst.SetHotColor(kButtonHot);
  BtInst.SetPressedColor(kButtonPressed);
  BtInst.SetBorderColor(kLightGreen);
  BtInst.SetBorderSides(kAllSides);
  BtInst.SetRoundFrame(true);
  BtInst.SetRoundSize(kButtonRoundSize);
  BtInst.SetPressedOffset(0);
  BtInst.SetCaptionVisible(true);
  BtInst.GetFont() = GetFont();
  BtInst.GetFont().SetColor(kWhite);
  BtInst.HotFont = BtInst.GetFont();
  BtInst.SetText(texts::kInstallButtonText);
  BtInst.SetEnabled(false);
  BtInst.SetTabOrder(8);
  BtInst.OnClick = [this](ui::Control& sender) { BtInstClick(sender); };
}

void TFrm_InstMain::LoadProductPicture() {
  // The picture travels in the program as a PNG resource.
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, kProductPictureResource, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  TPngImage png;
  DecodePng(data, SizeofResource(module, found), png);
  const TBitmap32& bitmap = png.Bitmap;
  std::vector<std::uint32_t> pixels(bitmap.Bits(), bitmap.Bits() + std::size_t(bitmap.Width()) * bitmap.Height());
  Image1.SetPixels(bitmap.Width(), bitmap.Height(), std::move(pixels));
}

void TFrm_InstMain::FormCreate() {
  install_directory_ = GetSpecialFolderPath(kCommonAppDataKind) + texts::kInstallSubfolder;
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TFrm_InstMain::WndProc(ui::Message& m) {
  // The focus lives on a control of the window: it comes back where it was when the window is
  // activated again, and starts on the first tab stop (the agreement box). The window may be
  // activated while still hidden (FormCreate makes it topmost), so showing it counts too.
  switch (m.Msg) {
    case WM_ACTIVATE:
      if (LOWORD(m.WParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        last_focus_ = focus && IsChild(Handle(), focus) ? focus : nullptr;
        break;
      }
      ui::Form::WndProc(m);
      FocusControl();
      m.Result = 0;
      return;
    case WM_SHOWWINDOW:
      ui::Form::WndProc(m);
      if (m.WParam && GetActiveWindow() == Handle()) FocusControl();
      return;
    default:
      break;
  }
  ui::Form::WndProc(m);
}

void TFrm_InstMain::FocusControl() {
  if (last_focus_ && IsWindow(last_focus_) && IsWindowEnabled(last_focus_) && IsWindowVisible(last_focus_)) {
    ::SetFocus(last_focus_);
  } else if (CBAccept.CanFocus()) {
    CBAccept.SetFocus();
  }
}

void TFrm_InstMain::CBAcceptChanged(ui::Control&) {
  // While the installation runs, the button is the installation's: ticking the box again must
  // not offer a second run.
  if (!installing_) BtInst.SetEnabled(CBAccept.Checked());
  LbTip.SetVisible(CBAccept.Checked());
}

void TFrm_InstMain::Image1Click(ui::Control&) { OpenWebPage(texts::kProductPagePath); }
void TFrm_InstMain::linceseClick(ui::Control&) { OpenWebPage(texts::kLicencePagePath); }
void TFrm_InstMain::MlURLButton1Click(ui::Control&) { OpenWebPage(texts::kPrivacyPagePath); }

void TFrm_InstMain::BtInstClick(ui::Control&) {
  if (installing_) return;
  installing_ = true;
  close_requested_ = false;
  {
    // Cleared on every way out, an error shown by the default report included.
    struct RunningFlag {
      bool& flag;
      ~RunningFlag() { flag = false; }
    } running{installing_};
    RunInstallation();
  }
  if (close_requested_) Close();
}
