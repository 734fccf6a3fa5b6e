/*
 * Writes the product's uninstall entry under HKEY_LOCAL_MACHINE and saves shell shortcuts through
 * the ShellLink COM object. WriteUninstallEntry opens or creates the key, then hands each value of
 * the UninstallValues list to the registry text or DWORD writer, by its kind. CreateShortcut
 * creates the link object and takes its IShellLinkA and IPersistFile interfaces. It sets the
 * target and working directory through the first, then saves through the second to the desktop or
 * the programs subfolder. CoCreateInstance fails unless COM is initialized on the calling thread,
 * and that failure throws.
 */
#include "system/Registration.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "base/Errors.h"
#include "system/FileSystem.h"
#include "system/Handles.h"
#include "system/Registry.h"
#include "system/SystemTexts.h"
#include "system/UninstallValues.h"
#include "system/WideText.h"

namespace {

// The folder part of a path: up to and including its last backslash or colon.
std::string FolderOf(const std::string& path) {
  // "C:\a\b.exe" gives "C:\a\" and "D:x.exe" gives "D:"; a bare name gives empty text.
  const std::size_t end = path.find_last_of("\\:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// An empty text when the shell cannot resolve the folder.
std::string ShellFolder(int csidl) {
  UniqueItemIdList items;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, items.put()))) return {};
  char path[MAX_PATH + 1] = {};
  SHGetPathFromIDListA(items.get(), path);
  return path;
}

// Throws instead of returning an empty pointer, so callers use the result unchecked.
template <typename Interface>
UniqueCom<Interface> QueryInterfaceOf(IUnknown* object, REFIID iid) {
  UniqueCom<Interface> result;
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(result.put())))) {
    throw VltError(system_texts::kInterfaceNotSupported);
  }
  return result;
}

}  // namespace

void WriteUninstallEntry(const std::string& installDir, const std::string& versionText,
                         std::uint32_t versionMajor, std::uint32_t versionMinor) {
  UniqueHkey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    // Returns before any value is written.
    return;
  }
  // Values go in list order; a writer that throws stops the loop, leaving the key partly filled.
  for (const UninstallValue& value :
       UninstallValues(installDir, versionText, versionMajor, versionMinor)) {
    if (value.isText) {
      WriteRegistryText(key.get(), value.name, value.text);
    } else {
      WriteRegistryDword(key.get(), value.name, value.number);
    }
  }
}

void CreateShortcut(const std::string& targetPath, const std::string& linkName,
                    std::uint32_t placement) {
  // The leading backslash lets it follow a folder path that lacks one.
  const std::string fileName = "\\" + linkName + ".lnk";
  UniqueCom<IUnknown> object;
  // The identifiers come from the headers (__uuidof): the import library's CLSID_/IID_ symbols
  // would bring every GUID of the system (some 40 KB) into the program.
  const HRESULT created =
      CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                       __uuidof(IUnknown), reinterpret_cast<void**>(object.put()));
  if (FAILED(created)) {
    throw VltError(FormatText(system_texts::kShellLinkNotCreated, static_cast<unsigned long>(created)));
  }
  // Both interfaces come from one object, so the path set through link is what file saves.
  const auto link = QueryInterfaceOf<IShellLinkA>(object.get(), __uuidof(IShellLinkA));
  const auto file = QueryInterfaceOf<IPersistFile>(object.get(), __uuidof(IPersistFile));
  link.get()->SetPath(targetPath.c_str());
  link.get()->SetWorkingDirectory(FolderOf(targetPath).c_str());

  std::string linkPath;
  // Only 1 means the desktop; every other value goes to the programs subfolder.
  if (placement == kShortcutOnDesktop) {
    linkPath = ShellFolder(CSIDL_DESKTOPDIRECTORY) + fileName;
  } else {
    const std::string folder = ShellFolder(CSIDL_PROGRAMS) + "\\" + kProgramsSubfolder;
    // A subfolder already there is reused; a failed creation puts GetLastError's code into the
    // message.
    if (!DirectoryExists(folder) && !CreateDirectoryA(folder.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      throw VltError(FormatText(system_texts::kIoError, static_cast<int>(error)));
    }
    linkPath = folder + fileName;
  }
  // Save takes a UTF-16 name, hence WideText.
  file.get()->Save(WideText(linkPath).c_str(), FALSE);
}
