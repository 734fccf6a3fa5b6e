/*
 * Checks the table that maps a special-folder kind byte to a folder identifier: the values at each
 * range edge, the gaps it skips, that the high bit is ignored, and the -1 answer past kind 56.
 */
#include <gtest/gtest.h>

#include "system/SysDir.h"

TEST(SpecialFolderKinds, MapToCsidlByRange) {
  struct Case { int kind; int csidl; };
  // Kinds 0 to 14 map one to one; kinds 15 to 48 map one higher, skipping 0x0F; kinds 49 to 55 map
  // four higher; kind 56 maps to 0x3D.
  const Case cases[] = {
      {0, 0x00},  {14, 0x0E}, {15, 0x10}, {34, 0x23}, {48, 0x31},
      {49, 0x35}, {55, 0x3B}, {56, 0x3D},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpecialFolderCsidl(static_cast<std::uint8_t>(c.kind)), c.csidl) << "kind " << c.kind;
  }
}

TEST(SpecialFolderKinds, SkipsUndefinedIdentifiersAndIsStrictlyIncreasing) {
  int previous = -1;
  for (int kind = 0; kind <= 56; ++kind) {
    const int csidl = SpecialFolderCsidl(static_cast<std::uint8_t>(kind));
    EXPECT_GT(csidl, previous);
    EXPECT_NE(csidl, 0x0F);
    EXPECT_FALSE(csidl >= 0x32 && csidl <= 0x34);
    EXPECT_NE(csidl, 0x3C);
    previous = csidl;
  }
}

TEST(SpecialFolderKinds, HighBitIsIgnoredAndKindsPastTheTableHaveNoEntry) {
  // 34 | 0x80 is 162; with the high bit dropped the lookup uses 34.
  EXPECT_EQ(SpecialFolderCsidl(34 | 0x80), 0x23);
  EXPECT_EQ(SpecialFolderCsidl(57), -1);
  EXPECT_EQ(SpecialFolderCsidl(127), -1);
  EXPECT_EQ(SpecialFolderCsidl(255), -1);
}
