#pragma once
// The request message every call to the cloud service and the local service carries: ordered
// "name=value" lines, sealed with an MD5 of themselves, scrambled into hexadecimal digits that
// form the whole path of the request URL. All text is taken byte for byte (GBK stays GBK).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using RequestLines = std::vector<std::string>;

// The key every request of the installer is scrambled with.
inline constexpr std::string_view kRequestKey = "tolbenKRV";

// A scrambled text that holds something other than hexadecimal digits where a pair belongs.
struct ConversionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every line followed by CR LF, the last one too; empty for no lines.
std::string MessageText(const RequestLines& lines);

// MD5 of MessageText(lines) as 32 upper-case hexadecimal digits.
std::string ListMD5Hex(const RequestLines& lines);

// scramble true: message text -> start value and one hexadecimal pair per byte.
// scramble false: the reverse; throws ConversionError on a pair that is not hexadecimal.
// A text that is empty once blanks and control characters are trimmed gives the empty text.
std::string ScrambleText(std::string_view text, std::string_view key, bool scramble);

// Scrambling with a given start value instead of a random one (the receiving side's tests and
// the scramble direction share it).
std::string ScrambleTextFrom(std::uint8_t start, std::string_view text, std::string_view key);

// The lines "aFlag=<operation>", then "<name>=<value>" per field; with sealed true the
// "MsgHash=" line over all of them follows.
using RequestField = std::pair<std::string_view, std::string_view>;
RequestLines BuildRequestLines(std::string_view operation, const std::vector<RequestField>& fields,
                               bool sealed);

// The request key's scrambling of the lines' message text: the path of the request URL after "/".
std::string ScrambledRequest(const RequestLines& lines);
