// Prediction filter for rows of 24-bit pixels with the five classic predictors (none, up, left,
// average, Paeth). It keeps the error every predictor would have made and switches to the smallest
// after each period, which grows while the choice holds. The row above is read back from the output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

class ImageFilter {
 public:
  // A width of 0, or one whose row does not fit in 32 bits, leaves every pixel without a row above.
  void Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, uint32_t grow);
  // Turns `length` residuals of `source` into pixels in `target` (distinct buffers).
  void Apply(const uint8_t* source, uint8_t* target, size_t length);

  uint32_t Predictor() const { return predictor_; }
  uint32_t Period() const { return period_; }

 private:
  void Decide();

  uint32_t errorSums_[5] = {};
  uint32_t predictor_ = 0;
  uint64_t stride_ = 0;  // bytes per pixel row
  uint32_t initialPeriod_ = 0;
  uint32_t maxPeriod_ = 0;
  uint32_t grow_ = 0;
  uint32_t period_ = 0;
  uint32_t counter_ = 0;
};

}  // namespace kvr
