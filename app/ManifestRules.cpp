// The manifest rules: platform sections, driver package, redirection, shell extensions, version.
#include "app/ManifestRules.h"

#include <cstdlib>
#include <cerrno>
#include <climits>

namespace {
// Any architecture code other than these four, 0xFFFF included, leaves every flag false, so the
// machine takes the x86 sections, driver package and shell extensions.
constexpr unsigned kArchitectureArm = 5;
constexpr unsigned kArchitectureIa64 = 6;
constexpr unsigned kArchitectureAmd64 = 9;
constexpr unsigned kArchitectureArm64 = 12;

// The product's driver packages and shell extensions.
constexpr char kInfArm32[] = "Vlt32Arm.inf";
constexpr char kInfArm64[] = "Vlt64Arm.inf";
constexpr char kInfX64Win10[] = "Vlt64ms.inf";
constexpr char kInfX64[] = "Vlt64.inf";
constexpr char kInfX86[] = "Vlt32.inf";
constexpr std::array<const char*, 2> kShellExtensions64{"VltDocExt64.dll", "VltOverlay64.dll"};
constexpr std::array<const char*, 2> kShellExtensions32{"VltDocExt.dll", "VltOverlay.dll"};

// Whole text as a decimal integer, as the profile of the product version expects: optional
// sign, digits, nothing else.
bool ParseInteger(const std::string& text, int& value) {
  if (text.empty()) return false;
  // The digit check runs before strtol, so strtol never gets to skip leading spaces or stop at
  // trailing text: "+" fails here, and "1a" and " 7" fail in the loop.
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (text[j] < '0' || text[j] > '9') return false;
  }
  // errno is cleared first because strtol only sets it on overflow; the INT_MIN/INT_MAX check
  // matters where long is wider than int.
  errno = 0;
  const long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN) return false;
  value = static_cast<int>(parsed);
  return true;
}
}  // namespace

PlatformFlags PlatformFlagsFor(unsigned architecture, bool isWin10) {
  PlatformFlags flags;
  flags.isArm = architecture == kArchitectureArm;
  flags.isArm64 = architecture == kArchitectureArm64;
  // IA64 counts as x64, so such a machine gets the x64 sections and an x64 driver package.
  flags.isX64 = architecture == kArchitectureAmd64 || architecture == kArchitectureIa64;
  flags.isWin10 = isWin10;
  return flags;
}

std::string PlatformSectionList(const PlatformFlags& flags) {
  // Traced: ARM64 gives "Normal;x64;ARM64;", x64 on Windows 10 gives "Normal;x64;x64ms;", other
  // x64 gives "Normal;x64;x64d;", 32-bit ARM gives "Normal;x86;ARM;", anything else gives
  // "Normal;x86;x86d;".
  std::string list = "Normal;";
  if (flags.isArm64 || flags.isX64) {
    list += "x64;";
    list += flags.isArm64 ? "ARM64;" : flags.isWin10 ? "x64ms;" : "x64d;";
  } else {
    list += "x86;";
    list += flags.isArm ? "ARM;" : "x86d;";
  }
  return list;
}

PlatformComponents PlatformComponentsFor(const PlatformFlags& flags) {
  PlatformComponents components;
  const bool is64Bit = flags.isArm64 || flags.isX64;
  if (flags.isArm) {
    components.driverInf = kInfArm32;
  } else if (is64Bit) {
    // ARM64 ignores isWin10; only x64 chooses between the Windows 10 package and the plain one.
    // Redirection is turned off for 64-bit machines only.
    components.driverInf = flags.isArm64 ? kInfArm64 : flags.isWin10 ? kInfX64Win10 : kInfX64;
    components.redirectionOff = true;
  } else {
    components.driverInf = kInfX86;
  }
  components.shellExtensions = is64Bit ? kShellExtensions64 : kShellExtensions32;
  return components;
}

bool TakeNextSection(std::string& sectionList, std::string& section) {
  // "Normal;x64;" gives "Normal", then "x64" leaving "", then false; the trailing ";" adds no
  // empty section.
  if (sectionList.empty()) return false;
  const std::size_t end = sectionList.find(';');
  if (end == std::string::npos) {
    section = sectionList;
    sectionList.clear();
  } else {
    section = sectionList.substr(0, end);
    sectionList.erase(0, end + 1);
  }
  return true;
}

ProductVersion ParseProductVersion(const std::string& versionText) {
  ProductVersion version;
  const std::size_t first = versionText.find('.');
  // Traced: "3.7.15" gives 3 and 7; "3.7" has no second dot, so minor stays 20; "3" keeps both
  // defaults; "x.5.1" keeps major 1 and takes minor 5.
  if (first == std::string::npos) return version;
  int value = 0;
  if (ParseInteger(versionText.substr(0, first), value)) version.major = value;
  const std::string rest = versionText.substr(first + 1);
  const std::size_t second = rest.find('.');
  if (second != std::string::npos && ParseInteger(rest.substr(0, second), value)) version.minor = value;
  return version;
}

bool IsSafeManifestKey(const std::string& key) {
  if (key.empty()) return false;
  if (key.find(':') != std::string::npos) return false;           // drives, streams
  if (key.front() == '\\' || key.front() == '/') return false;    // rooted, UNC, device paths
  std::size_t start = 0;
  // The loop runs up to start == size so that a key ending in a separator yields a last empty
  // segment and is refused ("a/b/"); an empty inner segment ("a//b") passes.
  while (start <= key.size()) {
    std::size_t end = key.find_first_of("\\/", start);
    if (end == std::string::npos) end = key.size();
    const std::string segment = key.substr(start, end - start);
    if (end == key.size() && segment.empty()) return false;       // names a folder, not a file
    // Windows drops trailing dots and spaces, so ". ." or "..." walk up like "..".
    bool only_dots_and_spaces = !segment.empty();
    bool has_dot = false;
    for (char c : segment) {
      if (c == '.') has_dot = true;
      else if (c != ' ') only_dots_and_spaces = false;
    }
    // A segment needs a dot and nothing but dots and spaces to be refused: "..." and ". ." fail,
    // while ".cfg", "a.b" and " " pass.
    if (only_dots_and_spaces && has_dot) return false;
    start = end + 1;
  }
  return true;
}
