// Inverse of the image filter for rows of 24-bit pixels: each byte is its residual plus the prediction
// of the shared ImagePredictor, which reads the row above back from the pixels already rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/image_predictor.h"

namespace kvr {

class ImageFilter {
 public:
  // A width of 0, or one whose row does not fit in 32 bits, leaves every pixel without a row above.
  void Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, uint32_t grow) {
    predictor_.Start(width, initialPeriod, maxPeriod, grow);
  }
  // Turns `length` residuals of `source` into pixels in `target` (distinct buffers).
  void Apply(const uint8_t* source, uint8_t* target, size_t length);

  uint32_t Predictor() const { return predictor_.Predictor(); }
  uint32_t Period() const { return predictor_.Period(); }

 private:
  ImagePredictor predictor_;
};

}  // namespace kvr
