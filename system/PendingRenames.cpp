// Taking the installer's own entries out of the restart's list of file operations.
#include "system/PendingRenames.h"

#include <optional>
#include <string_view>

namespace {
// One string of the list: where its characters start and how many there are (its ending zero
// follows them).
struct Piece {
  std::size_t start;
  std::size_t length;
};

struct Entry {
  Piece source;
  Piece target;
};

char16_t UnitAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// A step that names its folder or the one above, however many dots and trailing blanks (which
// Windows drops) it is written with.
bool HasDotStep(std::u16string_view relative) {
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t end = relative.find(u'\\', start);
    if (end == std::u16string_view::npos) end = relative.size();
    const std::u16string_view step = relative.substr(start, end - start);
    if (!step.empty() && step.find_first_not_of(u". ") == std::u16string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

bool LiesInside(std::u16string_view source, std::u16string_view folder) {
  constexpr std::u16string_view kNtPrefix = u"\\??\\";
  if (source.substr(0, kNtPrefix.size()) != kNtPrefix) return false;
  source.remove_prefix(kNtPrefix.size());
  if (source.size() <= folder.size() + 1 || !SameFolded(source.substr(0, folder.size()), folder) ||
      source[folder.size()] != u'\\') {
    return false;
  }
  const std::u16string_view relative = source.substr(folder.size() + 1);
  return !relative.empty() && relative.front() != u'\\' && !HasDotStep(relative);
}

// The entries of a well-formed list, in order; nothing when the bytes are not one. The list
// ends either right after its last pair or with one empty string; an empty source anywhere
// else, a string without its ending zero or an odd byte count is not a list this rule edits.
std::optional<std::vector<Entry>> ParseEntries(const std::vector<std::uint8_t>& value) {
  if (value.size() % 2 != 0) return std::nullopt;
  const std::size_t units = value.size() / 2;
  std::vector<Entry> entries;
  const auto readString = [&](std::size_t& at) -> std::optional<Piece> {
    for (std::size_t end = at; end < units; ++end) {
      if (UnitAt(value, end) == 0) {
        const Piece piece{at, end - at};
        at = end + 1;
        return piece;
      }
    }
    return std::nullopt;
  };
  std::size_t at = 0;
  while (at < units && !(at == units - 1 && UnitAt(value, at) == 0)) {
    const std::optional<Piece> source = readString(at);
    if (!source || source->length == 0) return std::nullopt;
    const std::optional<Piece> target = readString(at);
    if (!target) return std::nullopt;
    entries.push_back({*source, *target});
  }
  return entries;
}
}  // namespace

PendingRenamesEdit WithoutEntriesInside(const std::vector<std::uint8_t>& value, const std::u16string& installDir) {
  PendingRenamesEdit edit;
  std::u16string_view folder = installDir;
  while (!folder.empty() && folder.back() == u'\\') folder.remove_suffix(1);
  if (folder.empty()) return edit;
  const std::optional<std::vector<Entry>> entries = ParseEntries(value);
  if (!entries) return edit;

  std::vector<std::uint8_t> kept;
  bool removed = false;
  bool anyKept = false;
  std::size_t listEnd = 0;  // in units: where the last pair ends
  for (const Entry& entry : *entries) {
    std::u16string source(entry.source.length, u'\0');
    for (std::size_t i = 0; i < entry.source.length; ++i) source[i] = UnitAt(value, entry.source.start + i);
    listEnd = entry.target.start + entry.target.length + 1;
    if (LiesInside(source, folder)) {
      removed = true;
      continue;
    }
    anyKept = true;
    kept.insert(kept.end(), value.begin() + static_cast<std::ptrdiff_t>(2 * entry.source.start),
                value.begin() + static_cast<std::ptrdiff_t>(2 * listEnd));
  }
  if (!removed) return edit;
  if (!anyKept) {
    edit.action = PendingRenamesEdit::Action::Delete;
    return edit;
  }
  // The list's ending, as it was written.
  kept.insert(kept.end(), value.begin() + static_cast<std::ptrdiff_t>(2 * listEnd), value.end());
  edit.action = PendingRenamesEdit::Action::Rewrite;
  edit.data = std::move(kept);
  return edit;
}
