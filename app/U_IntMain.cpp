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
constexpr char kProductPictureResource[] = "PRODUCTPICTURE";

void OpenWebPage(const char* path) {
  const std::string url = std::string(texts::kWebSite) + path;
  // A page that cannot be opened is not worth a message: the result is ignored.
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
}  // namespace

TFrm_InstMain::TFrm_InstMain()
    : ui::Form(texts::kFormClass),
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
  // Closing while the installation runs ends it at its next safe point, then closes.
  OnCloseQuery = [this](ui::Form&, bool& can_close) {
    if (installing_) {
      close_requested_ = true;
      can_close = false;
    }
  };
  LayOutControls();
  FormCreate();
}

TFrm_InstMain::~TFrm_InstMain() { install_directory_.clear(); }

void TFrm_InstMain::LayOutControls() {
  MlSkinPanel1.SetName("MlSkinPanel1");
  MlSkinPanel1.SetBounds(110, 52, 108, 108);

  Image1.SetName("Image1");
  Image1.SetBounds(0, 0, 108, 108);
  Image1.SetCursor(LoadCursorA(nullptr, IDC_HAND));
  Image1.SetHint(texts::kImageHint);
  Image1.OnClick = [this](ui::Control& sender) { Image1Click(sender); };
  LoadProductPicture();

  PrgBar.SetName("PrgBar");
  PrgBar.SetBounds(80, 180, 173, 17);
  PrgBar.SetVisible(false);

  LbInf.SetName("LbInf");
  LbInf.SetBounds(80, 184, 177, 13);
  LbInf.SetText(texts::kInstallingText);
  LbInf.SetVisible(false);

  LbTip.SetName("LbTip");
  LbTip.SetBounds(80, 208, 189, 13);
  LbTip.SetText(texts::kTipText);
  LbTip.GetFont().SetColor(kWhite);
  LbTip.SetVisible(false);

  CBAccept.SetName("CBAccept");
  CBAccept.SetBounds(80, 236, 49, 17);
  CBAccept.SetText(texts::kAcceptText);
  CBAccept.SetTabOrder(1);
  CBAccept.OnChange = [this](ui::Control& sender) { CBAcceptChanged(sender); };

  lincese.SetName("lincese");
  lincese.SetBounds(128, 238, 48, 13);
  lincese.SetText(texts::kLicenceLinkText);
  lincese.OnClick = [this](ui::Control& sender) { linceseClick(sender); };

  MlSkinLabel1.SetName("MlSkinLabel1");
  MlSkinLabel1.SetBounds(178, 238, 12, 13);
  MlSkinLabel1.SetText(texts::kAndText);

  MlURLButton1.SetName("MlURLButton1");
  MlURLButton1.SetBounds(192, 238, 48, 13);
  MlURLButton1.SetText(texts::kPrivacyLinkText);
  MlURLButton1.OnClick = [this](ui::Control& sender) { MlURLButton1Click(sender); };

  BtInst.SetName("BtInst");
  BtInst.SetBounds(56, 276, 217, 45);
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
