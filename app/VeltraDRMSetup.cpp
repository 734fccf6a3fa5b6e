// The installer's entry: one instance per machine, then the window and its message loop.
#include <windows.h>
#include <objbase.h>

#include <exception>
#include <memory>

#include "app/Startup.h"
#include "app/Texts.h"
#include "app/U_IntMain.h"
#include "ui/Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystemFolder();
  // The installation blocks this, the only thread, for longer than Windows waits before it
  // swaps a window that does not read its messages for a frosted "not responding" copy and
  // offers to end the program half-way through installing the driver and services.
  DisableProcessWindowsGhosting();
  StartInSystemFolder();

  if (AnotherInstallerIsRunning()) {
    BringClientWindowForward();
    return 0;
  }

  ui::SetApplicationTitle(texts::kApplicationTitle);
  // Shell links and the GUID need COM on this, the program's only thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    std::unique_ptr<TFrm_InstMain> form;
    try {
      form = std::make_unique<TFrm_InstMain>();
      Frm_InstMain = form.get();
      ui::SetMainForm(form.get());
      form->Show();
    } catch (...) {
      ui::ShowErrorReport(std::current_exception());
    }
    if (form) ui::RunMessageLoop();
    Frm_InstMain = nullptr;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
