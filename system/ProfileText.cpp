// Setting one value in an INI file's text.
#include "system/ProfileText.h"

#include <vector>

#include "system/ExeName.h"

namespace {
// Bytes that open a UTF-16 file; the text after them is read as little-endian units, and any other
// file is edited as narrow text.
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// CR LF in either character width, ending in a zero so that it appends like a C string.
template <typename Char>
constexpr Char kLineEnd[] = {Char('\r'), Char('\n'), Char(0)};

// Profile names match with the ASCII letters in either case. A UTF-16 unit is one character, or
// half of one outside the basic plane, which never looks like a letter.
bool SameName(std::string_view a, std::string_view b) { return SameExeName(a, b); }
// The same rule on whole UTF-16 units: u"Path" and u"PATH" match, while a letter outside ASCII
// must be the same unit.
bool SameName(std::u16string_view a, std::u16string_view b) {
  const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Strips spaces and tabs only; any other character at either end stays part of the text.
template <typename Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> text) {
  const auto blank = [](Char c) { return c == Char(' ') || c == Char('\t'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// One line without its end, and where the whole line (its end included) lies in the text.
template <typename Char>
struct Line {
  std::basic_string_view<Char> content;
  // start and end are offsets into the whole text, with end past the line feed, so replacing
  // text[start, end) swaps out the line together with its end.
  std::size_t start = 0;
  std::size_t end = 0;
};

template <typename Char>
std::vector<Line<Char>> LinesOf(std::basic_string_view<Char> text) {
  std::vector<Line<Char>> lines;
  // A last line without a line feed still counts as a line; an empty text gives no lines, and a
  // text that ends in a line feed gives no empty last line.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = text.find(Char('\n'), start);
    const std::size_t end = stop == std::basic_string_view<Char>::npos ? text.size() : stop + 1;
    if (stop == std::basic_string_view<Char>::npos) stop = text.size();
    std::basic_string_view<Char> content = text.substr(start, stop - start);
    // Only the content loses the carriage return before the line feed; the line's range still
    // covers it.
    if (!content.empty() && content.back() == Char('\r')) content.remove_suffix(1);
    lines.push_back({content, start, end});
    start = end;
  }
  return lines;
}

// The section's name when the line is a section header.
template <typename Char>
bool IsSectionHeader(std::basic_string_view<Char> line, std::basic_string_view<Char>& name) {
  line = Trimmed(line);
  // A header needs '[' first, after blanks, and a ']' somewhere; anything after the ']' is
  // ignored, so "[Main] ; note" names Main.
  if (line.size() < 2 || line.front() != Char('[')) return false;
  const std::size_t close = line.find(Char(']'));
  if (close == std::basic_string_view<Char>::npos) return false;
  name = Trimmed(line.substr(1, close - 1));
  return true;
}

template <typename Char>
bool IsKeyLine(std::basic_string_view<Char> line, std::basic_string_view<Char> key) {
  // The key is the trimmed text before the first '=', so "  Path = x" matches key "path"; a line
  // without '=' is never a key line.
  const std::size_t equals = line.find(Char('='));
  return equals != std::basic_string_view<Char>::npos && SameName(Trimmed(line.substr(0, equals)), key);
}

template <typename Char>
std::basic_string<Char> WithValue(std::basic_string_view<Char> text, std::basic_string_view<Char> section,
                                  std::basic_string_view<Char> key, std::basic_string_view<Char> value) {
  using String = std::basic_string<Char>;
  // The new line is always written as key=value followed by CR LF, with no blanks around '=',
  // whatever the file used before.
  const String entry = String(key) + Char('=') + String(value) + kLineEnd<Char>;
  const std::vector<Line<Char>> lines = LinesOf(text);
  bool inSection = false;
  // Points into lines, which lives until the return; it starts at the header, so an empty section
  // gets the entry right below its header.
  const Line<Char>* lastFilled = nullptr;  // the section's last line that is not blank
  for (const Line<Char>& line : lines) {
    std::basic_string_view<Char> name;
    if (IsSectionHeader(line.content, name)) {
      // The next header ends the section, so only the first section with this name is searched,
      // and later sections with the same name are never touched.
      if (inSection) break;
      inSection = SameName(name, section);
      if (inSection) lastFilled = &line;
      continue;
    }
    if (!inSection) continue;
    if (IsKeyLine(line.content, key)) {
      // The first matching key line is replaced whole, its old end included, by entry, which
      // brings its own CR LF; any later line with the same key stays.
      return String(text.substr(0, line.start)) + entry + String(text.substr(line.end));
    }
    // Blank lines are skipped here, so a new entry goes after the section's last filled line and
    // before the blank lines that follow it.
    if (!Trimmed(line.content).empty()) lastFilled = &line;
  }
  if (lastFilled) {
    String before(text.substr(0, lastFilled->end));
    // When that line is the last of the text and has no line feed, one is added first:
    // "[S]\r\na=1" with key b becomes "[S]\r\na=1\r\nb=...\r\n".
    if (lastFilled->end == text.size() && !text.empty() && text.back() != Char('\n')) before += kLineEnd<Char>;
    return before + entry + String(text.substr(lastFilled->end));
  }
  String result(text);
  // When no section has the name, a new one is appended after ending an unterminated last line; an
  // empty text becomes just the header and the entry.
  if (!result.empty() && result.back() != Char('\n')) result += kLineEnd<Char>;
  return result + Char('[') + String(section) + Char(']') + kLineEnd<Char> + entry;
}

// Each byte becomes one unit, so the section, key and value keep their text only when they are
// ASCII.
std::u16string WidenedAscii(std::string_view text) { return {text.begin(), text.end()}; }
}  // namespace

std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
  return WithValue(text, section, key, value);
}

std::u16string WithProfileValue(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                                std::u16string_view value) {
  return WithValue(text, section, key, value);
}

std::string ProfileFileWithValue(std::string_view bytes, std::string_view section, std::string_view key,
                                 std::string_view value) {
  // Without the mark, the bytes are edited as narrow text, in whatever code page the file uses.
  if (!bytes.starts_with(kUtf16Mark)) return WithProfileValue(bytes, section, key, value);
  bytes.remove_prefix(kUtf16Mark.size());
  std::u16string text;
  // Pairs the bytes into units low byte first; a trailing odd byte is left out here and appended
  // again after the edit.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  const std::u16string edited =
      WithProfileValue(text, WidenedAscii(section), WidenedAscii(key), WidenedAscii(value));
  std::string result(kUtf16Mark);
  for (const char16_t unit : edited) {
    // Each unit is written back low byte first after the same mark, so the file keeps its
    // encoding.
    result += static_cast<char>(unit & 0xFF);
    result += static_cast<char>(unit >> 8);
  }
  // A last odd byte is no character to a reader of the file; it stays last as it came.
  if (bytes.size() % 2 != 0) result += bytes.back();
  return result;
}
