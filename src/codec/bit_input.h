// The bit reader of every compressed method: 32-bit little-endian words read from the most significant
// bit, the next 32 bits always in `Window()`. Refills happen at one fixed word, so there is no bounds
// test per symbol; reading past the real data is reported at the refill, which bounds every decoder loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"
#include "codec/little_endian.h"

namespace kvr {

class BitInput {
 public:
  static constexpr size_t kBufferBytes = 16384;
  static constexpr int32_t kRefillWord = 4088;  // word whose arrival triggers a refill
  static constexpr size_t kKeptBytes = kBufferBytes - size_t(kRefillWord) * 4;  // 32

  explicit BitInput(DecoderHost& host) : host_(host) {}
  ~BitInput();
  BitInput(const BitInput&) = delete;
  BitInput& operator=(const BitInput&) = delete;

  // Allocates the buffer once; false when that fails.
  bool Allocate();
  // Starts the current entry's packed data: fills the buffer from its first byte, whatever the
  // previous entry left unread.
  void StartEntry();

  // The next 32 unread bits, the first in bit 31.
  uint32_t Window() const { return window_; }

  // Consumes n bits, 0 <= n <= 32.
  void SkipBits(uint32_t n) {
    const uint32_t t = bitOffset_ + n;
    wordIndex_ += int32_t(t >> 5);
    bitOffset_ = t & 31;
    if (wordIndex_ == kRefillWord) Refill();
    LoadWindow();
  }

  // Returns and consumes the next n bits, 0 <= n <= 32; n = 0 yields 0.
  uint32_t ReadBits(uint32_t n) {
    const uint32_t value = uint32_t(uint64_t(window_) >> (32 - n));
    SkipBits(n);
    return value;
  }

 private:
  uint32_t Word(int32_t index) const;
  void LoadWindow() {
    const uint64_t pair = uint64_t(Word(wordIndex_)) << 32 | Word(wordIndex_ + 1);
    window_ = uint32_t((pair << bitOffset_) >> 32);
  }
  size_t Fill(size_t offset, size_t count);
  void Refill();

  DecoderHost& host_;
  uint8_t* buffer_ = nullptr;
  int32_t wordIndex_ = 0;
  uint32_t bitOffset_ = 0;
  uint32_t window_ = 0;
  size_t validBytes_ = 0;  // buffer bytes from offset 0 that hold real packed data
};

inline uint32_t BitInput::Word(int32_t index) const { return LoadLe32(buffer_ + size_t(index) * 4); }

}  // namespace kvr
