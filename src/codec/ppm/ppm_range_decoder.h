// The range decoder as the PPM model drives it: the same registers and renormalisation as the
// format's shared range decoder, inlined into the symbol loop, with a zero range or total recorded as
// a failure instead of being divided by. It is a small value: the symbol loop works on a local copy,
// whose registers the compiler can keep out of memory, and stores it back when the chunk ends.
#pragma once

#include <cstdint>

#include "codec/bit_input.h"

namespace kvr::ppm {

class PpmRangeDecoder {
 public:
  explicit PpmRangeDecoder(BitInput& input) : input_(&input) {}

  void Start() {
    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFFu;
    failed_ = false;
    for (int i = 0; i < 4; ++i) code_ = code_ << 8 | input_->ReadBits(8);
  }
  // Symbol decoding without a second division: the range is divided by the context's total (or
  // shifted for binary contexts), and the code's position is then compared with cumulative
  // frequencies times the range, which says exactly what comparing (code - low) / range would.
  // False (and a failure) for a zero total or range, which only a damaged model produces.
  bool ScaleRange(uint32_t total) {
    if (total == 0 || range_ / total == 0) return Fail(), false;
    range_ /= total;
    return true;
  }
  // Normalize() leaves at least 2^16 in the range, so a shift by at most 14 bits never empties it.
  void ScaleRangeShift(uint32_t bits) { range_ >>= bits; }
  // Whether the code lies below `count` steps of the scaled range.
  bool Below(uint32_t count) const { return uint64_t(code_ - low_) < uint64_t(count) * range_; }
  void Narrow(uint32_t lowCount, uint32_t highCount) {
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }
  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0 - low_) & (kBottom - 1);
      }
      if (range_ == 0) {  // an empty interval never settles; only damage leads here
        Fail();
        return;
      }
      code_ = code_ << 8 | input_->ReadBits(8);
      low_ <<= 8;
      range_ <<= 8;
    }
  }
  // n equiprobable bits, the first in the most significant place.
  uint32_t DecodeBits(uint32_t n) {
    uint32_t result = 0;
    for (uint32_t i = 0; i < n; ++i) {
      range_ >>= 1;
      if (range_ == 0) return Fail();
      const uint32_t bit = (code_ - low_) / range_;
      low_ += bit * range_;
      Normalize();
      result = result << 1 | bit;
    }
    return result;
  }
  bool Failed() const { return failed_; }

 private:
  static constexpr uint32_t kTop = 1u << 24;
  static constexpr uint32_t kBottom = 1u << 16;

  uint32_t Fail() {
    failed_ = true;
    range_ = 0xFFFFFFFFu;  // keeps later steps defined until the caller stops
    return 0xFFFFFFFFu;
  }

  BitInput* input_;
  uint32_t low_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  bool failed_ = false;
};

}  // namespace kvr::ppm
