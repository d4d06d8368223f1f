// The 16-bit block stream of method 5: blocks of up to 4608 frames, each with the cheapest stereo
// mode (for two channels) and the cheapest coding of every channel.
#pragma once

#include <cstdint>
#include <span>

#include "archiver/lz/bit_writer.h"

namespace kvr::audio {

// `samples` holds whole frames of `channels` little-endian 16-bit samples.
void WriteWordBlocks(lzenc::BitWriter& out, std::span<const uint8_t> samples, uint32_t channels);

}  // namespace kvr::audio
