// The growable byte block the transport receives into.
#include "cloud/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "cloud/HttpErrors.h"

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::Release() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void ByteBuffer::Reserve(std::size_t total) {
  if (total <= capacity_) return;
  void* grown = std::realloc(data_, total);
  // A failed realloc leaves the old block in place, so the buffer keeps its bytes and capacity
  // when HttpError is thrown.
  if (grown == nullptr) throw HttpError("Out of memory while receiving.");
  data_ = static_cast<char*>(grown);
  capacity_ = total;
}

char* ByteBuffer::Tail(std::size_t n) {
  // Rejects n before size_ + n could wrap around.
  if (n > std::numeric_limits<std::size_t>::max() - size_) throw HttpError("Out of memory while receiving.");
  if (size_ + n > capacity_) {
    // Grow by half again: amortised appends without doubling the peak.
    std::size_t next = capacity_ + capacity_ / 2;
    // Takes the exact need when half again is too little or wrapped; from capacity 0, next is 0,
    // so a first Tail(100) reserves exactly 100.
    if (next < size_ + n || next < capacity_) next = size_ + n;
    Reserve(next);
  }
  return data_ + size_;
}

void ByteBuffer::Append(const char* bytes, std::size_t n) {
  // Returns before memcpy, so an empty buffer's null data_ is never copied into.
  if (n == 0) return;
  std::memcpy(Tail(n), bytes, n);
  Commit(n);
}
