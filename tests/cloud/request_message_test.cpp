#include "cloud/RequestMessage.h"

#include <gtest/gtest.h>

#include <set>

#include "cloud/Md5.h"

namespace {
std::string Hex(const Md5::Digest& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (auto byte : digest) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Hex(Md5Of(input)), expected) << input;
}

TEST(Md5, PiecewiseUpdatesMatchOneShotAcrossBlockBoundaries) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7 + 1);
  for (std::size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u}) {
    Md5 md5;
    md5.Update(text.data(), split);
    md5.Update(text.data() + split, text.size() - split);
    EXPECT_EQ(md5.Final(), Md5Of(text)) << split;
  }
}

TEST(RequestMessage, MessageTextEndsEveryLineWithCrLf) {
  EXPECT_EQ(MessageText({}), "");
  EXPECT_EQ(MessageText({"a=1", "b="}), "a=1\r\nb=\r\n");
}

TEST(RequestMessage, ManifestRequestHasItsDocumentedSizes) {
  const RequestLines lines = BuildRequestLines("DownloadFile", {{"FileName", "files.txt"}}, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "aFlag=DownloadFile");
  EXPECT_EQ(lines[1], "FileName=files.txt");
  // The hash covers the 40 bytes of the first two lines with their CR LF pairs, in upper case.
  EXPECT_EQ(lines[2], "MsgHash=" + ListMD5Hex({lines[0], lines[1]}));
  const std::string expectedHash = [] {
    std::string hex = Hex(Md5Of("aFlag=DownloadFile\r\nFileName=files.txt\r\n"));
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
  }();
  EXPECT_EQ(lines[2], "MsgHash=" + expectedHash);

  EXPECT_EQ(MessageText(lines).size(), 82u);
  const std::string scrambled = ScrambledRequest(lines);
  EXPECT_EQ(scrambled.size(), 166u);
  EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(ScrambleText(scrambled, kRequestKey, false), MessageText(lines));
}

TEST(RequestMessage, ManifestRequestScramblesToItsKnownText) {
  // The request for files.txt at start value 0x5A, worked out once outside this code from the
  // request key "tolbenKRV": the cloud service unscrambles with that key, so a key changed here
  // would scramble requests that only this program can read.
  const RequestLines lines = BuildRequestLines("DownloadFile", {{"FileName", "files.txt"}}, true);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "MsgHash=5602053B0442C84B5B34D62F6EFE3CE9");
  const std::string text = MessageText(lines);
  EXPECT_EQ(ScrambleTextFrom(0x5A, text, kRequestKey),
            "5ACF7989888AA9A644ED28FB070A0B3FE302314A3BED35C444D9698091A164AF79B06FCF12FE1C452D1FFC2F"
            "25D030F759EC46180163CE76D764FA4A121E046EC496B485DC4FCE53CF72D873DA6BC04DD4B7B5");

  // What the operations send is scrambled with that key, whatever start value it drew.
  const std::string sent = ScrambledRequest(lines);
  ASSERT_GE(sent.size(), 2u);
  const auto start = static_cast<std::uint8_t>(std::stoul(sent.substr(0, 2), nullptr, 16));
  EXPECT_EQ(sent, ScrambleTextFrom(start, text, "tolbenKRV"));
}

TEST(RequestMessage, UnsealedMessageHasNoHashLine) {
  EXPECT_EQ(BuildRequestLines("CheckOutSvcStatus", {}, false), RequestLines{"aFlag=CheckOutSvcStatus"});
}

TEST(RequestMessage, GbkBytesAreHashedAndScrambledUnconverted) {
  // "中文" in GBK; an empty value still gives its line.
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  const RequestLines lines = BuildRequestLines("UpdateInstInfo", {{"DevName", gbk}, {"GUID", ""}}, true);
  EXPECT_EQ(lines[1], "DevName=" + gbk);
  EXPECT_EQ(lines[2], "GUID=");
  EXPECT_EQ(MessageText({lines[1]}).size(), 8u + 4u + 2u);
  const std::string text = MessageText(lines);
  EXPECT_EQ(ScrambleText(ScrambledRequest(lines), kRequestKey, false), text);
}

TEST(Scramble, RoundTripRestoresEveryByteFrom1To254WhateverTheStart) {
  std::string text;
  for (int b = 1; b <= 254; ++b) text += static_cast<char>(b);
  text += text;  // each byte meets several key positions and predecessors
  for (int start : {0, 1, 127, 254, 255}) {
    const std::string scrambled = ScrambleTextFrom(static_cast<std::uint8_t>(start), text, kRequestKey);
    ASSERT_EQ(scrambled.size(), 2 + 2 * text.size());
    EXPECT_EQ(scrambled.substr(0, 2), (start == 0 ? "00" : start == 1 ? "01" : start == 127 ? "7F" : start == 254 ? "FE" : "FF"));
    EXPECT_EQ(ScrambleText(scrambled, kRequestKey, false), text) << start;
  }
}

TEST(Scramble, EachByteChainsOnThePreviousOutputAndTheKeyPosition) {
  // Worked by hand: start 0x10, key "AB".
  // 'a'(0x61): (0x10+0x61)%255=0x71 ^ 'A'(0x41) = 0x30
  // 'b'(0x62): (0x30+0x62)%255=0x92 ^ 'B'(0x42) = 0xD0
  // 'c'(0x63): (0xD0+0x63)%255=0x34 ^ 'A' = 0x75   (the key wraps to its first byte)
  EXPECT_EQ(ScrambleTextFrom(0x10, "abc", "AB"), "1030D075");

  // Each byte chains on the previous scrambled value, so a key byte that differs shows only at
  // the text positions that use it: with a 9-byte key, bytes 1 and 10 use the key's first byte.
  const std::string text = "0123456789";
  const std::string a = ScrambleTextFrom(0x20, text, "tolbenKRV");
  const std::string b = ScrambleTextFrom(0x20, text, "uolbenKRV");
  const std::string mixed = ScrambleText(b, "tolbenKRV", false);
  ASSERT_EQ(mixed.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool usesFirstKeyByte = i % 9 == 0;
    EXPECT_EQ(mixed[i] != text[i], usesFirstKeyByte) << i;
  }
  EXPECT_NE(a, b);
}

TEST(Scramble, BlankTextGivesEmptyTextInBothDirections) {
  for (const char* text : {"", " ", "\r\n", " \t\r\n \x01"}) {
    EXPECT_EQ(ScrambleText(text, kRequestKey, true), "") << text;
    EXPECT_EQ(ScrambleText(text, kRequestKey, false), "") << text;
  }
  // Only the test trims: blanks inside a text that is not blank are scrambled too.
  EXPECT_EQ(ScrambleText(" a\r\n", kRequestKey, true).size(), 2u + 8u);
}

TEST(Scramble, StartValueDiffersBetweenCallsInTheSameInstant) {
  // Seeded once: back-to-back calls draw new start values, not the same clock-seeded one.
  std::set<std::string> starts;
  for (int i = 0; i < 64; ++i) starts.insert(ScrambleText("aFlag=DownloadFile\r\n", kRequestKey, true).substr(0, 2));
  EXPECT_GT(starts.size(), 16u);
}

TEST(Unscramble, ReadsPairsAndIgnoresALoneLastDigit) {
  const std::string scrambled = ScrambleTextFrom(0x33, "ab", kRequestKey);
  ASSERT_EQ(scrambled.size(), 6u);
  EXPECT_EQ(ScrambleText(scrambled + "F", kRequestKey, false), "ab");
  // Lower-case digits are read as well.
  std::string lower = scrambled;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ScrambleText(lower, kRequestKey, false), "ab");
}

TEST(Unscramble, BadHexOrNoDataPairIsAConversionError) {
  for (const char* text : {"A", "AB", "ABXY", "G0AA", "AB1Z", "AB 1"}) {
    EXPECT_THROW(ScrambleText(text, kRequestKey, false), ConversionError) << text;
  }
}

TEST(Unscramble, EqualValuesGiveByte255) {
  // v == prev decodes as 255, the byte scrambling cannot tell from 0.
  const unsigned prev = 0x40;
  const unsigned v = prev;
  const unsigned b = v ^ static_cast<unsigned char>(kRequestKey[0]);
  char text[5];
  std::snprintf(text, sizeof text, "%02X%02X", prev, b);
  EXPECT_EQ(ScrambleText(text, kRequestKey, false), "\xFF");
}
}  // namespace
