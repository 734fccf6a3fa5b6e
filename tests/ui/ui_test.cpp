// The window framework's pieces that other modules lean on: shared timers, form translucency,
// the default error report, window-procedure hooks and tab order.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/StdControls.h"
#include "tests/support/WinTestSupport.h"
#include "ui/Timer.h"

namespace {

using vlttest::PumpFor;

TEST(Timer, SharedWindowLivesFromFirstTimerToLast) {
  // No timer may exist yet, so this fails if a timer from an earlier test in the same process is
  // still alive.
  ASSERT_EQ(ui::Timer::SharedWindow(), nullptr);
  auto first = std::make_unique<ui::Timer>();
  HWND window = ui::Timer::SharedWindow();
  ASSERT_NE(window, nullptr);
  {
    ui::Timer second;
    // A second timer reuses the window made for the first.
    EXPECT_EQ(ui::Timer::SharedWindow(), window);
  }
  // The window outlives the second timer while the first still exists.
  EXPECT_TRUE(IsWindow(window));
  first.reset();
  EXPECT_EQ(ui::Timer::SharedWindow(), nullptr);
  // Destroying the last timer destroys the shared window as well.
  EXPECT_FALSE(IsWindow(window));
}

TEST(Timer, RepeatsOneShotStopsAndZeroIntervalRefuses) {
  ui::Timer repeating, one_shot, zero;
  int repeats = 0, shots = 0, zeros = 0;
  repeating.OnTimer = [&](ui::Timer&) { ++repeats; };
  one_shot.OnTimer = [&](ui::Timer& t) {
    ++shots;
    EXPECT_FALSE(t.Enabled());  // switched off before the handler runs
  };
  zero.OnTimer = [&](ui::Timer&) { ++zeros; };
  repeating.SetInterval(20);
  one_shot.SetInterval(20);
  one_shot.SetOneShot(true);
  // With a zero interval, SetEnabled(true) does not start the timer.
  zero.SetInterval(0);
  repeating.SetEnabled(true);
  one_shot.SetEnabled(true);
  zero.SetEnabled(true);
  EXPECT_FALSE(zero.Running());
  PumpFor(300);
  // At 20 ms over 300 ms, three ticks are required, leaving slack for timer granularity.
  EXPECT_GE(repeats, 3);
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(zeros, 0);
  repeating.SetEnabled(false);
  const int stopped_at = repeats;
  // Once disabled, 100 more ms of pumping adds no ticks.
  PumpFor(100);
  EXPECT_EQ(repeats, stopped_at);
}

TEST(Form, AlphaBlendMakesTheWindowLayeredWithItsValue) {
  ui::Form form("TVltUiTestForm");
  form.SetBounds(10, 10, 200, 100);
  form.SetAlphaBlend(true);
  form.SetAlphaBlendValue(0);  // set before the window exists: taken over at creation
  form.Show();
  HWND window = form.Handle();
  BYTE alpha = 255;
  DWORD flags = 0;
  // Alpha blending shows up as WS_EX_LAYERED, with the value applied through the layered-window
  // attributes.
  ASSERT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
  ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 0);
  EXPECT_TRUE(flags & LWA_ALPHA);
  // On a live window the new value takes effect at once.
  form.SetAlphaBlendValue(200);
  ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  form.SetAlphaBlend(false);
  // Turning blending off removes the layered style.
  EXPECT_FALSE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST(Form, CentredFormKeepsItsClientSizeAndAnswersForItsIcon) {
  ui::Form form("TVltUiTestCentredForm");
  HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  form.SetIcon(icon);
  form.SetBorderStyle(ui::BorderStyle::Single);
  form.SetPosition(ui::FormPosition::ScreenCenter);
  // The size given is the client area; the frame is added around it.
  form.SetClientSize(300, 200);
  form.Show();
  HWND window = form.Handle();
  RECT client, r;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
  GetWindowRect(window, &r);
  // The window's centre must match the screen's centre within one pixel, which allows for odd
  // sizes rounding down.
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  for (const WPARAM size : {ICON_BIG, ICON_SMALL, ICON_SMALL2}) {
    // The form answers WM_GETICON with the same icon for all three sizes.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, size, 0)), icon) << "icon size " << size;
  }
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON)), icon);
  // Once shown, the form stays where it is put.
  form.SetBounds(20, 30, form.Width(), form.Height());
  // A second Show must not centre the form again.
  form.Show();
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
}

TEST(ErrorReport, AddsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  struct Case { const char* message; const char* shown; };
  const Case cases[] = {
      {"Cannot create file", "Cannot create file."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},          // "!" sorts before "."
      {"trailing space ", "trailing space "},
      {"", ""},
      {"\xCA\xA7\xB0\xDC", "\xCA\xA7\xB0\xDC."},  // GBK text: its bytes sort after "."
  };
  // ErrorReportText adds a full stop only when the last character sorts after '.': "Stop!" and a
  // trailing space stay as they are, the empty text stays empty, and the high bytes of the last
  // case get one.
  for (const Case& c : cases) EXPECT_EQ(ui::ErrorReportText(c.message), c.shown) << c.message;
}

// An error that escapes a handler is shown as a message box with the title as caption; the
// window goes on working.
TEST(ErrorReport, ShowsWhatEscapesAHandlerAndTheProgramGoesOn) {
  // The application title becomes the caption of the error box.
  ui::SetApplicationTitle("Report test");
  ui::Form form("TVltReportTestForm");
  form.SetBounds(10, 10, 200, 120);
  ui::Button button(&form);
  button.SetBounds(10, 10, 80, 24);
  int clicks = 0;
  button.OnClick = [&](ui::Control&) {
    ++clicks;
    throw std::runtime_error("Unable to write to C:\\x");
  };
  form.Show();

  std::string caption, text;
  std::atomic<bool> answered{false};
  const DWORD thread_id = GetCurrentThreadId();
  // The message box is modal inside SendMessageA, so another thread must find it and close it. It
  // polls every 10 ms, up to 500 times, for a dialog-class window owned by the test thread, reads
  // its caption and the text of item 0xFFFF, and posts a click to OK.
  std::thread answerer([&] {
    for (int i = 0; i < 500 && !answered; ++i) {
      HWND box = FindWindowA("#32770", nullptr);
      DWORD owner_thread = box ? GetWindowThreadProcessId(box, nullptr) : 0;
      if (box && owner_thread == thread_id) {
        char buffer[256] = {};
        GetWindowTextA(box, buffer, sizeof(buffer));
        caption = buffer;
        GetDlgItemTextA(box, 0xFFFF, buffer, sizeof(buffer));
        text = buffer;
        PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        answered = true;
      }
      Sleep(10);
    }
  });
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);  // runs the handler; the box is modal inside
  answerer.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(caption, "Report test");
  // The escaped error's message is shown with its full stop added.
  EXPECT_EQ(text, "Unable to write to C:\\x.");
  EXPECT_EQ(clicks, 1);
  // The form survives the error that escaped its handler.
  EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST(WindowProcHook, SeesMessagesFirstAndPassesThemOnThroughTheSavedProcedure) {
  ui::Form form("TVltHookTestForm");
  form.SetBounds(10, 10, 200, 120);
  std::vector<UINT> seen;
  // The current procedure is kept before it is replaced, so the hook can hand on what it does not
  // handle; without saved(m) the form's own processing would stop.
  ui::WindowProcedure saved = form.WindowProc;
  form.WindowProc = [&](ui::Message& m) {
    if (m.Msg == WM_APP + 7) seen.push_back(m.Msg);
    if (m.Msg == WM_APP + 8) {
      m.Result = 42;  // handled here, never reaches the form
      return;
    }
    saved(m);
  };
  form.Handle();
  // WM_APP + 8 is answered by the hook alone, so its 42 is what SendMessageA returns.
  EXPECT_EQ(SendMessageA(form.Handle(), WM_APP + 8, 0, 0), 42);
  SendMessageA(form.Handle(), WM_APP + 7, 0, 0);
  // Only WM_APP + 7 is recorded, once.
  EXPECT_EQ(seen, std::vector<UINT>{WM_APP + 7});
  // Default processing still happens behind the hook.
  EXPECT_TRUE(SetWindowTextA(form.Handle(), "hooked"));
  char text[32] = {};
  GetWindowTextA(form.Handle(), text, sizeof(text));
  EXPECT_STREQ(text, "hooked");
}

TEST(Form, ControlWindowsAtFirstShowComeAfterTheShowInTheirOrderAndTheFirstTabStopHasTheFocus) {
  ui::Form form("TVltLateControlsForm");
  form.SetBounds(10, 10, 300, 200);
  // Child controls get no window until the form's first show.
  form.SetControlWindowsAtFirstShow(true);
  ui::Label label(&form);
  ui::Button second(&form), first(&form);
  second.SetTabOrder(2);
  // Tab orders are set against the creation order: first is made after second but comes first in
  // tab order.
  first.SetTabOrder(1);
  label.SetBounds(10, 10, 60, 20);
  second.SetBounds(10, 40, 60, 20);
  first.SetBounds(10, 70, 60, 20);
  bool shown_without_controls = false;
  ui::WindowProcedure saved = form.WindowProc;
  form.WindowProc = [&](ui::Message& m) {
    // Records whether the label was still without a window when the form became visible.
    if (m.Msg == WM_SHOWWINDOW && m.WParam) shown_without_controls = !label.HandleAllocated();
    saved(m);
  };
  // This creates the form's own window only; the label below still has none.
  form.Handle();
  SetFocus(form.Handle());
  EXPECT_FALSE(label.HandleAllocated());
  form.Show();
  EXPECT_TRUE(shown_without_controls);
  ASSERT_TRUE(label.HandleAllocated() && second.HandleAllocated() && first.HandleAllocated());
  // Made in the order of the children: the first made is first among its siblings.
  EXPECT_EQ(GetWindow(form.Handle(), GW_CHILD), label.Handle());
  EXPECT_EQ(GetWindow(label.Handle(), GW_HWNDNEXT), second.Handle());
  // first has the lowest tab order, so it gets the focus at the first show although second was
  // made before it.
  EXPECT_TRUE(first.Focused());
}

TEST(Form, AHiddenControlGetsItsWindowAtItsFirstShowInItsPlaceAmongItsSiblings) {
  // Runs the same checks with deferred control windows and with control windows made alongside the
  // form.
  for (const bool atFirstShow : {true, false}) {
    SCOPED_TRACE(atFirstShow ? "control windows at the form's first show" : "control windows with the form's");
    ui::Form form("TVltHiddenControlsForm");
    form.SetBounds(10, 10, 300, 200);
    form.SetControlWindowsAtFirstShow(atFirstShow);
    ui::Label first(&form), hidden(&form), last(&form), hiddenLast(&form);
    for (ui::Label* label : {&hidden, &hiddenLast}) label->SetVisible(false);
    form.Show();
    ASSERT_TRUE(first.HandleAllocated() && last.HandleAllocated());
    EXPECT_FALSE(hidden.HandleAllocated());
    EXPECT_FALSE(hiddenLast.HandleAllocated());

    // Shown in the reverse of their creation order, yet each still takes its place in the order of
    // the form's children, as checked below.
    hiddenLast.SetVisible(true);
    hidden.SetVisible(true);
    ASSERT_TRUE(hidden.HandleAllocated() && hiddenLast.HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(hidden.Handle()));
    std::vector<HWND> order;
    for (HWND w = GetWindow(form.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
    EXPECT_EQ(order, (std::vector<HWND>{first.Handle(), hidden.Handle(), last.Handle(), hiddenLast.Handle()}));
  }
}

TEST(TabOrder, TabMovesTheFocusBetweenTabStopsInTheirOrder) {
  ui::Form form("TVltTabTestForm");
  form.SetBounds(10, 10, 300, 200);
  // Made as last, first, middle with tab orders 8, 1, 3, so Tab runs first, middle, last and then
  // wraps to first.
  ui::Button last(&form), first(&form), middle(&form);
  // A label is not a tab stop, so Tab never lands on it.
  ui::Label not_a_stop(&form);
  last.SetTabOrder(8);
  first.SetTabOrder(1);
  middle.SetTabOrder(3);
  last.SetBounds(10, 10, 60, 20);
  first.SetBounds(10, 40, 60, 20);
  middle.SetBounds(10, 70, 60, 20);
  not_a_stop.SetBounds(10, 100, 60, 20);
  form.Show();
  first.SetFocus();
  // Builds the Tab key-down for the focused window; the Shift state goes into the thread's
  // keyboard state, where HandleTabKey reads it, and each call must report the key handled.
  auto tab = [&](bool shift) {
    MSG msg{};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_TAB;
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(ui::HandleTabKey(msg));
  };
  tab(false);
  EXPECT_TRUE(middle.Focused());
  tab(false);
  EXPECT_TRUE(last.Focused());
  tab(false);
  EXPECT_TRUE(first.Focused());
  // Shift+Tab from first wraps back to the last tab stop.
  tab(true);
  EXPECT_TRUE(last.Focused());
  // A disabled control is passed over.
  middle.SetEnabled(false);
  first.SetFocus();
  tab(false);
  // With middle disabled, Tab from first goes straight to last.
  EXPECT_TRUE(last.Focused());
}

}  // namespace
