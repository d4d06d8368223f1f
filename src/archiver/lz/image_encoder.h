// Forward transform of the image filter for 24-bit pixel rows: each byte becomes its difference from
// the prediction the decoder will make, with the predictor chosen by the shared ImagePredictor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/image_predictor.h"

namespace kvr::lzenc {

class ImageEncoder {
 public:
  void Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, bool grow) {
    predictor_.Start(width, initialPeriod, maxPeriod, grow ? 1 : 0);
  }
  // One block (or the filtered tail of one), from the original bytes into residuals; rows count from
  // the block's start. The two buffers must not overlap.
  void Apply(const uint8_t* source, uint8_t* target, size_t length);

 private:
  ImagePredictor predictor_;
};

}  // namespace kvr::lzenc
