// Pixel reconstruction and predictor decisions of the image filter.
#include "codec/image_filter.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace kvr {
namespace {

constexpr uint64_t kNoRowAbove = UINT64_MAX;

uint32_t Magnitude(int value) {
  const uint32_t y = uint32_t(value) & 0xFF;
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

void ImageFilter::Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, uint32_t grow) {
  const uint64_t stride = uint64_t(width) * 3;
  stride_ = width == 0 || stride > UINT32_MAX ? kNoRowAbove : stride;
  initialPeriod_ = initialPeriod;
  maxPeriod_ = maxPeriod;
  grow_ = grow;
  period_ = initialPeriod;
  predictor_ = 0;
  counter_ = 0;
  std::fill(std::begin(errorSums_), std::end(errorSums_), 0u);
}

void ImageFilter::Decide() {
  uint32_t best = 0;
  for (uint32_t k = 1; k < 5; ++k)
    if (errorSums_[k] < errorSums_[best]) best = k;
  if (best == predictor_ && grow_ == 1)
    period_ = uint32_t(std::min<uint64_t>(uint64_t(period_) + initialPeriod_, maxPeriod_));
  else
    period_ = initialPeriod_;
  predictor_ = best;
  std::fill(std::begin(errorSums_), std::end(errorSums_), 0u);
  counter_ = 0;
}

void ImageFilter::Apply(const uint8_t* source, uint8_t* target, size_t length) {
  if (length <= 3) {
    std::copy(source, source + length, target);
    return;
  }
  std::copy(source, source + 3, target);
  for (size_t i = 3; i < length; ++i) {
    const int left = target[i - 3];
    const bool hasUp = stride_ <= i;          // j = i - stride >= 0
    const bool hasUpLeft = stride_ + 3 <= i;  // j >= 3
    const int up = hasUp ? target[i - stride_] : left;
    const int average = hasUpLeft ? (up + left) / 2 : left;
    const int paeth = hasUpLeft ? Paeth(left, up, target[i - stride_ - 3]) : left;
    int prediction = 0;
    switch (predictor_) {
      case 1: prediction = up; break;
      case 2: prediction = left; break;
      case 3: prediction = average; break;
      case 4: prediction = paeth; break;
      default: break;
    }
    const int x = (prediction + source[i]) & 0xFF;
    target[i] = uint8_t(x);
    errorSums_[0] += Magnitude(x);
    errorSums_[1] += Magnitude(x - up);
    errorSums_[2] += Magnitude(x - left);
    errorSums_[3] += Magnitude(x - average);
    errorSums_[4] += Magnitude(x - paeth);
    if (int32_t(counter_) >= int32_t(period_)) Decide();
    counter_ += 1;
  }
}

}  // namespace kvr
