// The bit reader of every compressed method: 32-bit little-endian words read from the most significant
// bit, the next 32 bits always in `Window()`. Refills happen at one fixed word, so there is no bounds
// test per symbol; reading past the real data is reported at the refill, which bounds every decoder loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/decoder.h"
#include "format/little_endian.h"

namespace kvr {

class BitInput {
 public:
  static constexpr size_t kBufferBytes = 16384;
  static constexpr int32_t kRefillWord = 4088;  // word whose arrival triggers a refill
  static constexpr size_t kKeptBytes = kBufferBytes - size_t(kRefillWord) * 4;  // 32
  static constexpr uint32_t kRefillBit = uint32_t(kRefillWord) * 32;  // first bit of the refill word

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

  // For decoder fast loops (see BitCursor): the buffer, the bit position in it, and the return to
  // a position that the loop reached without arriving at the refill word.
  const uint8_t* Buffer() const { return buffer_; }
  uint32_t Position() const { return uint32_t(wordIndex_) * 32 + bitOffset_; }
  void Resume(uint32_t position) {
    wordIndex_ = int32_t(position >> 5);
    bitOffset_ = position & 31;
    LoadWindow();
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

// The bit reader of a decoder fast loop: the same bits as BitInput, held in a 64-bit register with
// branch-free word refills and no refill test. The loop proves before each symbol that the symbol's
// bits end before BitInput::kRefillBit, then hands the position back with BitInput::Resume().
// Words up to two past the refill word may be looked at, never consumed.
class BitCursor {
 public:
  BitCursor(const uint8_t* buffer, uint32_t position) : buffer_(buffer), nextWord_(position >> 5) {
    Refill();
    SkipBits(position & 31);
  }

  uint32_t Position() const { return nextWord_ * 32 - available_; }
  uint32_t Window() const { return uint32_t(bits_ >> 32); }
  // The next bits, the first in bit 63; the top 32 are always valid, those below are zeros or the
  // stream's continuation.
  uint64_t Bits() const { return bits_; }
  void SkipBits(uint32_t n) {
    bits_ <<= n;
    available_ -= n;
    Refill();
  }
  uint32_t ReadBits(uint32_t n) {
    const uint32_t value = uint32_t(uint64_t(Window()) >> (32 - n));
    SkipBits(n);
    return value;
  }

 private:
  // Brings `available_` to at least 32 (at most 63). The next word is OR-ed in even when it is not
  // taken: its leading bits then land below the valid ones, exactly where the next refill puts them
  // again, so the bits under the valid ones are always zeros or the stream's continuation.
  void Refill() {
    bits_ |= (uint64_t(LoadLe32(buffer_ + size_t(nextWord_) * 4)) << 32) >> available_;
    nextWord_ += 1 - (available_ >> 5);
    available_ |= 32;
  }

  const uint8_t* buffer_;
  uint32_t nextWord_;        // the first word not yet wholly in bits_
  uint64_t bits_ = 0;        // the next bits, the first in bit 63
  uint32_t available_ = 0;   // valid bits at the top of bits_, 0 to 63
};

}  // namespace kvr
