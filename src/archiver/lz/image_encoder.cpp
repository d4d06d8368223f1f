// Image residuals: the original byte less the shared predictor's chosen prediction.
#include "archiver/lz/image_encoder.h"

#include <algorithm>

namespace kvr::lzenc {

void ImageEncoder::Apply(const uint8_t* source, uint8_t* target, size_t length) {
  constexpr size_t kPixel = ImagePredictor::kPixelBytes;
  std::copy(source, source + std::min(length, kPixel), target);
  int predictions[ImagePredictor::kPredictors];
  for (size_t i = kPixel; i < length; ++i) {
    predictor_.Predict(source, i, predictions);
    const int x = source[i];
    target[i] = uint8_t(x - predictions[predictor_.Predictor()]);
    predictor_.Record(x, predictions);
  }
}

}  // namespace kvr::lzenc
