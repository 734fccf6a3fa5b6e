#pragma once
// The application: title, main form, message loop, pending messages and the default error report.
#include <exception>
#include <string>

#include <windows.h>

namespace ui {

class Form;

void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

void SetMainForm(Form* form);
Form* MainForm();

// Runs the message loop until the main form closes; returns the exit code.
int RunMessageLoop();
// Lets every window handle what is waiting in the queue, then returns.
void ProcessMessages();

// The cursor over every window of the program, whatever a control asks for; Default gives each
// control its own cursor back.
enum class ScreenCursor { Default, HourGlass };
void SetScreenCursor(ScreenCursor cursor);
ScreenCursor GetScreenCursor();

// The text of the default error report: a full stop is added when the text's last character
// sorts after "." (so texts ending in ".", "!" or a space are left as they are).
std::string ErrorReportText(const std::string& message);
// Shows the error in the default error report (title as caption, error icon, OK); the program
// goes on afterwards.
void ShowErrorReport(std::exception_ptr error);

// Tab and Shift+Tab move the focus between a form's tab stops; true when the key was used.
bool HandleTabKey(const MSG& msg);
// Enter and Escape that the control with the focus does not take itself, and typed characters
// (with or without Alt), are offered to every control of its form in turn; true when one used it.
bool HandleDialogKey(const MSG& msg);

}  // namespace ui
