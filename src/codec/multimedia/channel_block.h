// One channel's part of a 16-bit block: its header (fixed or linear predictor, Rice code), its Rice-
// coded residuals, and the reconstruction of the samples from them. Every block starts afresh: no
// predictor or Rice state is carried from block to block.
#pragma once

#include <cstdint>

#include "codec/bit_input.h"
#include "codec/decoder.h"

namespace kvr {

inline constexpr uint32_t kLpcMaxOrder = 32;
inline constexpr uint32_t kFixedOrderSwitching = 4;  // fixed orders 0-3 are polynomials; 4 switches

struct ChannelBlockHeader {
  bool lpc = false;
  uint32_t lpcOrder = 0;   // 1..32
  uint32_t precision = 0;  // bits per coefficient with its sign bit, 2..32
  int32_t coefficients[kLpcMaxOrder] = {};  // [0] applies to the previous sample
  uint32_t shift = 0;      // 0..15
  bool emphasis = false;
  uint32_t fixedOrder = 0;  // 0..4
  bool adaptiveRice = false;
  uint32_t riceParameter = 0;  // the fixed parameter, 0..15
};

class ChannelBlockReader {
 public:
  ChannelBlockReader(BitInput& input, DecoderHost& host) : input_(input), host_(host) {}

  // Reads the header up to and including the fixed Rice parameter. ERR_BAD_DATA for a fixed order
  // above 4 or a precision outside 2..32.
  ErrorCode ReadHeader(ChannelBlockHeader& header);
  // Reads n residuals into `residuals`. ERR_BAD_DATA when a magnitude does not fit 32 bits, the
  // adaptive parameter rises above its table, or the stream has run out.
  ErrorCode ReadResiduals(const ChannelBlockHeader& header, int32_t* residuals, uint32_t n);

 private:
  // One residual with `lowBits` low bits through the bit input's own reads, for residuals that do
  // not fit the window or lie near a refill; false on damaged data.
  bool ReadRiceSlow(uint32_t lowBits, int32_t& value);
  // ReadResiduals with the adaptive or the fixed parameter, k its start value.
  template <bool kAdaptive>
  ErrorCode ReadResidualsOf(int32_t k, int32_t* residuals, uint32_t n);

  BitInput& input_;
  DecoderHost& host_;
};

// Turns the residuals in `values` into the block's samples, in place.
void ReconstructChannelBlock(const ChannelBlockHeader& header, int32_t* values, uint32_t n);

}  // namespace kvr
