// The 8-bit sample stream of method 5: per channel, the residual of the channel's adaptive predictor
// is range coded with a model chosen by the previous residual (for two channels, the other
// channel's latest residual).
#pragma once

#include <cstdint>
#include <span>

#include "archiver/lz/bit_writer.h"

namespace kvr::audio {

// `samples` holds whole frames of `channels` bytes (an even count for two channels).
void WriteByteStream(lzenc::BitWriter& out, std::span<const uint8_t> samples, uint32_t channels);

}  // namespace kvr::audio
