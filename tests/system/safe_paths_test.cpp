// The Install directory as it really is. Links cannot be made inside a test under Wine (the
// end-to-end scenarios plant them); here: the owners accepted and the folder's creation.
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <optional>
#include <vector>

#include "system/NTSecurityU.h"
#include "system/Privileges.h"
#include "system/SafePaths.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

struct SidText {
  explicit SidText(const char* text) { ConvertStringSidToSidA(text, sid.put()); }
  PSID get() const { return sid.get(); }
  UniqueLocal sid;
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Whether the process token has the privilege enabled; nullopt when it does not hold it.
std::optional<bool> PrivilegeEnabled(const char* name) {
  UniqueHandle token;
  LUID luid{};
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) || !LookupPrivilegeValueA(nullptr, name, &luid)) {
    return std::nullopt;
  }
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  if (!GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), size, &size)) return std::nullopt;
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID& held = privileges->Privileges[i].Luid;
    if (held.LowPart == luid.LowPart && held.HighPart == luid.HighPart) {
      return (privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
  }
  return std::nullopt;
}

TEST(InstallFolderOwner, OnlyTheSystemsOwnersAndOurOwnAreTrusted) {
  const SidText systemFolderOwner("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
  const SidText ownDefaultOwner("S-1-5-21-1004336348-1177238915-682003330-1000");
  const struct {
    const char* owner;
    bool trusted;
  } cases[] = {
      {"S-1-5-32-544", true},                                                    // Administrators
      {"S-1-5-18", true},                                                        // SYSTEM
      {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},  // the system folder's owner
      {"S-1-5-21-1004336348-1177238915-682003330-1000", true},                   // what this process creates
      {"S-1-5-32-545", false},                                                   // Users
      {"S-1-1-0", false},                                                        // Everyone
      {"S-1-5-11", false},                                                       // Authenticated Users
      {"S-1-5-21-1004336348-1177238915-682003330-1001", false},                  // another user
  };
  for (const auto& c : cases) {
    const SidText owner(c.owner);
    ASSERT_TRUE(owner.get()) << c.owner;
    EXPECT_EQ(IsTrustedOwner(owner.get(), systemFolderOwner.get(), ownDefaultOwner.get()), c.trusted) << c.owner;
  }
  // Owners that could not be read trust nobody beyond the two built-in ones.
  const SidText administrators("S-1-5-32-544");
  const SidText user("S-1-5-21-1004336348-1177238915-682003330-1000");
  EXPECT_FALSE(IsTrustedOwner(nullptr, systemFolderOwner.get(), ownDefaultOwner.get()));
  EXPECT_TRUE(IsTrustedOwner(administrators.get(), nullptr, nullptr));
  EXPECT_FALSE(IsTrustedOwner(user.get(), nullptr, nullptr));
}

TEST(InstallFolderCreation, TheFolderIsBornWithEveryonesEntry) {
  std::vector<std::uint8_t> acl;
  ASSERT_TRUE(BuildEveryoneFolderAcl(acl));
  const auto list = reinterpret_cast<PACL>(acl.data());
  ASSERT_TRUE(IsValidAcl(list));
  ASSERT_EQ(list->AceCount, 1);
  void* raw = nullptr;
  ASSERT_TRUE(GetAce(list, 0, &raw));
  const auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(raw);
  EXPECT_EQ(entry->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(entry->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(entry->Mask, kEveryoneAccessMask);
  EXPECT_TRUE(IsWellKnownSid(const_cast<DWORD*>(&entry->SidStart), WinWorldSid));
}

TEST(InstallFolderCreation, MakesMissingFoldersAndKeepsOurs) {
  const std::string dir = "C:\\VltTest\\safe\\made\\VLTDRM\\";
  EXPECT_EQ(CheckInstallFolder(dir), InstallFolderState::Missing);
  ASSERT_TRUE(MakeInstallFolder(dir));
  EXPECT_EQ(CheckInstallFolder(dir), InstallFolderState::Ours);
  EXPECT_EQ(CheckInstallFolder("C:\\VltTest\\safe\\made\\VLTDRM"), InstallFolderState::Ours);
  WriteText(dir + "files.txt", "kept");
  EXPECT_TRUE(MakeInstallFolder(dir));
  EXPECT_EQ(ReadFileText(dir + "files.txt"), "kept");

  // A file at the name is neither a folder of ours nor anything to move away.
  MakeFolders("C:\\VltTest\\safe\\file");
  WriteText("C:\\VltTest\\safe\\file\\VLTDRM", "a file");
  EXPECT_EQ(CheckInstallFolder("C:\\VltTest\\safe\\file\\VLTDRM\\"), InstallFolderState::Unusable);
  EXPECT_FALSE(MakeInstallFolder("C:\\VltTest\\safe\\file\\VLTDRM\\"));
  EXPECT_EQ(ReadFileText("C:\\VltTest\\safe\\file\\VLTDRM"), "a file");
}

TEST(ScopedPrivileges, OnForTheScopeOnlyAndBackAsTheyWere) {
  const char* const moving[] = {SE_BACKUP_NAME, SE_RESTORE_NAME, SE_TAKE_OWNERSHIP_NAME};
  // What an elevated token has: these held but disabled, the change-notify privilege enabled.
  for (const char* name : moving) ASSERT_EQ(PrivilegeEnabled(name), std::optional<bool>(false)) << name;
  ASSERT_EQ(PrivilegeEnabled(SE_CHANGE_NOTIFY_NAME), std::optional<bool>(true));
  ASSERT_EQ(PrivilegeEnabled(SE_CREATE_TOKEN_NAME), std::nullopt) << "the test needs a privilege the token lacks";
  {
    const ScopedPrivileges privileges(
        {SE_BACKUP_NAME, SE_CREATE_TOKEN_NAME, SE_RESTORE_NAME, SE_TAKE_OWNERSHIP_NAME, SE_CHANGE_NOTIFY_NAME});
    for (const char* name : moving) EXPECT_EQ(PrivilegeEnabled(name), std::optional<bool>(true)) << name;
  }
  for (const char* name : moving) EXPECT_EQ(PrivilegeEnabled(name), std::optional<bool>(false)) << name;
  EXPECT_EQ(PrivilegeEnabled(SE_CHANGE_NOTIFY_NAME), std::optional<bool>(true)) << "was on before, stays on";
}

// Wine keeps no owners, so the installer never finds a foreign folder here; the move aside
// itself is real: a folder held without delete sharing (as a running program holds it) stays,
// and moves once it is let go. Windows also refuses while any file below the folder is open,
// which Wine does not.
TEST(InstallFolderCreation, AFolderInUseStaysWhereItIsUntilLetGo) {
  const std::string dir = "C:\\VltTest\\safe\\aside\\VLTDRM";
  MakeFolders(dir);
  WriteText(dir + "\\old.txt", "old product");
  {
    const UniqueHandle held = OwnHandle(CreateFileA(dir.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(held);
    EXPECT_FALSE(MoveFolderAside(dir));
    EXPECT_EQ(ReadFileText(dir + "\\old.txt"), "old product");
    EXPECT_FALSE(PathExists(dir + ".1"));
    EXPECT_EQ(PrivilegeEnabled(SE_BACKUP_NAME), std::optional<bool>(false)) << "left on after a failed move";
  }
  ASSERT_TRUE(MoveFolderAside(dir));
  EXPECT_FALSE(PathExists(dir));
  EXPECT_EQ(ReadFileText(dir + ".1\\old.txt"), "old product");
  EXPECT_EQ(PrivilegeEnabled(SE_RESTORE_NAME), std::optional<bool>(false)) << "left on after the move";
  // A file is nothing to move aside.
  WriteText(dir, "a file");
  EXPECT_FALSE(MoveFolderAside(dir));
  EXPECT_EQ(ReadFileText(dir), "a file");
}

}  // namespace
