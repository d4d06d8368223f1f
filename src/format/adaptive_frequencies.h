// Adaptive frequencies of n symbols in a Fenwick tree, so that finding a symbol and counting it both
// take log n steps. A coded symbol gains a fixed increment; when the total passes the limit every
// frequency is halved, rounding up. The range decoder and the range encoder both drive this one model,
// so the two sides cannot drift apart.
#pragma once

#include <cstdint>

#include "format/fenwick_search.h"
#include "util/aligned_array.h"

namespace kvr {

class AdaptiveFrequencies {
 public:
  AdaptiveFrequencies() = default;
  AdaptiveFrequencies(const AdaptiveFrequencies&) = delete;
  AdaptiveFrequencies& operator=(const AdaptiveFrequencies&) = delete;

  // Allocates the arrays and resets the model; false (and empty) when an array can't be had.
  bool Init(uint32_t symbolCount, int32_t increment, uint32_t limit);
  void Reset();

  uint32_t Total() const { return total_; }
  uint32_t SymbolCount() const { return symbolCount_; }
  int32_t Frequency(uint32_t symbol) const { return freq_[symbol]; }
  // Cumulative frequency of the symbols below `symbol`.
  uint32_t StartOf(uint32_t symbol) const {
    if (symbol == 0) return 0;
    uint32_t sum = tree_[0];
    for (uint32_t i = symbol - 1; i != 0; i &= i - 1) sum += tree_[i];
    return sum;
  }
  // The symbol whose interval holds `count` (below Total()), and the interval's start.
  uint32_t Find(uint32_t count, uint32_t& start) const {
    return FenwickFind(tree_.Data(), symbolCount_, searchTop_, count, start);
  }
  // Counts a coded symbol.
  void Update(uint32_t symbol) {
    freq_[symbol] += increment_;
    Add(increment_, symbol);
    if (total_ > limit_) Rescale();
  }

 private:
  void Add(int32_t delta, uint32_t index) {
    if (index == 0) {
      tree_[0] += uint32_t(delta);
    } else {
      for (uint32_t i = index; i < symbolCount_; i += i & (0 - i)) tree_[i] += uint32_t(delta);
    }
    total_ += uint32_t(delta);
  }
  void Rescale();

  uint32_t total_ = 0;
  uint32_t symbolCount_ = 0;
  int32_t increment_ = 0;
  uint32_t limit_ = 0;
  uint32_t searchTop_ = 0;
  AlignedArray<uint32_t> tree_;  // tree_[0] = freq_[0]; tree_[i] sums freq_ over (i - lowbit(i), i]
  AlignedArray<int32_t> freq_;
};

}  // namespace kvr
