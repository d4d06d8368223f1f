// Interleaving of a decoded 16-bit block into little-endian output frames: the two channels of a
// stereo block through their stereo mode, or any number of channels as they are.
#pragma once

#include <cstdint>

namespace kvr {

inline constexpr uint32_t kStereoModeBits = 2;

// Stereo mode 0 keeps both channels; 1: c0 and c0 - c1; 2: c0 + c1 and c0; 3: c0 is the halved sum
// (rounded down) and c1 the difference. Writes 4 bytes per frame.
void InterleaveStereo(uint32_t mode, const int32_t* c0, const int32_t* c1, uint32_t n, uint8_t* out);
// Channel c's samples start at channels[c]; writes 2 x channelCount bytes per frame, channel 0 first.
void InterleaveChannels(const int32_t* const* channels, uint32_t channelCount, uint32_t n, uint8_t* out);

}  // namespace kvr
