// The encoding side of the carry-less range coder and of the adaptive frequency model that modelled
// blocks use. The coder repeats the decoder's register arithmetic step for step, so the bytes it emits
// are the ones the decoder's normalisation takes in, eight bits at a time at the current bit position.
#pragma once

#include <cstdint>

#include "archiver/lz/bit_writer.h"
#include "format/adaptive_frequencies.h"

namespace kvr::lzenc {

class RangeEncoder {
 public:
  explicit RangeEncoder(BitWriter& out) : out_(out) {}

  // Narrows to [start, start + size) of `total`, then normalises.
  void Encode(uint32_t start, uint32_t size, uint32_t total);
  // The decoder holds four bytes of lookahead; they are the four top bytes of `low`.
  void Flush();

 private:
  void Normalize();

  BitWriter& out_;
  uint32_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
};

// Codes symbols with the adaptive frequencies that the decoder's model also uses
// (format/adaptive_frequencies.h).
class AdaptiveModel {
 public:
  // Throws std::bad_alloc when the frequencies cannot be allocated.
  AdaptiveModel(uint32_t symbols, int32_t increment, uint32_t limit);

  void Reset() { frequencies_.Reset(); }
  void Encode(RangeEncoder& coder, unsigned symbol) {
    coder.Encode(frequencies_.StartOf(symbol), uint32_t(frequencies_.Frequency(symbol)), frequencies_.Total());
    frequencies_.Update(symbol);
  }

 private:
  AdaptiveFrequencies frequencies_;
};

}  // namespace kvr::lzenc
