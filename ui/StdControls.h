#pragma once
// Plain controls: system buttons and simple self-painted labels, links, a progress bar, a panel
// and a picture.
#include <cstdint>
#include <vector>

#include "ui/Control.h"

namespace ui {

class Button : public Control {
 public:
  explicit Button(Control* parent);

 protected:
  CreateParams GetCreateParams() override;
  void CommandNotify(WORD code) override;
};

class CheckBox : public Control {
 public:
  explicit CheckBox(Control* parent);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // Raised after every change of the ticked state.
  std::function<void(Control&)> OnChange;

 protected:
  CreateParams GetCreateParams() override;
  void HandleCreated() override;
  void CommandNotify(WORD code) override;

 private:
  bool checked_ = false;
};

// Text on the parent's colour, one line or word-wrapped.
class Label : public Control {
 public:
  explicit Label(Control* parent);
  void SetWordWrap(bool wrap) { word_wrap_ = wrap; Invalidate(); }

 protected:
  CreateParams GetCreateParams() override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;

 private:
  bool word_wrap_ = false;
};

// A label that reacts to a click: blue text, hand cursor.
class LinkButton : public Label {
 public:
  explicit LinkButton(Control* parent);

 protected:
  void MouseDown(MouseButton button, WPARAM keys, int x, int y) override;
  void MouseUp(MouseButton button, WPARAM keys, int x, int y) override;

 private:
  bool pressed_ = false;
};

class ProgressBar : public Control {
 public:
  explicit ProgressBar(Control* parent);
  int Value() const { return value_; }
  int MaxValue() const { return max_value_; }
  void SetValue(int value);
  void SetMaxValue(int max_value);

 protected:
  CreateParams GetCreateParams() override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;

 private:
  int value_ = 0;
  int max_value_ = 100;
};

// A plain container filled with its colour.
class Panel : public Control {
 public:
  explicit Panel(Control* parent);

 protected:
  CreateParams GetCreateParams() override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;
};

// A 32-bit picture with straight alpha (0xAARRGGBB, rows top down), stretched to the control and
// laid over the control's colour.
class Picture : public Control {
 public:
  explicit Picture(Control* parent);
  void SetPixels(int width, int height, std::vector<std::uint32_t> pixels);
  int PictureWidth() const { return picture_width_; }
  int PictureHeight() const { return picture_height_; }

 protected:
  CreateParams GetCreateParams() override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;
  void MouseUp(MouseButton button, WPARAM keys, int x, int y) override;

 private:
  int picture_width_ = 0, picture_height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace ui
