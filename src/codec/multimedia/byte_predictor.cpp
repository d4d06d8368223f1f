// Predictions and the periodic choice of an 8-bit channel's predictor. The predictors are the
// format's own (2: 2x1 + x2, 3: 3(x1 + x2) - x3, 5: 4x1 + 6x2 - 4x3 + x4); all are taken modulo 256.
#include "codec/multimedia/byte_predictor.h"

#include <cstring>

namespace kvr {

void BytePredictor::Reset() {
  x1_ = x2_ = x3_ = x4_ = 0;
  order_ = 0;
  count_ = 0;
  std::memset(distinct_, 0, sizeof distinct_);
  std::memset(histograms_, 0, sizeof histograms_);
}

void BytePredictor::Predict(uint8_t (&predictions)[kPredictors]) const {
  const int x1 = x1_, x2 = x2_, x3 = x3_, x4 = x4_;
  predictions[0] = 0;
  predictions[1] = uint8_t(x1);
  predictions[2] = uint8_t(2 * x1 + x2);
  predictions[3] = uint8_t(3 * (x1 + x2) - x3);
  predictions[4] = uint8_t((4 * x1 - 3 * x2 + x3) >> 1);  // halved in full signed integers, then modulo 256
  predictions[5] = uint8_t(4 * x1 + 6 * x2 - 4 * x3 + x4);
}

uint8_t BytePredictor::Step(uint8_t residual) {
  uint8_t predictions[kPredictors];
  Predict(predictions);
  const uint8_t b = uint8_t(predictions[order_] + residual);
  x4_ = x3_;
  x3_ = x2_;
  x2_ = x1_;
  x1_ = b;
  if (count_ >= kDecisionSamples) {
    uint32_t best = 0;
    for (uint32_t k = 1; k < kPredictors; ++k)
      if (distinct_[k] < distinct_[best]) best = k;
    order_ = best;
    std::memset(distinct_, 0, sizeof distinct_);
    std::memset(histograms_, 0, sizeof histograms_);
    count_ = 0;
  }
  for (uint32_t k = 0; k < kPredictors; ++k) {
    const uint8_t e = uint8_t(b - predictions[k]);
    distinct_[k] += histograms_[k][e]++ == 0 ? 1 : 0;
  }
  ++count_;
  return b;
}

}  // namespace kvr
