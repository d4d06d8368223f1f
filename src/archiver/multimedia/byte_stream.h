// The 8-bit sample stream of method 5: per channel, the residual of the channel's adaptive predictor
// is range coded with a model chosen by the previous residual (for two channels, the other
// channel's latest residual).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/lz/bit_writer.h"
#include "archiver/lz/range_encoder.h"

namespace kvr::audio {

// Codes a sample stream piece by piece into `out`, then Finish flushes the coder.
class ByteStreamWriter {
 public:
  ByteStreamWriter(lzenc::BitWriter& out, uint32_t channels);
  ~ByteStreamWriter();
  ByteStreamWriter(const ByteStreamWriter&) = delete;
  ByteStreamWriter& operator=(const ByteStreamWriter&) = delete;
  // `samples` holds whole frames of `channels` bytes.
  void Write(std::span<const uint8_t> samples);
  void Finish();

 private:
  class ChannelCoder;
  lzenc::RangeEncoder coder_;
  uint32_t channels_;
  std::vector<std::unique_ptr<ChannelCoder>> coders_;
  std::vector<uint8_t> contexts_;
  uint8_t crossed_ = 0;  // two channels: the latest residual of either
};

}  // namespace kvr::audio
