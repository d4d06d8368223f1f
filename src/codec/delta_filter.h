// Adaptive delta filter for bytes in 1 to 4 channels (type 0), 16-bit samples (type 1) and bytes with 8
// previous-byte predictors (type 2). Every 256 to 4096 values each channel switches to the predictor that
// needed the fewest distinct residuals; positions count per block, the adaptive state carries on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/aligned_array.h"

namespace kvr {

struct DeltaChannel {
  uint32_t histograms[9][256];      // byte types: residual counts per candidate predictor
  uint8_t lastBytes[8];             // p1..p8, p1 newest
  uint32_t wideHistograms[6][256];  // 16-bit type: high and low byte counts of candidates 1..3
  uint16_t lastWords[3];            // q1..q3, q1 newest
  uint32_t predictor;
  uint32_t periodMask;  // decision period minus 1
  uint32_t count;       // values since the channel was started
};

class DeltaFilterSet {
 public:
  static constexpr uint32_t kChannels = 4;
  enum Type : uint32_t { kBytes = 0, kWords = 1, kEightPredictors = 2 };

  // Allocates the four channels once; false when that fails.
  bool Allocate();
  // Starts the variant given by `type` and `channels` with `initialPredictor`. Unknown types start
  // nothing and later leave blocks unchanged.
  void Start(uint32_t initialPredictor, uint32_t type, uint32_t channels);
  // Undoes the filter on one block in place.
  void Apply(uint8_t* block, size_t length);

  const DeltaChannel& Channel(uint32_t i) const { return channels_[i]; }

 private:
  void ApplyBytes(uint8_t* block, size_t length, uint32_t channelCount, uint32_t candidates);
  void ApplyWords(uint8_t* block, size_t length);

  AlignedArray<DeltaChannel> channels_;
  uint32_t type_ = 0;
  uint32_t channelCount_ = 0;
};

}  // namespace kvr
