// Splits a fuzz input into the parameters a target needs and the data it feeds on: small numbers are
// taken from the front, everything after them is the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvr::fuzz {

class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next byte, 0 once the input is used up.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The next `bytes` bytes as a little-endian number.
  uint32_t Number(unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(Byte()) << (8 * i);
    return value;
  }
  // At most `count` of the bytes still unread.
  std::span<const uint8_t> Take(size_t count) {
    const size_t n = count < Left() ? count : Left();
    std::span<const uint8_t> part(data_ + pos_, n);
    pos_ += n;
    return part;
  }
  std::span<const uint8_t> Rest() { return Take(Left()); }
  size_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace kvr::fuzz
