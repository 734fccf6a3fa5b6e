// vlt_testreg.dll - a COM server DLL for tests, test data of this tree; copies of it stand in
// for the product's shell extensions.
//
// DllRegisterServer leaves a mark in the registry: under HKLM\SOFTWARE\VltTestPieces\Registered
// (the 32-bit view, Wow6432Node on a 64-bit Windows) a REG_SZ value named after the DLL's full
// path, holding "registered". DllUnregisterServer removes that value. Both return S_OK, or
// SELFREG_E_CLASS when the registry refuses.
#include <windows.h>
#include <olectl.h>

namespace {
constexpr char kMarkKey[] = "SOFTWARE\\VltTestPieces\\Registered";
constexpr char kMarkData[] = "registered";
HMODULE g_module = nullptr;

bool OwnPath(char (&path)[MAX_PATH + 1]) {
  const DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
  return n > 0 && n < MAX_PATH;
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  char path[MAX_PATH + 1] = {};
  if (!OwnPath(path)) return SELFREG_E_CLASS;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMarkKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  const LSTATUS status = RegSetValueExA(key, path, 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(kMarkData), sizeof kMarkData);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  char path[MAX_PATH + 1] = {};
  if (!OwnPath(path)) return SELFREG_E_CLASS;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMarkKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return S_OK;
  RegDeleteValueA(key, path);
  RegCloseKey(key);
  return S_OK;
}
