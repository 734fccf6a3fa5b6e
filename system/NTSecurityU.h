#pragma once
// Access grants on files and folders: one access-allowed entry for a principal replaces every
// entry that principal had in the object's DACL.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The access the installer gives Everyone on its folder: GENERIC_READ | GENERIC_WRITE |
// GENERIC_EXECUTE | DELETE.
constexpr DWORD kEveryoneAccessMask = 0xE0010000;
// Flags of the added entry: inherited by files and folders created inside a folder; none on a file.
constexpr BYTE kFolderEntryFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr BYTE kFileEntryFlags = 0;

// Grants Everyone (S-1-1-0) kEveryoneAccessMask on the path. True when the new list was written.
[[nodiscard]] bool GrantEveryoneAccess(const std::string& path);

// Grants the SID the mask on the path. The list is read and written through one handle, opened
// without following a link and checked to stand on a real file or folder at that very path, so
// the grant can never land on what a link leads to. True when the new list was written; on false
// the object is unchanged and the thread's last error tells why.
[[nodiscard]] bool GrantSidAccess(const std::string& path, PSID sid, DWORD accessMask);

// The list a new folder of the installer is created with: the entry GrantEveryoneAccess adds,
// alone (the entries the parent passes on are added by the system when the folder is made).
[[nodiscard]] bool BuildEveryoneFolderAcl(std::vector<std::uint8_t>& acl);

// The flags of the entry a grant adds on the path: kFileEntryFlags when it names an existing file,
// kFolderEntryFlags for anything else.
BYTE GrantEntryFlags(const std::string& path);

// True for status 0; otherwise stores the status as the thread's last error and gives false.
bool StatusSucceeded(DWORD status);

// The list edit of GrantSidAccess on a descriptor in memory: removes the SID's entries from the
// descriptor's DACL (in place) and builds in newAcl the list that adds one access-allowed entry
// with the given flags at index 0. False, with newAcl untouched, when the descriptor has no DACL,
// a null DACL, or a Windows call fails.
[[nodiscard]] bool BuildGrantedAcl(PSECURITY_DESCRIPTOR descriptor, PACL dacl, PSID sid, DWORD accessMask,
                     BYTE entryFlags, std::vector<std::uint8_t>& newAcl);
