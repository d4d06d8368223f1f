// Start and predictor decisions of the image predictor.
#include "format/image_predictor.h"

#include <algorithm>
#include <iterator>

namespace kvr {
namespace {

constexpr uint64_t kNoRowAbove = UINT64_MAX;

}  // namespace

void ImagePredictor::Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, uint32_t grow) {
  const uint64_t stride = uint64_t(width) * kPixelBytes;
  // The row length is computed in 64 bits so that width * 3 cannot wrap. kNoRowAbove makes
  // `stride_ <= i` false for every i, so Predict falls back to the left byte.
  stride_ = width == 0 || stride > UINT32_MAX ? kNoRowAbove : stride;
  initialPeriod_ = initialPeriod;
  maxPeriod_ = maxPeriod;
  grow_ = grow;
  period_ = initialPeriod;
  predictor_ = 0;
  counter_ = 0;
  std::fill(std::begin(errorSums_), std::end(errorSums_), 0u);
}

void ImagePredictor::Decide() {
  uint32_t best = 0;
  for (uint32_t k = 1; k < kPredictors; ++k)
    if (errorSums_[k] < errorSums_[best]) best = k;
  // The period grows by initialPeriod while the same predictor keeps winning, up to maxPeriod;
  // with initial 16 and max 40 it runs 16, 32, 40. The 64-bit sum cannot wrap.
  if (best == predictor_ && grow_ == 1)
    period_ = uint32_t(std::min<uint64_t>(uint64_t(period_) + initialPeriod_, maxPeriod_));
  else
    period_ = initialPeriod_;
  predictor_ = best;
  // Clearing the sums and the counter makes the next period's comparison start fresh.
  std::fill(std::begin(errorSums_), std::end(errorSums_), 0u);
  counter_ = 0;
}

}  // namespace kvr
