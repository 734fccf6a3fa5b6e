// Request messages: their lines, the MD5 seal and the scrambling.
#include "cloud/RequestMessage.h"

#include <random>

#include "cloud/Md5.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Upper-case digits, high nibble first: 0x3A gives "3A".
void AppendHexByte(std::string& out, std::uint8_t value) {
  out += kHexDigits[value >> 4];
  out += kHexDigits[value & 0x0F];
}

// Empty text, and text whose every byte is 32 or less (spaces and control bytes), counts as blank.
// Bytes 128 and up are not blank.
bool IsBlankText(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 32) return false;
  }
  return true;
}

// One pair (or a lone last digit) of a scrambled text; either letter case.
std::uint8_t ParseHexPair(std::string_view digits) {
  if (digits.empty()) throw ConversionError("'' is not a valid hexadecimal number");
  unsigned value = 0;
  for (char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = unsigned(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = unsigned(c - 'a' + 10);
    } else {
      throw ConversionError("'" + std::string(digits) + "' is not a valid hexadecimal number");
    }
    // Digits accumulate from the left: "1F" gives 1*16+15 = 31 and a lone "7" gives 7. At most two
    // digits are ever passed, so the value fits a byte.
    value = value * 16 + digit;
  }
  return static_cast<std::uint8_t>(value);
}

// The start value of each scrambling. Seeded once per thread: reseeding from the clock on every
// call made two requests within one clock tick scramble alike.
std::uint8_t NextStartValue() {
  thread_local std::mt19937 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937(seed);
  }();
  // Both bounds are inclusive, so every start value from 0 to 255 can occur.
  return static_cast<std::uint8_t>(std::uniform_int_distribution<unsigned>(0, 255)(generator));
}

// The first pair is the start value. Each later pair b is XORed with the next key byte, and the
// output byte is its distance above the previous pair, wrapping by 255. Then b becomes the
// previous value.
std::string Unscramble(std::string_view text, std::string_view key) {
  const std::size_t keyLength = key.size();
  unsigned prev = ParseHexPair(text.substr(0, 2));
  std::string out;
  out.reserve(text.size() / 2);
  std::size_t k = 0;
  std::size_t p = 2;  // zero-based index of the next pair
  do {
    // Past the end the empty view makes ParseHexPair throw, so a text holding only its start pair
    // throws ConversionError.
    const unsigned b = ParseHexPair(p < text.size() ? text.substr(p, 2) : std::string_view());
    k = k < keyLength ? k + 1 : 1;
    const unsigned v = b ^ static_cast<unsigned char>(key[k - 1]);
    out += static_cast<char>(prev < v ? v - prev : v + 255 - prev);
    prev = b;
    p += 2;
  } while (p + 1 < text.size());  // a lone last digit after a full pair is ignored
  return out;
}
}  // namespace

std::string MessageText(const RequestLines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string ListMD5Hex(const RequestLines& lines) {
  std::string hex;
  hex.reserve(32);
  // The digest's 16 bytes become 32 upper-case digits through AppendHexByte.
  for (std::uint8_t byte : Md5Of(MessageText(lines))) AppendHexByte(hex, byte);
  return hex;
}

std::string ScrambleTextFrom(std::uint8_t start, std::string_view text, std::string_view key) {
  // Blank text returns before the key check, so it is accepted even with an empty key.
  if (IsBlankText(text)) return {};
  if (key.empty()) throw std::invalid_argument("ScrambleText needs a key");
  std::string out;
  // Two digits for the start value, then two per byte of text.
  out.reserve(2 + 2 * text.size());
  AppendHexByte(out, start);
  unsigned prev = start;
  std::size_t k = 0;
  for (unsigned char b : text) {
    // Each byte is added to the previous output value modulo 255 before the key XOR: previous 0xF0
    // and byte 0x20 give (240 + 32) % 255 = 17.
    unsigned t = (prev + b) % 255;
    // k runs 1..key.size() and then restarts at 1, so key[k - 1] walks the key cyclically; a
    // three-byte key uses bytes 0, 1, 2, 0, 1, ...
    k = k < key.size() ? k + 1 : 1;
    t ^= static_cast<unsigned char>(key[k - 1]);
    AppendHexByte(out, static_cast<std::uint8_t>(t));
    prev = t;
  }
  return out;
}

std::string ScrambleText(std::string_view text, std::string_view key, bool scramble) {
  if (IsBlankText(text)) return {};
  // A fresh start value per call, so the same text scrambles differently each time.
  if (scramble) return ScrambleTextFrom(NextStartValue(), text, key);
  if (key.empty()) throw std::invalid_argument("ScrambleText needs a key");
  return Unscramble(text, key);
}

RequestLines BuildRequestLines(std::string_view operation, const std::vector<RequestField>& fields,
                               bool sealed) {
  RequestLines lines;
  lines.push_back("aFlag=" + std::string(operation));
  // Names and values are joined as they stand, without escaping.
  for (const auto& [name, value] : fields) lines.push_back(std::string(name) + "=" + std::string(value));
  // The hash is computed over the lines pushed so far, so the MsgHash line is not part of its own
  // input.
  if (sealed) lines.push_back("MsgHash=" + ListMD5Hex(lines));
  return lines;
}

std::string ScrambledRequest(const RequestLines& lines) {
  return ScrambleText(MessageText(lines), kRequestKey, true);
}
