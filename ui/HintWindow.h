#pragma once
// The small pop-up that shows a control's hint (tool-tip): one line of text below and right of
// the cursor, never activated.
#include <string>

#include "ui/Control.h"

namespace ui {

class HintWindow : public Control {
 public:
  HintWindow();
  // Shows the text at the cursor, sized to it.
  void ShowAtCursor(const std::string& text);
  void Hide();
  bool Showing();

 protected:
  CreateParams GetCreateParams() override;
  bool PaintsItself() const override { return true; }
  void Paint(HDC dc, const RECT& update) override;
};

}  // namespace ui
