// Rice codes of 16-bit block residuals: the cost of the best fixed parameter and of the adaptive
// parameter, and the writing of either. The adaptive parameter follows the decoder's rule exactly.
#pragma once

#include <cstdint>
#include <span>

#include "archiver/lz/bit_writer.h"

namespace kvr::audio {

inline constexpr uint64_t kUnusableBits = UINT64_MAX;

struct RiceChoice {
  bool adaptive = false;
  uint32_t parameter = 0;  // the fixed parameter, 0..15
  uint64_t bits = kUnusableBits;  // residual bits, with the parameter field
};

// The cheaper of the best fixed parameter and the adaptive one.
RiceChoice ChooseRice(std::span<const int32_t> residuals);
// The adaptive flag, the fixed parameter when there is one, and the residuals.
void WriteRice(lzenc::BitWriter& out, const RiceChoice& choice, std::span<const int32_t> residuals);

}  // namespace kvr::audio
