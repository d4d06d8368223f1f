// The residual model of an 8-bit channel: 256 byte models chosen by a context byte, each a model of
// the high nibble and one of the low nibble per high nibble. The nibble models are the adaptive
// frequency model with 16 symbols, increment 4 and limit 2048, held compactly in 16-bit fields
// (no count can exceed the limit plus one increment) so that a table takes 280 KiB.
#pragma once

#include <cstdint>

#include "codec/range_decoder.h"

namespace kvr {

class NibbleModel {
 public:
  static constexpr uint32_t kSymbols = 16;
  static constexpr uint32_t kIncrement = 4;
  static constexpr uint32_t kLimit = 2048;
  static constexpr uint32_t kInvalid = 0xFFFFFFFFu;

  void Reset();
  // The next symbol, counted; kInvalid (the model untouched) when the code lies beyond the total.
  uint32_t Decode(RangeDecoder& decoder);

 private:
  void Add(int32_t delta, uint32_t index);
  void Rescale();

  uint16_t tree_[kSymbols];  // tree_[0] = freq_[0]; tree_[i] sums freq_ over (i - lowbit(i), i]
  uint16_t freq_[kSymbols];
  uint16_t total_;
};

class ByteModelTable {
 public:
  static constexpr uint32_t kInvalid = NibbleModel::kInvalid;
  static constexpr uint32_t kContexts = 256;
  static constexpr uint32_t kModelsPerByte = 1 + NibbleModel::kSymbols;

  void Reset();
  // The next byte under `context`; kInvalid on damaged data.
  uint32_t Decode(RangeDecoder& decoder, uint8_t context) {
    NibbleModel* models = models_[context];
    const uint32_t high = models[0].Decode(decoder);
    if (high == NibbleModel::kInvalid) return kInvalid;
    const uint32_t low = models[1 + high].Decode(decoder);
    if (low == NibbleModel::kInvalid) return kInvalid;
    return high << 4 | low;
  }

 private:
  NibbleModel models_[kContexts][kModelsPerByte];
};

}  // namespace kvr
