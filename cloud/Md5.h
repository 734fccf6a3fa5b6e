#pragma once
// MD5 message digest (RFC 1321). Used only to seal request messages, never for security.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class Md5 {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  Md5();
  void Update(const void* data, std::size_t size);
  void Update(std::string_view text) { Update(text.data(), text.size()); }
  Digest Final();

 private:
  void Transform(const std::uint8_t block[64]);

  std::array<std::uint32_t, 4> state_;
  std::uint64_t bitCount_ = 0;
  std::array<std::uint8_t, 64> pending_{};
};

Md5::Digest Md5Of(std::string_view bytes);
