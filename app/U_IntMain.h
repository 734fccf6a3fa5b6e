#pragma once
// The installer window: product picture, agreement box with its links, the Install button, and
// the progress bar and labels the installation uses.
#include <string>

#include "ui/Form.h"
#include "ui/StdControls.h"

class TFrm_InstMain : public ui::Form {
 public:
  TFrm_InstMain();
  ~TFrm_InstMain() override;

  // The all-users application data folder followed by "\VLTDRM\"; set once by FormCreate.
  const std::string& InstallDirectory() const { return install_directory_; }

  ui::Panel MlSkinPanel1;
  ui::Picture Image1;
  ui::ProgressBar PrgBar;
  ui::Label LbInf;
  ui::Label LbTip;
  ui::CheckBox CBAccept;
  ui::LinkButton lincese;
  ui::Label MlSkinLabel1;
  ui::LinkButton MlURLButton1;
  ui::Button BtInst;

  void FormCreate();
  void CBAcceptChanged(ui::Control& sender);
  void Image1Click(ui::Control& sender);
  void linceseClick(ui::Control& sender);
  void MlURLButton1Click(ui::Control& sender);
  void BtInstClick(ui::Control& sender);

 private:
  void LayOutControls();
  void LoadProductPicture();

  std::string install_directory_;
};

// The application's main form while the program runs.
extern TFrm_InstMain* Frm_InstMain;
