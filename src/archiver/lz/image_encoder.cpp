// Image residuals with the none, up, left, average and Paeth predictors.
#include "archiver/lz/image_encoder.h"

#include <algorithm>
#include <cstdlib>

namespace kvr::lzenc {

namespace {

constexpr size_t kPixelBytes = 3;

uint32_t Magnitude(int value) {
  const uint32_t y = uint32_t(value) & 255;
  return y < 128 ? y : 256 - y;
}

int Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int dl = std::abs(p - left);
  const int du = std::abs(p - up);
  const int dul = std::abs(p - upLeft);
  if (dl <= du && dl <= dul) return left;
  return du <= dul ? up : upLeft;
}

}  // namespace

void ImageEncoder::Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, bool grow) {
  stride_ = kPixelBytes * uint64_t(width);
  initialPeriod_ = initialPeriod;
  maxPeriod_ = maxPeriod;
  grow_ = grow;
  period_ = initialPeriod;
  predictor_ = 0;
  counter_ = 0;
  errorSums_ = {};
}

void ImageEncoder::Apply(const uint8_t* source, uint8_t* target, size_t length) {
  std::copy(source, source + std::min(length, kPixelBytes), target);
  if (length <= kPixelBytes) return;
  for (size_t i = kPixelBytes; i < length; ++i) {
    const int x = source[i];
    const int left = source[i - kPixelBytes];
    const bool hasUp = i >= stride_;
    const bool hasUpLeft = i >= stride_ + kPixelBytes;
    const int up = hasUp ? source[i - stride_] : left;
    const int average = hasUpLeft ? (source[i - stride_] + left) / 2 : left;
    const int paeth = hasUpLeft ? Paeth(left, source[i - stride_], source[i - stride_ - kPixelBytes]) : left;
    const int predictions[5] = {0, up, left, average, paeth};
    target[i] = uint8_t(x - predictions[predictor_]);
    for (unsigned k = 0; k < 5; ++k) errorSums_[k] += Magnitude(x - predictions[k]);

    if (int32_t(counter_) >= int32_t(period_)) {
      unsigned best = 0;
      for (unsigned k = 1; k < 5; ++k)
        if (errorSums_[k] < errorSums_[best]) best = k;
      period_ = best == predictor_ && grow_ ? std::min(period_ + initialPeriod_, maxPeriod_) : initialPeriod_;
      predictor_ = best;
      errorSums_ = {};
      counter_ = 0;
    }
    ++counter_;
  }
}

}  // namespace kvr::lzenc
