#pragma once
// The rules of the component manifest that need no Windows: which sections and components a
// machine takes, how the product version reads, and which file names a server may hand the
// installer.
#include <array>
#include <string>

struct PlatformFlags {
  bool isArm = false;
  bool isArm64 = false;
  bool isX64 = false;
  bool isWin10 = false;
};

// The flags of a native processor architecture code (0xFFFF when it could not be had).
PlatformFlags PlatformFlagsFor(unsigned architecture, bool isWin10);

// Three section names, each followed by ";": "Normal;" then the machine's two sections.
std::string PlatformSectionList(const PlatformFlags& flags);

// What the Windows steps take on a machine of these flags: the driver package, whether it is
// installed with the WoW64 file-system redirection off (on 64-bit machines, so that the native
// Setup API installs it), and the two shell extensions in the order they are registered. All
// are file names in the Install directory.
struct PlatformComponents {
  const char* driverInf = nullptr;
  bool redirectionOff = false;
  std::array<const char*, 2> shellExtensions{};
};
PlatformComponents PlatformComponentsFor(const PlatformFlags& flags);

// Takes the first section name off the front of the list ("Normal;x64;..." gives "Normal" and
// leaves "x64;..."). False when the list is empty.
[[nodiscard]] bool TakeNextSection(std::string& sectionList, std::string& section);

struct ProductVersion {
  int major = 1;
  int minor = 20;
};
// Major: the text before the first "."; minor: the text between the first and second ".".
// Missing or non-numeric parts keep the defaults 1 and 20.
ProductVersion ParseProductVersion(const std::string& versionText);

// A manifest key names a file under the Install directory. A key that is empty, rooted,
// drive- or UNC-qualified, holds a ":" or has a segment of dots only ("..", "...") could put a
// file outside it, and is never downloaded. Plain names and sub-folders are fine.
bool IsSafeManifestKey(const std::string& key);
