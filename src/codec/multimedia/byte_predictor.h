// The sample predictor of one 8-bit channel: six fixed predictors over the last four samples, of
// which the one that would have needed the fewest distinct residual values over the last 576
// samples is used next. Encoder and decoder make the same choice from the samples alone.
#pragma once

#include <cstdint>

namespace kvr {

class BytePredictor {
 public:
  static constexpr uint32_t kPredictors = 6;
  static constexpr uint32_t kDecisionSamples = 576;

  void Reset();
  // The sample for residual r (the sum with the current prediction), learnt before it is returned.
  uint8_t Step(uint8_t residual);
  uint32_t Order() const { return order_; }
  // What the predictor in use expects next (an encoder codes the sample minus this).
  uint8_t Prediction() const {
    uint8_t predictions[kPredictors];
    Predict(predictions);
    return predictions[order_];
  }

 private:
  void Predict(uint8_t (&predictions)[kPredictors]) const;

  uint8_t x1_ = 0, x2_ = 0, x3_ = 0, x4_ = 0;  // last samples, x1 the latest
  uint32_t order_ = 0;
  uint32_t count_ = 0;
  uint32_t distinct_[kPredictors] = {};  // non-zero bins of each histogram, kept as they fill
  uint32_t histograms_[kPredictors][256] = {};
};

}  // namespace kvr
