// Access grants on files and folders, edited in memory and written through one handle.
#include "system/NTSecurityU.h"

#include <aclapi.h>

#include <functional>

#include "system/AclSize.h"
#include "system/FileSystem.h"
#include "system/Handles.h"
#include "system/SafePaths.h"

namespace {

bool ReadAclInformation(PACL acl, ACL_SIZE_INFORMATION& size, ACL_REVISION_INFORMATION& revision) {
  return GetAclInformation(acl, &size, sizeof size, AclSizeInformation) &&
         GetAclInformation(acl, &revision, sizeof revision, AclRevisionInformation);
}

// The SID of an entry sits after its 4-byte header and 4-byte mask, whatever the entry's type.
PSID EntrySid(void* entry) { return static_cast<std::uint8_t*>(entry) + 8; }

void RemoveEntriesOf(PACL acl, PSID sid, DWORD entryCount) {
  // Walks from the last index down, so a deletion only shifts entries already visited. Every entry
  // naming sid is removed, of any type.
  for (DWORD index = entryCount; index-- > 0;) {
    void* entry = nullptr;
    if (GetAce(acl, index, &entry) && EqualSid(EntrySid(entry), sid)) DeleteAce(acl, index);
  }
}

}  // namespace

BYTE GrantEntryFlags(const std::string& path) {
  return FileExists(path) ? kFileEntryFlags : kFolderEntryFlags;
}

// Turns a status-returning call such as GetSecurityInfo into the bool-and-last-error form the rest
// of the file uses.
bool StatusSucceeded(DWORD status) {
  if (status == ERROR_SUCCESS) return true;
  SetLastError(status);
  return false;
}

// Fills newAcl with one allow entry for sid, followed by dacl's other entries in their order. Note
// that dacl itself loses sid's entries even when a later step fails.
bool BuildGrantedAcl(PSECURITY_DESCRIPTOR descriptor, PACL dacl, PSID sid, DWORD accessMask,
                     BYTE entryFlags, std::vector<std::uint8_t>& newAcl) {
  // A null DACL already grants everyone everything; it is left alone.
  if (!dacl) return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD descriptorRevision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &descriptorRevision)) return false;
  // A descriptor without the DACL-present bit has no list to extend, so nothing is built.
  if (!(control & SE_DACL_PRESENT)) return false;

  ACL_SIZE_INFORMATION size{};
  ACL_REVISION_INFORMATION revision{};
  if (!ReadAclInformation(dacl, size, revision)) return false;
  RemoveEntriesOf(dacl, sid, size.AceCount);
  // Read again because the deletions changed the entry count and the bytes in use, which size the
  // new list.
  if (!ReadAclInformation(dacl, size, revision)) return false;

  // An allow entry is a header, a mask, then the SID in place of SidStart: for the 12-byte
  // Everyone SID that is 4 + 4 + 12 = 20 bytes.
  const DWORD entrySize = GetLengthSid(sid) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
  const auto newSize = NewAclSize(size.AclBytesInUse, size.AclBytesFree, entrySize);
  if (!newSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::vector<std::uint8_t> acl(*newSize, 0);
  const auto newAclHeader = reinterpret_cast<PACL>(acl.data());
  // The new list takes the old list's revision, so the entries copied over stay valid under it.
  if (!InitializeAcl(newAclHeader, *newSize, revision.AclRevision)) return false;

  std::vector<std::uint8_t> entryBuffer(entrySize, 0);
  const auto entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(entryBuffer.data());
  entry->Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
  entry->Header.AceFlags = entryFlags;
  entry->Header.AceSize = static_cast<WORD>(entrySize);
  entry->Mask = accessMask;
  if (!CopySid(GetLengthSid(sid), &entry->SidStart, sid)) return false;
  // The new entry first, then the remaining ones in their order. The list is built front to back
  // instead of inserting at index 0 into a copy: Wine's AddAce appends whatever index it is given,
  // and the entry must come first wherever the list is made.
  if (!AddAce(newAclHeader, revision.AclRevision, 0, entry, entrySize)) return false;
  // The old entries lie back to back after the 8-byte ACL header, so one AddAce at MAXDWORD
  // appends them all in order. For 3 entries of 20 bytes, AclBytesInUse is 68 and 60 bytes are
  // copied.
  const DWORD remainingBytes = size.AclBytesInUse - sizeof(ACL);
  if (size.AceCount > 0 &&
      !AddAce(newAclHeader, revision.AclRevision, MAXDWORD, reinterpret_cast<std::uint8_t*>(dacl) + sizeof(ACL),
              remainingBytes)) {
    return false;
  }
  ACL_SIZE_INFORMATION newAclSize{};
  // The count confirms every old entry came over after the new one: with 3 old entries it must
  // read 4.
  if (!GetAclInformation(newAclHeader, &newAclSize, sizeof newAclSize, AclSizeInformation) ||
      newAclSize.AceCount != size.AceCount + 1) {
    return false;
  }
  newAcl = std::move(acl);
  return true;
}

// Reads and writes the list through one handle opened without following a link, so both belong to
// the same object even if the name is changed in between.
bool GrantSidAccess(const std::string& path, PSID sid, DWORD accessMask) {
  if (!IsValidSid(sid)) return false;
  const UniqueHandle object = OpenWithoutFollowing(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!object) return false;
  const NameKind kind = KindOfOpenedHandle(object.get(), path);
  // A link or anything else is refused, so nothing is granted on what a link leads to.
  if (kind != NameKind::File && kind != NameKind::Folder) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The flags follow the kind of the opened object rather than GrantEntryFlags, which would ask by
  // path again.
  const BYTE entryFlags = kind == NameKind::File ? kFileEntryFlags : kFolderEntryFlags;
  PACL dacl = nullptr;
  UniqueLocal descriptor;
  // descriptor owns the LocalAlloc'd buffer that dacl points into, so it must outlive every use of
  // dacl, including BuildGrantedAcl.
  const DWORD readStatus = GetSecurityInfo(object.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, &dacl, nullptr,
                                           reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()));
  if (!StatusSucceeded(readStatus)) return false;
  std::vector<std::uint8_t> newAcl;
  if (!BuildGrantedAcl(descriptor.get(), dacl, sid, accessMask, entryFlags, newAcl)) return false;
  return StatusSucceeded(SetSecurityInfo(object.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         reinterpret_cast<PACL>(newAcl.data()), nullptr));
}

namespace {
bool WithEveryone(const std::function<bool(PSID)>& use) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  UniqueSid everyone;
  // Everyone is S-1-1-0: the world authority with the single subauthority SECURITY_WORLD_RID.
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, everyone.put())) {
    return false;
  }
  return IsValidSid(everyone.get()) && use(everyone.get());
}
}  // namespace

bool GrantEveryoneAccess(const std::string& path) {
  return WithEveryone([&path](PSID everyone) { return GrantSidAccess(path, everyone, kEveryoneAccessMask); });
}

bool BuildEveryoneFolderAcl(std::vector<std::uint8_t>& acl) {
  return WithEveryone([&acl](PSID everyone) {
    // Room for the header and one allow entry. SidStart's DWORD is already counted in the SID
    // length, so it is subtracted once: 8 + 12 - 4 + 12 = 28 bytes.
    const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone);
    std::vector<std::uint8_t> list(size, 0);
    const auto header = reinterpret_cast<PACL>(list.data());
    if (!InitializeAcl(header, size, ACL_REVISION) ||
        !AddAccessAllowedAceEx(header, ACL_REVISION, kFolderEntryFlags, kEveryoneAccessMask, everyone)) {
      return false;
    }
    // acl is only replaced once the whole list has been built; on failure it keeps what it held.
    acl = std::move(list);
    return true;
  });
}
