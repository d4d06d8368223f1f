// The 18-byte parameter header at the start of every method-5 entry: raw byte counts around the
// samples, the sample byte count, and the sample layout. Also the limits the decoder enforces on it.
#pragma once

#include <cstdint>

namespace kvr {

inline constexpr uint32_t kMultimediaHeaderBytes = 18;
inline constexpr uint32_t kMultimediaMaxChannels = 32;      // the channel tables hold this many
inline constexpr uint32_t kMultimediaBlockSamples = 4608;   // longest 16-bit block, per channel
inline constexpr uint32_t kMultimediaRawPiece = 36864;      // raw bytes are handed on in such pieces
inline constexpr uint32_t kMultimediaOptionPlainStereo = 1; // options bit 0: stereo modes ignored

struct MultimediaHeader {
  int32_t headLength = 0;  // raw bytes before the samples; 0 or less: none
  int32_t tailLength = 0;  // raw bytes after the samples; 0 or less: none
  uint32_t dataLength = 0; // bytes of sample data
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;
  uint32_t options = 0;
};

// Fields of the header as stored (little-endian); the reserved bytes 15-17 are not looked at.
MultimediaHeader ParseMultimediaHeader(const uint8_t (&bytes)[kMultimediaHeaderBytes]);

}  // namespace kvr
