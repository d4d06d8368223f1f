// Adaptive model of n symbols whose frequencies sit in a Fenwick tree, so that finding a symbol and
// counting it both take log n steps. A decoded symbol gains a fixed increment; when the total passes
// the limit every frequency is halved, rounding up. The arithmetic is shared with the encoder exactly.
#pragma once

#include <cstdint>

#include "codec/aligned_array.h"
#include "codec/decoder.h"
#include "codec/range_decoder.h"

namespace kvr {

class FrequencyModel {
 public:
  FrequencyModel() = default;
  FrequencyModel(const FrequencyModel&) = delete;
  FrequencyModel& operator=(const FrequencyModel&) = delete;

  // Binds the model, allocates its arrays and resets it; ERR_NO_MEMORY when an array can't be had.
  ErrorCode Init(RangeDecoder& decoder, DecoderHost& host, uint32_t symbolCount, int32_t increment,
                 uint32_t limit);
  void Reset();
  // Decodes one symbol and counts it. A count position outside the total stores ERR_BAD_DATA and
  // returns 0 without touching the model.
  uint32_t Decode();

  uint32_t Total() const { return total_; }
  int32_t Frequency(uint32_t symbol) const { return freq_[symbol]; }
  // Cumulative frequency of the symbols below `symbol`, read from the tree.
  uint32_t StartOf(uint32_t symbol) const;

 private:
  void Add(int32_t delta, uint32_t index);
  void Rescale();

  RangeDecoder* decoder_ = nullptr;
  DecoderHost* host_ = nullptr;
  uint32_t total_ = 0;
  uint32_t symbolCount_ = 0;
  int32_t increment_ = 0;
  uint32_t limit_ = 0;
  uint32_t searchTop_ = 0;
  AlignedArray<uint32_t> tree_;  // tree_[0] = freq_[0]; tree_[i] sums freq_ over (i - lowbit(i), i]
  AlignedArray<int32_t> freq_;
};

}  // namespace kvr
