// The folder access grant. The list edit runs on access lists built in memory, because Wine keeps
// only Unix mode bits on disk (what it reads back is synthesised from them); the grant on real
// files checks what Wine can show: the result, the flags chosen, and that a failure changes nothing.
// The Install directory's list is taken where it is handed to the system, at its creation.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <vector>

#include "system/NTSecurityU.h"
#include "system/SafePaths.h"
#include "tests/support/ImportSpy.h"
#include "tests/system/SystemTestSupport.h"

using namespace systest;

namespace {

struct Sid {
  explicit Sid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof bytes;
    CreateWellKnownSid(type, nullptr, bytes, &size);
  }
  PSID get() { return bytes; }
  BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
};

struct Entry {
  BYTE type;
  BYTE flags;
  DWORD mask;
  std::vector<BYTE> sid;
};

std::vector<Entry> EntriesOf(PACL acl) {
  std::vector<Entry> entries;
  ACL_SIZE_INFORMATION size{};
  GetAclInformation(acl, &size, sizeof size, AclSizeInformation);
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(acl, i, &raw)) continue;
    const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
    const auto* sid = reinterpret_cast<const BYTE*>(&ace->SidStart);
    entries.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                       std::vector<BYTE>(sid, sid + GetLengthSid(const_cast<BYTE*>(sid)))});
  }
  return entries;
}

std::vector<BYTE> SidBytes(PSID sid) {
  const auto* b = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(b, b + GetLengthSid(sid));
}

// A descriptor whose DACL holds, in order: Users, Everyone (allow), Administrators,
// Everyone (deny, inherited), SYSTEM; with exactly `spare` free bytes at the end.
struct DescriptorInMemory {
  explicit DescriptorInMemory(DWORD spare) {
    DWORD used = sizeof(ACL);
    for (Sid* sid : {&users, &everyone, &admins, &everyone, &system}) used += 8 + GetLengthSid(sid->get());
    acl.resize(used + spare);
    InitializeAcl(Acl(), static_cast<DWORD>(acl.size()), ACL_REVISION);
    AddAccessAllowedAce(Acl(), ACL_REVISION, GENERIC_READ, users.get());
    AddAccessAllowedAce(Acl(), ACL_REVISION, FILE_ALL_ACCESS, everyone.get());
    AddAccessAllowedAce(Acl(), ACL_REVISION, FILE_ALL_ACCESS, admins.get());
    AddAccessDeniedAceEx(Acl(), ACL_REVISION, INHERITED_ACE, DELETE, everyone.get());
    AddAccessAllowedAce(Acl(), ACL_REVISION, FILE_ALL_ACCESS, system.get());
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, Acl(), FALSE);
  }
  PACL Acl() { return reinterpret_cast<PACL>(acl.data()); }

  Sid users{WinBuiltinUsersSid}, everyone{WinWorldSid}, admins{WinBuiltinAdministratorsSid}, system{WinLocalSystemSid};
  std::vector<BYTE> acl;
  SECURITY_DESCRIPTOR descriptor{};
};

}  // namespace

TEST(AccessListEdit, ReplacesThePrincipalsEntriesWithOneAtTheFront) {
  for (DWORD spare : {0u, 8u, 200u}) {
    DescriptorInMemory d(spare);
    std::vector<std::uint8_t> newAcl;
    ASSERT_TRUE(BuildGrantedAcl(&d.descriptor, d.Acl(), d.everyone.get(), kEveryoneAccessMask,
                                kFolderEntryFlags, newAcl)) << spare;
    const std::vector<Entry> entries = EntriesOf(reinterpret_cast<PACL>(newAcl.data()));
    ASSERT_EQ(entries.size(), 4u) << spare;
    EXPECT_EQ(entries[0].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(entries[0].flags, 0x03);
    EXPECT_EQ(entries[0].mask, 0xE0010000u);
    EXPECT_EQ(entries[0].sid, SidBytes(d.everyone.get()));
    std::vector<std::vector<BYTE>> others;
    int everyoneCount = 0;
    for (const Entry& e : entries) {
      if (e.sid == SidBytes(d.everyone.get())) {
        ++everyoneCount;
      } else {
        others.push_back(e.sid);
      }
    }
    EXPECT_EQ(everyoneCount, 1);
    const std::vector<std::vector<BYTE>> expectedOthers = {SidBytes(d.users.get()), SidBytes(d.admins.get()),
                                                           SidBytes(d.system.get())};
    EXPECT_EQ(others, expectedOthers);
  }
}

TEST(AccessListEdit, FileEntryHasNoInheritanceFlags) {
  DescriptorInMemory d(0);
  std::vector<std::uint8_t> newAcl;
  ASSERT_TRUE(BuildGrantedAcl(&d.descriptor, d.Acl(), d.users.get(), GENERIC_READ, kFileEntryFlags, newAcl));
  const std::vector<Entry> entries = EntriesOf(reinterpret_cast<PACL>(newAcl.data()));
  int found = 0;
  for (const Entry& e : entries) {
    if (e.sid == SidBytes(d.users.get())) {
      ++found;
      EXPECT_EQ(e.flags, 0x00);
      EXPECT_EQ(e.mask, static_cast<DWORD>(GENERIC_READ));
    }
  }
  EXPECT_EQ(found, 1);
}

TEST(AccessListEdit, NullOrAbsentListIsRefused) {
  Sid everyone(WinWorldSid);
  std::vector<std::uint8_t> newAcl = {1, 2, 3};
  SECURITY_DESCRIPTOR nullDacl{};
  InitializeSecurityDescriptor(&nullDacl, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&nullDacl, TRUE, nullptr, FALSE);
  EXPECT_FALSE(BuildGrantedAcl(&nullDacl, nullptr, everyone.get(), kEveryoneAccessMask, kFolderEntryFlags, newAcl));

  // A list handed over with a descriptor that does not mark it present.
  DescriptorInMemory d(0);
  SetSecurityDescriptorDacl(&d.descriptor, FALSE, nullptr, FALSE);
  EXPECT_FALSE(BuildGrantedAcl(&d.descriptor, d.Acl(), everyone.get(), kEveryoneAccessMask, kFolderEntryFlags, newAcl));
  EXPECT_EQ(newAcl, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(AccessListEdit, ListThatWouldOutgrowItsSizeFieldIsRefused) {
  // 2730 entries of 24 bytes fill a 65532-byte list but for 4 bytes; room for the new entry
  // would need 65564 bytes, more than the header's 16-bit size field holds.
  Sid users(WinBuiltinUsersSid), everyone(WinWorldSid);
  std::vector<BYTE> acl(65532);
  ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), static_cast<DWORD>(acl.size()), ACL_REVISION));
  for (int i = 0; i < 2730; ++i) {
    ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, GENERIC_READ, users.get()));
  }
  SECURITY_DESCRIPTOR descriptor{};
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE);
  std::vector<std::uint8_t> newAcl;
  EXPECT_FALSE(BuildGrantedAcl(&descriptor, reinterpret_cast<PACL>(acl.data()), everyone.get(), kEveryoneAccessMask,
                               kFolderEntryFlags, newAcl));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(newAcl.empty());
}

TEST(AccessGrant, FoldersAndFilesOnDisk) {
  const std::string folder = "C:\\VltTest\\grant\\VLTDRM";
  MakeFolders(folder);
  const std::string file = folder + "\\Config.ini";
  CloseHandle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_TRUE(GrantEveryoneAccess(folder + "\\"));
  EXPECT_TRUE(GrantEveryoneAccess(folder));
  EXPECT_TRUE(GrantEveryoneAccess(file));
  EXPECT_EQ(GrantEntryFlags(folder), kFolderEntryFlags);
  EXPECT_EQ(GrantEntryFlags(file), kFileEntryFlags);
}

TEST(AccessGrant, MissingPathFailsAndCreatesNothing) {
  const std::string missing = "C:\\VltTest\\grant-missing\\VLTDRM\\";
  SetLastError(0);
  EXPECT_FALSE(GrantEveryoneAccess(missing));
  const DWORD error = GetLastError();
  EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
  EXPECT_FALSE(PathExists("C:\\VltTest\\grant-missing"));
}

TEST(AccessGrant, InvalidSidIsRefused) {
  BYTE notASid[16] = {9, 9, 9};
  EXPECT_FALSE(GrantSidAccess("C:\\", notASid, kEveryoneAccessMask));
}

TEST(AccessGrant, StatusSucceededKeepsTheCode) {
  SetLastError(77);
  EXPECT_TRUE(StatusSucceeded(0));
  EXPECT_EQ(GetLastError(), 77u);
  EXPECT_FALSE(StatusSucceeded(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

namespace {

// Every folder creation the code under test asks for, with the access list it hands over.
struct FolderCreation {
  std::string path;
  bool withDescriptor = false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  bool daclPresent = false;
  std::vector<BYTE> dacl;  // a copy: the caller's list is gone once the call returns
};
std::vector<FolderCreation> g_creations;
decltype(&CreateDirectoryA) g_createDirectoryA = nullptr;
decltype(&CreateDirectoryW) g_createDirectoryW = nullptr;

void RecordCreation(std::string path, const SECURITY_ATTRIBUTES* attributes) {
  FolderCreation seen;
  seen.path = std::move(path);
  if (attributes && attributes->lpSecurityDescriptor) {
    seen.withDescriptor = true;
    DWORD revision = 0;
    GetSecurityDescriptorControl(attributes->lpSecurityDescriptor, &seen.control, &revision);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted) && present) {
      seen.daclPresent = true;
      if (dacl) seen.dacl.assign(reinterpret_cast<BYTE*>(dacl), reinterpret_cast<BYTE*>(dacl) + dacl->AclSize);
    }
  }
  g_creations.push_back(std::move(seen));
}

BOOL WINAPI RecordedCreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes) {
  RecordCreation(path, attributes);
  return g_createDirectoryA(path, attributes);
}

BOOL WINAPI RecordedCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
  char narrow[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr);
  RecordCreation(narrow, attributes);
  return g_createDirectoryW(path, attributes);
}

// Records folder creations while it lives.
class FolderCreationSpy {
 public:
  FolderCreationSpy() {
    g_creations.clear();
    g_createDirectoryA = a_.Original<decltype(&CreateDirectoryA)>();
    g_createDirectoryW = w_.Original<decltype(&CreateDirectoryW)>();
  }
  bool Installed() const { return a_.Installed(); }

 private:
  vlttest::ImportSpy a_{"kernel32.dll", "CreateDirectoryA", reinterpret_cast<void*>(&RecordedCreateDirectoryA)};
  vlttest::ImportSpy w_{"kernel32.dll", "CreateDirectoryW", reinterpret_cast<void*>(&RecordedCreateDirectoryW)};
};

}  // namespace

TEST(InstallFolderCreation, FolderIsBornWithEveryoneFirstAndInheritingInItsList) {
  // Wine keeps no descriptor given at creation (it reads back one made from the Unix mode bits),
  // so the list is checked as the installer hands it to the system.
  const std::string dir = "C:\\VltTest\\born\\VLTDRM\\";
  std::vector<FolderCreation> creations;
  {
    FolderCreationSpy spy;
    ASSERT_TRUE(spy.Installed());
    ASSERT_TRUE(MakeInstallFolder(dir));
    creations = g_creations;
  }
  const FolderCreation* made = nullptr;
  for (const FolderCreation& c : creations) {
    if (lstrcmpiA(c.path.c_str(), "C:\\VltTest\\born\\VLTDRM") == 0) made = &c;
  }
  ASSERT_NE(made, nullptr) << "the Install directory was not created through CreateDirectory";
  ASSERT_TRUE(made->withDescriptor) << "created with the default descriptor";
  ASSERT_TRUE(made->daclPresent);
  ASSERT_FALSE(made->dacl.empty()) << "a null list grants everything to everyone";
  // Not protected: the entries the parent passes on join the list as for any new folder.
  EXPECT_FALSE(made->control & SE_DACL_PROTECTED);

  Sid everyone(WinWorldSid);
  const std::vector<Entry> entries = EntriesOf(reinterpret_cast<PACL>(const_cast<BYTE*>(made->dacl.data())));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].type, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(entries[0].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(entries[0].mask, 0xE0010000u);
  EXPECT_EQ(entries[0].sid, SidBytes(everyone.get()));
  int everyoneEntries = 0;
  for (const Entry& e : entries) everyoneEntries += e.sid == SidBytes(everyone.get());
  EXPECT_EQ(everyoneEntries, 1);
}
