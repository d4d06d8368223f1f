// Carry-less range decoder with 32-bit registers that takes its input a byte at a time from the bit
// reader. It knows nothing of probabilities; the models ask it where the code lies within a total and
// then narrow the interval to the symbol they found.
#pragma once

#include <cstdint>

#include "codec/bit_input.h"
#include "codec/decoder.h"

namespace kvr {

class RangeDecoder {
 public:
  struct Registers {
    uint32_t low = 0;
    uint32_t code = 0;
    uint32_t range = 0xFFFFFFFFu;
  };

  // `host` receives ERR_BAD_DATA when damaged input collapses the range to 0.
  RangeDecoder(BitInput& input, DecoderHost& host) : input_(input), host_(host) {}

  // Begins range-coded data: resets the registers and reads four bytes into `code`.
  void Start();

  // Divides the range by `total` and returns the code's position within it. When the divided range
  // is 0 (only damaged input gets there) the result is 0xFFFFFFFF, beyond every total, so the caller's
  // range check rejects it.
  uint32_t GetCount(uint32_t total) {
    range_ = total != 0 ? range_ / total : 0;
    return range_ != 0 ? (code_ - low_) / range_ : 0xFFFFFFFFu;
  }
  // The same for a total of 2^bits.
  uint32_t GetCountShift(uint32_t bits) {
    range_ >>= bits;
    return range_ != 0 ? (code_ - low_) / range_ : 0xFFFFFFFFu;
  }
  // Narrows to [start, start + size) of the last count and renormalises.
  void Decode(uint32_t start, uint32_t size) {
    low_ += start * range_;
    range_ *= size;
    Normalize();
  }
  // Narrows without renormalising.
  void Narrow(uint32_t lowCount, uint32_t highCount) {
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }
  void Normalize();
  // Decodes n equiprobable bits, the first in the most significant place; n <= 0 reads nothing.
  uint32_t DecodeBits(int32_t n);

  Registers GetRegisters() const { return {low_, code_, range_}; }
  void SetRegisters(const Registers& r) {
    low_ = r.low;
    code_ = r.code;
    range_ = r.range;
  }

 private:
  BitInput& input_;
  DecoderHost& host_;
  uint32_t low_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace kvr
