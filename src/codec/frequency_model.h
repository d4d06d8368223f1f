// The decoding side of the adaptive frequency model: finds the symbol that the range decoder's count
// falls in and counts it, with the model arithmetic the encoder shares (format/adaptive_frequencies.h).
#pragma once

#include <cstdint>

#include "codec/range_decoder.h"
#include "format/adaptive_frequencies.h"
#include "util/error_codes.h"

namespace kvr {

class FrequencyModel {
 public:
  FrequencyModel() = default;
  FrequencyModel(const FrequencyModel&) = delete;
  FrequencyModel& operator=(const FrequencyModel&) = delete;

  // Binds the model, allocates its arrays and resets it; ERR_NO_MEMORY when an array can't be had.
  ErrorCode Init(RangeDecoder& decoder, uint32_t symbolCount, int32_t increment, uint32_t limit);
  void Reset() { frequencies_.Reset(); }
  // Decodes one symbol into `symbol` and counts it. A count position outside the total returns
  // ERR_BAD_DATA without touching the model.
  ErrorCode Decode(uint32_t& symbol) {
    const uint32_t total = frequencies_.Total();
    const uint32_t f = decoder_->GetCount(total);
    if (f >= total) return ERR_BAD_DATA;
    uint32_t start = 0;
    symbol = frequencies_.Find(f, start);
    decoder_->Decode(start, uint32_t(frequencies_.Frequency(symbol)));
    frequencies_.Update(symbol);
    return ERR_NONE;
  }

  uint32_t Total() const { return frequencies_.Total(); }
  int32_t Frequency(uint32_t symbol) const { return frequencies_.Frequency(symbol); }
  // Cumulative frequency of the symbols below `symbol`, read from the tree.
  uint32_t StartOf(uint32_t symbol) const { return frequencies_.StartOf(symbol); }

 private:
  RangeDecoder* decoder_ = nullptr;
  AdaptiveFrequencies frequencies_;
};

}  // namespace kvr
