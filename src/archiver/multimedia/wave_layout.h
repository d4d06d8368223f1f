// Finds the PCM samples in a RIFF/WAVE file: where the sample data lies, and its channel count and
// sample width. Everything before the samples is the head and everything after them the tail, which
// method 5 stores as raw bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kvr::audio {

inline constexpr uint32_t kMaxWaveChannels = 32;

struct WaveLayout {
  uint64_t dataOffset = 0;
  uint64_t dataLength = 0;  // whole frames only; a partial last frame belongs to the tail
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;  // 8 or 16
};

// The layout of a PCM WAVE file of 8 or 16 bits and 1 to 32 channels; nullopt for anything else.
// `bytes` may be a prefix of the file as long as it reaches the data chunk's header; `fileSize`
// bounds the data.
std::optional<WaveLayout> FindPcmWave(std::span<const uint8_t> bytes, uint64_t fileSize);
// Whether the file at `path` is such a file, judged from its first 64 KiB; false when unreadable.
bool IsPcmWaveFile(const char* path);

}  // namespace kvr::audio
