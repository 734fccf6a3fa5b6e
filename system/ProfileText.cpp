// Setting one value in an INI file's text.
#include "system/ProfileText.h"

#include <vector>

#include "system/ExeName.h"

namespace {
constexpr char kLineEnd[] = "\r\n";

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// One line without its end, and where the whole line (its end included) lies in the text.
struct Line {
  std::string_view content;
  std::size_t start = 0;
  std::size_t end = 0;
};

std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t stop = text.find('\n', start);
    const std::size_t end = stop == std::string_view::npos ? text.size() : stop + 1;
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view content = text.substr(start, stop - start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    lines.push_back({content, start, end});
    start = end;
  }
  return lines;
}

// The section's name when the line is a section header.
bool IsSectionHeader(std::string_view line, std::string_view& name) {
  line = Trimmed(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trimmed(line.substr(1, close - 1));
  return true;
}

bool IsKeyLine(std::string_view line, std::string_view key) {
  const std::size_t equals = line.find('=');
  return equals != std::string_view::npos && SameExeName(Trimmed(line.substr(0, equals)), key);
}
}  // namespace

std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value) {
  const std::string entry = std::string(key) + "=" + std::string(value) + kLineEnd;
  const std::vector<Line> lines = LinesOf(text);
  bool inSection = false;
  const Line* lastFilled = nullptr;  // the section's last line that is not blank
  for (const Line& line : lines) {
    std::string_view name;
    if (IsSectionHeader(line.content, name)) {
      if (inSection) break;
      inSection = SameExeName(name, section);
      if (inSection) lastFilled = &line;
      continue;
    }
    if (!inSection) continue;
    if (IsKeyLine(line.content, key)) {
      return std::string(text.substr(0, line.start)) + entry + std::string(text.substr(line.end));
    }
    if (!Trimmed(line.content).empty()) lastFilled = &line;
  }
  if (lastFilled) {
    std::string before(text.substr(0, lastFilled->end));
    if (lastFilled->end == text.size() && !text.empty() && text.back() != '\n') before += kLineEnd;
    return before + entry + std::string(text.substr(lastFilled->end));
  }
  std::string result(text);
  if (!result.empty() && result.back() != '\n') result += kLineEnd;
  return result + "[" + std::string(section) + "]" + kLineEnd + entry;
}
