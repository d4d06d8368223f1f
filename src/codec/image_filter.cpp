// Pixel reconstruction of the image filter.
#include "codec/image_filter.h"

#include <algorithm>

namespace kvr {

void ImageFilter::Apply(const uint8_t* source, uint8_t* target, size_t length) {
  constexpr size_t kPixel = ImagePredictor::kPixelBytes;
  // When there is at most one pixel, bytes pass through unchanged; past that, the first pixel is
  // copied raw and every later byte is rebuilt from predictions.
  if (length <= kPixel) {
    std::copy(source, source + length, target);
    return;
  }
  std::copy(source, source + kPixel, target);
  int predictions[ImagePredictor::kPredictors];
  for (size_t i = kPixel; i < length; ++i) {
    predictor_.Predict(target, i, predictions);
    // The residual is added modulo 256: a prediction of 250 plus residual 10 gives 4.
    const int x = (predictions[predictor_.Predictor()] + source[i]) & 0xFF;
    target[i] = uint8_t(x);
    // Each rebuilt byte is recorded with all candidate predictions.
    predictor_.Record(x, predictions);
  }
}

}  // namespace kvr
