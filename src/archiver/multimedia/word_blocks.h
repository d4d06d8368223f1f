// The 16-bit block stream of method 5: blocks of up to 4608 frames, each with the cheapest stereo
// mode (for two channels) and the cheapest coding of every channel.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "archiver/lz/bit_writer.h"

namespace kvr::audio {

inline constexpr uint32_t kWordBlockFrames = 4608;

// Codes a sample stream piece by piece; every piece but the last must hold a whole number of
// kWordBlockFrames frames, so that blocks fall where they would for the whole stream.
class WordBlockWriter {
 public:
  explicit WordBlockWriter(uint32_t channels);
  ~WordBlockWriter();
  WordBlockWriter(const WordBlockWriter&) = delete;
  WordBlockWriter& operator=(const WordBlockWriter&) = delete;
  // `samples` holds whole frames of `channels` little-endian 16-bit samples.
  void Write(lzenc::BitWriter& out, std::span<const uint8_t> samples);

 private:
  class Planner;
  uint32_t channels_;
  std::unique_ptr<Planner> planner_;
};

}  // namespace kvr::audio
