#pragma once
// Puts a function of the test's own in place of one that this program imports from a Windows
// module, for the life of the object: code linked into the test program calls Windows through
// the program's import table, so the replacement sees exactly what that code hands to Windows
// (where Wine drops or rewrites it afterwards, as with a new folder's security descriptor). Calls
// made by Windows modules themselves go through their own tables and are not seen.
#include <windows.h>

#include <cstring>
#include <vector>

namespace vlttest {

class ImportSpy {
 public:
  ImportSpy(const char* module, const char* function, void* replacement) {
    slots_ = SlotsOf(module, function);
    if (!slots_.empty()) original_ = *slots_.front();
    for (void** slot : slots_) Write(slot, replacement);
  }
  ~ImportSpy() {
    for (void** slot : slots_) Write(slot, original_);
  }
  ImportSpy(const ImportSpy&) = delete;
  ImportSpy& operator=(const ImportSpy&) = delete;

  // False when the program does not import the function from that module.
  bool Installed() const { return !slots_.empty(); }
  // What the slots held before: the real function, for the replacement to pass the call on.
  template <class Function>
  Function Original() const {
    return reinterpret_cast<Function>(original_);
  }

 private:
  static std::vector<void**> SlotsOf(const char* module, const char* function) {
    std::vector<void**> slots;
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return slots;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
      if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), module) != 0 || !d->OriginalFirstThunk) continue;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
      auto* bound = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
      for (; names->u1.AddressOfData; ++names, ++bound) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
          slots.push_back(reinterpret_cast<void**>(&bound->u1.Function));
        }
      }
    }
    return slots;
  }

  static void Write(void** slot, void* value) {
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) return;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, previous, &previous);
  }

  std::vector<void**> slots_;
  void* original_ = nullptr;
};

}  // namespace vlttest
