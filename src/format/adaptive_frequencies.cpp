// Set-up, reset and rescale of the adaptive frequencies; the per-symbol steps are inline.
#include "format/adaptive_frequencies.h"

namespace kvr {

bool AdaptiveFrequencies::Init(uint32_t symbolCount, int32_t increment, uint32_t limit) {
  increment_ = increment;
  limit_ = limit;
  if (!tree_.Allocate(symbolCount) || !freq_.Allocate(symbolCount)) {
    tree_.Free();
    freq_.Free();
    symbolCount_ = 0;
    return false;
  }
  symbolCount_ = symbolCount;
  uint32_t power = 1;
  while (power < symbolCount) power <<= 1;
  searchTop_ = power / 2;
  Reset();
  return true;
}

void AdaptiveFrequencies::Reset() {
  for (uint32_t i = 0; i < symbolCount_; ++i) {
    freq_[i] = increment_;
    tree_[i] = 0;
  }
  if (symbolCount_ == 0) return;
  tree_[0] = uint32_t(increment_);
  for (uint32_t j = 1; j < symbolCount_; ++j) Add(increment_, j);
  // Add also adds into total_, so the total is set outright: n symbols start at n times the
  // increment.
  total_ = symbolCount_ * uint32_t(increment_);
}

void AdaptiveFrequencies::Rescale() {
  for (uint32_t i = 0; i < symbolCount_; ++i) {
    // Each frequency loses half, rounded down, so 7 becomes 4 and 1 stays 1.
    const int32_t half = freq_[i] / 2;
    Add(-half, i);
    freq_[i] -= half;
  }
}

}  // namespace kvr
