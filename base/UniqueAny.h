#pragma once
// One move-only owner for every kind of handle: a value plus the function that releases it.
// Each kind gets a one-line alias next to its users (UniqueHkey, UniqueSocket, ...). Copying an
// owner does not compile, so "released on every path" holds by construction.
#include <utility>

template <typename T, auto Release, T Invalid = T{}>
class UniqueAny {
 public:
  UniqueAny() = default;
  explicit UniqueAny(T value) : value_(value) {}
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;
  UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueAny() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Invalid; }
  // Releases what is held, then hands out the slot for an API that returns through a pointer.
  T* put() {
    reset();
    return &value_;
  }
  T release() { return std::exchange(value_, Invalid); }
  void reset(T value = Invalid) {
    T old = std::exchange(value_, value);
    if (old != Invalid) Release(old);
  }

 private:
  T value_ = Invalid;
};
