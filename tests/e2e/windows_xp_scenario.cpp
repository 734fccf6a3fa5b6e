// The installer on Windows XP: it starts (no function XP lacks is imported; exe_imports_test
// holds the import table to that), and its version warning is all that happens. Wine has every
// newer function, so only the warning's path shows here, not the loader's refusal.
#include <gtest/gtest.h>

#include "tests/e2e/Scenario.h"

namespace e2e {
namespace {

TEST(Scenario, WarnsOnWindowsXpAndDoesNothingElse) {
  OSVERSIONINFOA version{sizeof version};
  ASSERT_TRUE(GetVersionExA(&version));
  ASSERT_EQ(version.dwMajorVersion, 5u) << "the prefix is not set up as Windows XP";

  Installer installer;
  const uidriver::MessageBoxSeen box = RunUntilFirstBox(installer);
  ExpectBox(installer, box, kNeedsWindows7, uidriver::MessageBoxIcon::Warning);
  ASSERT_TRUE(installer.Answer(box, IDOK));
  EXPECT_EQ(RequestCount(), 0);
  EXPECT_FALSE(PathExists(kInstallDir));
  EXPECT_TRUE(installer.InstallEnabled());
  uidriver::MessageBoxSeen none;
  EXPECT_FALSE(uidriver::WaitForMessageBox(installer.ProcessId(), 1000, none));
}

}  // namespace
}  // namespace e2e
