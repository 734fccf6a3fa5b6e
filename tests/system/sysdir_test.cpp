/*
 * Checks a special-folder path lookup and its empty answer for an unmapped kind.
 */
#include <gtest/gtest.h>

#include "system/SysDir.h"

TEST(SpecialFolderPath, CommonAppDataIsProgramData) {
  EXPECT_EQ(GetSpecialFolderPath(34), "C:\\ProgramData");
}

TEST(SpecialFolderPath, KindWithoutEntryGivesEmptyText) {
  EXPECT_EQ(GetSpecialFolderPath(57), "");
}
