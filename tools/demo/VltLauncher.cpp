// Stand-in for the product's launcher, part of the demo product: the shortcuts point at it. It
// starts the client beside it.
#include <windows.h>
#include <shellapi.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  std::string client(path);
  client = client.substr(0, client.find_last_of('\\') + 1) + "VltClient.exe";
  return ShellExecuteA(nullptr, "open", client.c_str(), nullptr, nullptr, show) > reinterpret_cast<HINSTANCE>(32) ? 0 : 1;
}
