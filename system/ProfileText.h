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
// The 8-bit text is in code page 936 (a trail byte that looks like a letter is not folded); the
// UTF-16 text is edited as it is, so characters code page 936 lacks stay exactly as they were.
std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value);
std::u16string WithProfileValue(std::u16string_view text, std::u16string_view section, std::u16string_view key,
                                std::u16string_view value);

// The bytes of an INI file with key=value set as above, in the file's own encoding, as the
// profile functions keep it: a file starting with the UTF-16 little-endian mark (FF FE) is
// edited and written as UTF-16 little-endian with its mark; any other file is 8-bit text.
// section, key and value are ASCII.
std::string ProfileFileWithValue(std::string_view bytes, std::string_view section, std::string_view key,
                                 std::string_view value);
