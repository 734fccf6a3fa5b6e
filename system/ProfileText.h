#pragma once
// The text of an INI file after one value is set in it, laid out as the system's profile
// functions lay it out; portable. Config.ini is written whole through the Install directory's
// safe writer, so its new text is made here rather than by the profile functions, which write
// in place by path.
#include <string>
#include <string_view>

// text with key=value in [section]: an existing key's line (names compared with the ASCII
// letters in either case, blanks around them ignored) becomes "key=value"; a key the section
// lacks goes after the section's last line that is not blank; a missing section goes at the
// end as "[section]" and "key=value". Lines end in CR LF; every other line stays as it was.
std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);
