// The predictor choice of the image filter for rows of 24-bit pixels: the five classic predictions
// (none, up, left, average, Paeth) of each byte from the pixels before it, the error each would have
// made, and the switch to the smallest after each period, which grows while the choice holds. The
// decoder and the encoder both drive this one predictor, so their choices cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kvr {

class ImagePredictor {
 public:
  static constexpr size_t kPixelBytes = 3;
  static constexpr uint32_t kPredictors = 5;

  // A width of 0, or one whose row does not fit in 32 bits, leaves every pixel without a row above.
  void Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, uint32_t grow);

  // The five predictions for byte i >= kPixelBytes of `pixels`, from the bytes before it.
  void Predict(const uint8_t* pixels, size_t i, int (&predictions)[kPredictors]) const {
    const int left = pixels[i - kPixelBytes];
    const bool hasUp = stride_ <= i;                     // a row above
    const bool hasUpLeft = stride_ + kPixelBytes <= i;  // and a pixel to its left
    const int up = hasUp ? pixels[i - stride_] : left;
    predictions[0] = 0;
    predictions[1] = up;
    predictions[2] = left;
    predictions[3] = hasUpLeft ? (up + left) / 2 : left;
    predictions[4] = hasUpLeft ? Paeth(left, up, pixels[i - stride_ - kPixelBytes]) : left;
  }
  // Counts the errors of every prediction against the real byte `x`; after a period, switches to
  // the predictor with the smallest sum.
  void Record(int x, const int (&predictions)[kPredictors]) {
    for (uint32_t k = 0; k < kPredictors; ++k) errorSums_[k] += Magnitude(x - predictions[k]);
    if (int32_t(counter_) >= int32_t(period_)) Decide();
    counter_ += 1;
  }

  uint32_t Predictor() const { return predictor_; }
  uint32_t Period() const { return period_; }

 private:
  static uint32_t Magnitude(int value) {
    const uint32_t y = uint32_t(value) & 0xFF;
    return y < 128 ? y : 256 - y;
  }
  static int Paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int dl = std::abs(p - left);
    const int du = std::abs(p - up);
    const int dul = std::abs(p - upLeft);
    if (dl <= du && dl <= dul) return left;
    return du <= dul ? up : upLeft;
  }
  void Decide();

  uint32_t errorSums_[kPredictors] = {};
  uint32_t predictor_ = 0;
  uint64_t stride_ = 0;  // bytes per pixel row
  uint32_t initialPeriod_ = 0;
  uint32_t maxPeriod_ = 0;
  uint32_t grow_ = 0;
  uint32_t period_ = 0;
  uint32_t counter_ = 0;
};

}  // namespace kvr
