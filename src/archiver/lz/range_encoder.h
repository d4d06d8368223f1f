// The encoding side of the carry-less range coder and of the adaptive frequency model that modelled
// blocks use. Both repeat the decoder's register arithmetic step for step, so the bytes they emit are
// the ones the decoder's normalisation takes in, eight bits at a time at the current bit position.
#pragma once

#include <cstdint>
#include <vector>

#include "archiver/lz/bit_writer.h"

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

// Frequencies that start at `increment`, grow by it per coded symbol and are halved (rounding up)
// once their sum passes `limit`. Cumulative starts come from a Fenwick tree.
class AdaptiveModel {
 public:
  AdaptiveModel(unsigned symbols, uint32_t increment, uint32_t limit);

  void Reset();
  void Encode(RangeEncoder& coder, unsigned symbol);

 private:
  uint32_t StartOf(unsigned symbol) const;
  void AddToTree(unsigned symbol, int32_t delta);

  unsigned symbols_;
  uint32_t increment_;
  uint32_t limit_;
  uint32_t total_ = 0;
  std::vector<uint32_t> freq_;
  std::vector<int32_t> tree_;  // 1-based Fenwick tree over freq_
};

}  // namespace kvr::lzenc
