// The coding of one channel of a 16-bit block: the cheapest of the fixed predictors (orders 0-3 and
// the switching predictor) and linear predictors of several orders (the best of them also with
// residual emphasis), each with its best Rice code. Residuals are computed with the decoder's exact integer
// arithmetic, wrap-around included.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/multimedia/lpc_analysis.h"
#include "archiver/multimedia/rice_coding.h"

namespace kvr::audio {

struct ChannelCoding {
  bool lpc = false;
  uint32_t fixedOrder = 0;
  QuantisedLpc predictor;
  bool emphasis = false;
  RiceChoice rice;
  std::vector<int32_t> residuals;
  uint64_t bits = kUnusableBits;  // header and residuals
};

class ChannelCoder {
 public:
  // The cheapest coding of `samples` (1..4608 values).
  const ChannelCoding& Choose(std::span<const int32_t> samples);
  static void Write(lzenc::BitWriter& out, const ChannelCoding& coding);

 private:
  void TryFixed(std::span<const int32_t> samples, uint32_t order);
  // Other orders near the best one and coarser coefficients for it.
  void Refine(const LpcAnalysis& analysis);
  // Each returns whether the candidate became the best so far.
  bool TryLpc(const QuantisedLpc& predictor, bool emphasis = false);
  bool Consider(ChannelCoding& candidate);

  std::vector<int32_t> smoothed_;  // the signal with the decoder's final smoothing step undone
  std::vector<int32_t> predicted_;
  std::array<LpcAnalysis, std::size(kWindows)> analyses_;
  ChannelCoding best_;
  ChannelCoding candidate_;
};

}  // namespace kvr::audio
