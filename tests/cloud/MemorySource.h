#pragma once
// Answer bytes from memory, handed out in pieces of a chosen size, then an orderly close.
#include <algorithm>
#include <cstring>
#include <string>

#include "cloud/HttpResponse.h"

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t piece = 1 << 20) : bytes_(std::move(bytes)), piece_(piece) {}
  std::size_t Receive(char* data, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, bytes_.size() - offset_});
    std::memcpy(data, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t offset_ = 0;
};
