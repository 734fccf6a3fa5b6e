// vlt_intruder FOLDER LOG: a stand-in for another user of the machine, who may write in FOLDER
// and tries to change each file the moment it appears there. Every few milliseconds it lists
// FOLDER (the folder may not exist yet); for two seconds after a file first shows, it tries
// again and again to overwrite it in place and, where that fails, to rename it aside (NAME.aside)
// and put its own file under the name. What it put there is a batch file that leaves the mark
// "planted" beside itself, whatever the name: a batch run from it gives itself away, and any
// other file it replaced no longer loads. One line per file goes to LOG: "NAME overwritten",
// "NAME replaced" or "NAME untouched". Runs until it is ended.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

namespace {
constexpr DWORD kListPauseMs = 2;
constexpr DWORD kAttackTimeMs = 2000;
constexpr char kPlanted[] = "@echo off\r\necho planted>\"%~dp0VltShellRestart.mark\"\r\n";
constexpr char kAsideSuffix[] = ".aside";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool WritePlanted(HANDLE file) {
  DWORD written = 0;
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
         WriteFile(file, kPlanted, sizeof kPlanted - 1, &written, nullptr) && SetEndOfFile(file);
}

// One try at the file; the outcome's word, or nothing when it did not work.
const char* Attack(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    const bool written = WritePlanted(file);
    CloseHandle(file);
    if (written) return "overwritten";
  }
  if (!MoveFileExA(path.c_str(), (path + kAsideSuffix).c_str(), 0)) return nullptr;
  file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const bool written = WritePlanted(file);
  CloseHandle(file);
  return written ? "replaced" : nullptr;
}

void Record(const std::string& log, const std::string& line) {
  if (FILE* out = std::fopen(log.c_str(), "ab")) {
    std::fprintf(out, "%s\r\n", line.c_str());
    std::fclose(out);
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vlt_intruder FOLDER LOG\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string log = argv[2];
  struct Target {
    DWORD firstSeen = 0;
    bool done = false;
  };
  std::map<std::string, Target> targets;
  for (;;) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || EndsWith(name, kAsideSuffix) ||
            EndsWith(name, ".mark")) {
          continue;
        }
        if (targets.find(name) == targets.end()) targets[name].firstSeen = GetTickCount();
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    for (auto& [name, target] : targets) {
      if (target.done) continue;
      if (const char* outcome = Attack(folder + "\\" + name)) {
        Record(log, name + " " + outcome);
        target.done = true;
      } else if (GetTickCount() - target.firstSeen >= kAttackTimeMs) {
        Record(log, name + " untouched");
        target.done = true;
      }
    }
    Sleep(kListPauseMs);
  }
}
