#pragma once
// The installer window: product picture, agreement box with its links, the Install button, and
// the progress bar and labels the installation uses.
#include <string>

#include "skin/SkinButtons.h"
#include "skin/SkinForm.h"
#include "skin/SkinNCControls.h"
#include "skin/SkinPanel.h"
#include "skin/SkinProgressBar.h"
#include "ui/Form.h"
#include "ui/StdControls.h"

class InstallStore;

class TFrm_InstMain : public ui::Form {
 public:
  TFrm_InstMain();

  // The all-users application data folder followed by "\VLTDRM\"; set once by FormCreate.
  const std::string& InstallDirectory() const { return install_directory_; }

 private:
  // The built-in skin images are there before the first control names one.
  struct SkinResources {
    SkinResources();
  } skin_resources_;

 public:
  // The skinned frame and its title-bar controls, in their creation order: the form registers
  // them in this order, which is the order they are painted in and offered a press.
  TMlSkinForm MlSkinForm1;
  TMlSkinSystemButton MlSkinSystemButton1;
  TMlSkinSystemButton MlSkinSystemButton2;
  TMlSkinNCLabel MlSkinNCLabel1;
  TMlSkinNCImage MlSkinNCImage1;

  TMlSkinPanel MlSkinPanel1;
  ui::Picture Image1;
  TMlSkinProgressBar PrgBar;
  TMlSkinLabel LbInf;
  TMlSkinLabel LbTip;
  TMlSkinCheckBox CBAccept;
  TMlURLButton lincese;
  TMlSkinLabel MlSkinLabel1;
  TMlURLButton MlURLButton1;
  TMlSkinCornerButton BtInst;

  void FormCreate();
  void CBAcceptChanged(ui::Control& sender);
  void Image1Click(ui::Control& sender);
  void linceseClick(ui::Control& sender);
  void MlURLButton1Click(ui::Control& sender);
  void BtInstClick(ui::Control& sender);

  // True while the installation runs.
  bool Installing() const { return installing_; }

 protected:
  void WndProc(ui::Message& message) override;

 private:
  // Gives the focus back to the control that had it, or to the first tab stop.
  void FocusControl();
  void SkinFrame();
  void LayOutControls();
  void LoadProductPicture();

  // The installation; BtInstClick runs it once at a time.
  void RunInstallation();
  // Downloads every file of one manifest section with progress; reports its own failure.
  bool DownloadSection(InstallStore& store, const std::string& section);
  // Downloads one file of the manifest into the Install directory; false when it did not come.
  bool Fetch(InstallStore& store, const std::string& name);
  // The product is installed and its three services run (stopped ones are started).
  bool CheckInstalled();
  // Whether the user asked to close the window during the run; the run asks at the points where
  // nothing is half written and ends there.
  bool CloseRequested() const;
  // The installing label hidden and the default cursor back: the end of every run that got past
  // the downloads, whether it failed or succeeded.
  void LeaveInstallingState();
  int Ask(const std::string& text, unsigned flags);
  void Warn(const std::string& text);

  std::string install_directory_;
  bool installing_ = false;
  bool close_requested_ = false;
  // The control that had the focus when the window was last deactivated.
  HWND last_focus_ = nullptr;
};

// The application's main form while the program runs.
extern TFrm_InstMain* Frm_InstMain;
