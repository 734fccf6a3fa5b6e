#pragma once
// A growable block of bytes that the transport receives straight into. Kept on malloc/realloc
// so a known body size is reserved once and large blocks grow without copying where the C
// library can remap them; space that was reserved but not yet received stays untouched.
#include <cstddef>
#include <string_view>

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return {data_, size_}; }
  std::size_t Capacity() const { return capacity_; }
  // Empties the buffer and keeps its room for the next use.
  void Clear() { size_ = 0; }
  // Empties the buffer and gives its room back: in a 32-bit process, a failed attempt's room
  // (up to the largest body) must not stand in the way of the next attempt's.
  void Release();

  // Makes room for at least total bytes in all. Throws HttpError when memory runs out.
  void Reserve(std::size_t total);
  // Room for at least n more bytes after the current end; returns where they go.
  char* Tail(std::size_t n);
  // Counts n bytes written at Tail() as part of the buffer.
  void Commit(std::size_t n) { size_ += n; }
  void Append(const char* bytes, std::size_t n);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
