#pragma once
// The machine-wide list of file operations Windows carries out at the next restart
// (PendingFileRenameOperations) is shared by every program and every update. The installer takes
// out only its own entries: those whose source lies inside the Install directory, the deletions
// its downloads queued for old copies it could not delete at once. Everything else stays byte for
// byte and in its order. Portable, so the rule is tested on the host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What to do with the value after the installer's own entries are taken out.
struct PendingRenamesEdit {
  enum class Action {
    Keep,     // nothing of ours in it, or not a list this rule understands: leave it as it is
    Rewrite,  // write data back in its place
    Delete    // every entry was ours
  };
  Action action = Action::Keep;
  std::vector<std::uint8_t> data;  // the new value, for Rewrite
};

// value: the raw bytes of a REG_MULTI_SZ value, UTF-16 little-endian: pairs of source and target
// ("\??\C:\..." paths; an empty target is a deletion), then an empty string. installDir: the
// Install directory's full path in UTF-16, with or without its trailing backslash. A source lies
// inside when it is "\??\" followed by that folder (ASCII letters without regard to case, other
// characters exactly), a backslash and a name with no "." or ".." step in it.
PendingRenamesEdit WithoutEntriesInside(const std::vector<std::uint8_t>& value, const std::u16string& installDir);
