// Forward transform of the image filter for 24-bit pixel rows: each byte becomes its difference from
// the prediction the decoder will make, with the predictor chosen by the same error sums.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvr::lzenc {

class ImageEncoder {
 public:
  void Start(uint32_t width, uint32_t initialPeriod, uint32_t maxPeriod, bool grow);
  // One block (or the filtered tail of one), from the original bytes into residuals; rows count from
  // the block's start. The two buffers must not overlap.
  void Apply(const uint8_t* source, uint8_t* target, size_t length);

 private:
  std::array<uint32_t, 5> errorSums_{};
  uint32_t predictor_ = 0;
  uint64_t stride_ = 3;
  uint32_t initialPeriod_ = 0;
  uint32_t maxPeriod_ = 0;
  bool grow_ = false;
  uint32_t period_ = 0;
  uint32_t counter_ = 0;
};

}  // namespace kvr::lzenc
