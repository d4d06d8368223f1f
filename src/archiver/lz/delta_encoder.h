// Forward transform of the adaptive delta filter: every value is replaced by the residual that the
// decoder's current predictor turns back into it, and the predictor statistics are kept exactly as the
// decoder keeps them (they only ever see the original values, which both sides know).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kvr::lzenc {

enum class DeltaType : uint8_t { Bytes = 0, Words = 1, EightPredictors = 2 };

class DeltaEncoder {
 public:
  // `channels` (1..4) counts only for DeltaType::Bytes. Predictors: 0..4 for Bytes, 0..8 for
  // EightPredictors, 0..2 for Words (3 and up code words unchanged until the first decision).
  void Start(DeltaType type, unsigned channels, unsigned initialPredictor);
  // One output block (or the filtered tail of one): channel phase restarts, adaptive state carries on.
  void Apply(std::span<uint8_t> block);

 private:
  struct Channel {
    std::array<std::array<uint32_t, 256>, 9> histograms;
    std::array<uint8_t, 8> lastBytes;
    std::array<std::array<uint32_t, 256>, 6> wideHistograms;
    std::array<uint16_t, 3> lastWords;
    uint32_t predictor;
    uint32_t periodMask;
    uint32_t count;
  };

  static uint8_t ByteStep(Channel& channel, uint8_t value, unsigned candidates);
  static uint16_t WordStep(Channel& channel, uint16_t value);

  DeltaType type_ = DeltaType::Bytes;
  unsigned channels_ = 1;
  std::array<Channel, 4> state_{};
};

}  // namespace kvr::lzenc
