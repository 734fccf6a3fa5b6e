// Stands in for the browser: appends the URL it was started with to the file named by the
// environment variable VLT_URL_LOG, one line per start.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("VLT_URL_LOG", path, sizeof(path))) return 1;
  FILE* log = std::fopen(path, "ab");
  if (!log) return 1;
  // The handler is registered as "logger" "%1": drop the quotes around the URL.
  std::string url = command_line;
  while (!url.empty() && (url.front() == ' ' || url.front() == '"')) url.erase(url.begin());
  while (!url.empty() && (url.back() == ' ' || url.back() == '"')) url.pop_back();
  std::fprintf(log, "%s\n", url.c_str());
  std::fclose(log);
  return 0;
}
