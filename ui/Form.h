#pragma once
// A top-level window: caption, border, position on the screen, stay-on-top, closing.
#include "ui/Control.h"

namespace ui {

enum class BorderStyle { None, Single, Sizeable };
enum class FormPosition { Designed, ScreenCenter };
enum class FormStyle { Normal, StayOnTop };

class Form : public Control {
 public:
  explicit Form(std::string class_name);
  ~Form() override;

  void SetBorderStyle(BorderStyle style) { border_style_ = style; }
  BorderStyle GetBorderStyle() const { return border_style_; }
  void SetPosition(FormPosition position) { position_ = position; }
  void SetFormStyle(FormStyle style) { form_style_ = style; }
  FormStyle GetFormStyle() const { return form_style_; }
  // Given before the window is made: it is the icon of the form's window class, and the window
  // answers WM_GETICON with it. It is never sent with WM_SETICON, which under X sends the whole
  // icon to the display again, once for each size.
  void SetIcon(HICON icon) { icon_ = icon; }
  HICON Icon() const { return icon_; }

  // Translucency of the whole window (a layered window with one alpha value); off by default.
  void SetAlphaBlend(bool on);
  bool AlphaBlend() const { return alpha_blend_; }
  void SetAlphaBlendValue(BYTE value);
  BYTE AlphaBlendValue() const { return alpha_value_; }

  // Sizes the window so that its client area has this size.
  void SetClientSize(int width, int height);

  // With this set, the controls' windows are made at the first show, after the window itself
  // has been shown: a form that stays invisible a while after its show (a skin fading it in)
  // makes them meanwhile instead of before. Set before the window is made.
  void SetControlWindowsAtFirstShow(bool at_first_show) { control_windows_at_first_show_ = at_first_show; }

  void Show();
  // The control of this form that has the keyboard focus, or null.
  Control* ActiveControl() const;
  // Takes the focus away from the form's controls and gives it to the form itself (when the
  // focus lies in this form at all).
  void ClearActiveControl();
  // Set by a push button's click; 0 means none.
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int value) { modal_result_ = value; }

  // Closes the form; closing the application's main form ends the message loop.
  void Close();
  bool IsMainForm() const;

  std::function<void(Form&, bool& can_close)> OnCloseQuery;
  std::function<void(Form&)> OnClose;

 protected:
  CreateParams GetCreateParams() override;
  bool MakesChildWindowsWithItsOwn() const override { return !control_windows_at_first_show_ || shown_once_; }
  void HandleCreated() override;
  void WndProc(Message& message) override;

 private:
  void SelectNextControl(bool forward);
  // Outer size minus client size: the window's own, or the one it will get.
  SIZE FrameSize();
  // Where a window of this size goes: the screen's centre while a centred form waits for its
  // first show, else where it is.
  POINT OriginFor(int width, int height) const;
  void ApplyAlphaBlend();
  friend bool HandleTabKey(const MSG& msg);

  std::string class_name_;
  BorderStyle border_style_ = BorderStyle::Sizeable;
  FormPosition position_ = FormPosition::Designed;
  FormStyle form_style_ = FormStyle::Normal;
  HICON icon_ = nullptr;
  int client_width_ = -1, client_height_ = -1;
  bool shown_once_ = false;
  bool control_windows_at_first_show_ = false;
  int modal_result_ = 0;
  bool alpha_blend_ = false;
  BYTE alpha_value_ = 255;
};

// The form a control lies on (the top of its parent chain), or null.
Form* ParentForm(Control& control);

}  // namespace ui
