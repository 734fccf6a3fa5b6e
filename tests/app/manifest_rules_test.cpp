/*
 * Checks the manifest rules against tables of inputs and expected results. The tables cover the
 * platform flags for an architecture code and a Windows 10 flag, the section list and components
 * those flags select, taking sections from the front, version parsing, and key checks. Every
 * platform case goes through PlatformFlagsFor first, so these cases test it too. Each failure
 * names its inputs.
 */
#include <gtest/gtest.h>

#include "app/ManifestRules.h"

TEST(PlatformSections, FollowTheArchitectureAndWindowsVersion) {
  struct Case { unsigned architecture; bool win10; const char* list; };
  // Only code 9 with win10 picks x64ms; code 6 shares the list of code 9 without win10, code 12
  // ignores the flag, and codes 5, 0 and 0xFFFF begin with Normal;x86.
  const Case cases[] = {
      {9, false, "Normal;x64;x64d;"},  {9, true, "Normal;x64;x64ms;"},  {6, false, "Normal;x64;x64d;"},
      {12, false, "Normal;x64;ARM64;"}, {12, true, "Normal;x64;ARM64;"}, {5, true, "Normal;x86;ARM;"},
      {0, false, "Normal;x86;x86d;"},  {0, true, "Normal;x86;x86d;"},   {0xFFFF, true, "Normal;x86;x86d;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformSectionList(PlatformFlagsFor(c.architecture, c.win10)), c.list)
        << "architecture " << c.architecture << " win10 " << c.win10;
  }
}

TEST(PlatformComponents, FollowTheArchitectureAndWindowsVersion) {
  // Every architecture code the probe can give, and what each machine installs: the driver
  // package, whether the native (not the 32-bit) Setup API installs it, and the shell extensions.
  struct Case { unsigned architecture; bool win10; const char* inf; bool redirectionOff; const char* extensions; };
  const Case cases[] = {
      {5, false, "Vlt32Arm.inf", false, "VltDocExt.dll VltOverlay.dll"},        // 32-bit ARM
      {5, true, "Vlt32Arm.inf", false, "VltDocExt.dll VltOverlay.dll"},
      {12, false, "Vlt64Arm.inf", true, "VltDocExt64.dll VltOverlay64.dll"},    // ARM64
      {12, true, "Vlt64Arm.inf", true, "VltDocExt64.dll VltOverlay64.dll"},
      {9, true, "Vlt64ms.inf", true, "VltDocExt64.dll VltOverlay64.dll"},       // x64, Windows 10 and 11
      {9, false, "Vlt64.inf", true, "VltDocExt64.dll VltOverlay64.dll"},        // x64 before Windows 10
      {6, false, "Vlt64.inf", true, "VltDocExt64.dll VltOverlay64.dll"},        // Itanium
      {0, false, "Vlt32.inf", false, "VltDocExt.dll VltOverlay.dll"},           // x86
      {0, true, "Vlt32.inf", false, "VltDocExt.dll VltOverlay.dll"},
      {0xFFFF, true, "Vlt32.inf", false, "VltDocExt.dll VltOverlay.dll"},       // unknown
      {1, false, "Vlt32.inf", false, "VltDocExt.dll VltOverlay.dll"},           // any other code
  };
  for (const Case& c : cases) {
    const PlatformComponents components = PlatformComponentsFor(PlatformFlagsFor(c.architecture, c.win10));
    // shellExtensions holds two names, and joining them with a space checks both names and their
    // order in one comparison.
    const std::string extensions = std::string(components.shellExtensions[0]) + " " + components.shellExtensions[1];
    EXPECT_STREQ(components.driverInf, c.inf) << "architecture " << c.architecture << " win10 " << c.win10;
    EXPECT_EQ(components.redirectionOff, c.redirectionOff) << "architecture " << c.architecture;
    EXPECT_EQ(extensions, c.extensions) << "architecture " << c.architecture;
  }
}

TEST(PlatformSections, AreTakenFromTheFrontInOrder) {
  // Each call moves the first semicolon-terminated section from the front of list into section;
  // after the last one, list is left empty.
  std::string list = "Normal;x64;x64ms;";
  std::string section;
  std::vector<std::string> taken;
  while (TakeNextSection(list, section)) taken.push_back(section);
  EXPECT_EQ(taken, (std::vector<std::string>{"Normal", "x64", "x64ms"}));
  EXPECT_TRUE(list.empty());
}

TEST(ProductVersion, TakesMajorAndMinorOnlyWhereADotFollows) {
  struct Case { const char* text; int major; int minor; };
  // Parts that are missing or unreadable fall back to 1 and 20. "3.7" keeps major 3, but no dot
  // follows the 7, so minor stays 20. A major too large to read, as in "99999999999.2.3", stays 1
  // while minor 2 is taken.
  const Case cases[] = {
      {"1.20.2.1", 1, 20}, {"2.5.0", 2, 5}, {"3.7", 3, 20}, {"", 1, 20}, {"7", 1, 20},
      {"x.9.1", 1, 9},     {"4.y.1", 4, 20}, {"10.0.", 10, 0}, {"99999999999.2.3", 1, 2},
  };
  for (const Case& c : cases) {
    const ProductVersion v = ParseProductVersion(c.text);
    EXPECT_EQ(v.major, c.major) << '"' << c.text << '"';
    EXPECT_EQ(v.minor, c.minor) << '"' << c.text << '"';
  }
}

TEST(ManifestKeys, StayInsideTheInstallDirectory) {
  // Relative paths below the directory pass, including dots inside a name (a..b.dll) or a leading
  // dot (.hidden).
  for (const char* good : {"VltClient.exe", "files.txt", "sub\\x.dll", "sub/deeper/y.dat", "a..b.dll", ".hidden"}) {
    EXPECT_TRUE(IsSafeManifestKey(good)) << good;
  }
  // These keys fail: empty keys, parent steps, drive, UNC or rooted paths, drive-relative paths,
  // stream colons, components of only dots or dots and spaces, and a trailing separator.
  for (const char* bad : {"", "..\\evil.dll", "C:\\x.dll", "sub\\..\\..\\y.dll", "\\\\server\\share\\z.dll",
                          "\\rooted.dll", "/rooted.dll", "c:relative.dll", "file.txt:stream", "..",
                          "sub\\...\\x.dll", "sub\\. .\\x.dll", "sub\\", "../up.dll"}) {
    EXPECT_FALSE(IsSafeManifestKey(bad)) << bad;
  }
}
