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

  // True while the installation runs.
  bool Installing() const { return installing_; }

 private:
  void LayOutControls();
  void LoadProductPicture();

  // The installation; BtInstClick runs it once at a time.
  void RunInstallation();
  // Downloads every file of one manifest section with progress; reports its own failure.
  bool DownloadSection(const std::string& section);
  // The product is installed and its three services run (stopped ones are started).
  bool CheckInstalled();
  // Ends a run at a point where nothing is half written: true when the user asked to close.
  bool StopForClose();
  // The end of every run that got past the downloads: label hidden, default cursor.
  void FailureTail();
  int Ask(const std::string& text, unsigned flags);
  void Warn(const std::string& text);

  std::string install_directory_;
  bool installing_ = false;
  bool close_requested_ = false;
};

// The application's main form while the program runs.
extern TFrm_InstMain* Frm_InstMain;
