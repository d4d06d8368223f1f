// Channel block headers and Rice-coded residuals. A residual is a sign bit, a unary count of 0 bits
// ended by a 1 bit, and k low bits; most fit the 32-bit window and are taken with one skip.
#include <bit>

#include "codec/multimedia/channel_block.h"
#include "codec/multimedia/wrapping.h"

namespace kvr {
namespace {

constexpr uint32_t kLpcOrderBits = 5;
constexpr uint32_t kPrecisionBits = 6;
constexpr uint32_t kMinPrecision = 2;
constexpr uint32_t kMaxPrecision = 32;
constexpr uint32_t kShiftBits = 4;
constexpr uint32_t kFixedOrderBits = 3;
constexpr uint32_t kRiceParameterBits = 4;

// Adaptive parameter: start values, the decay of the running sum, and the highest parameter whose
// thresholds (2^(k+5), 2^(k+6)) the table of powers up to 2^31 still holds.
constexpr int32_t kAdaptiveStartParameter = 9;
constexpr int32_t kAdaptiveStartSum = 16384;
constexpr int32_t kAdaptiveSumDecay = 5;
constexpr int32_t kAdaptiveLowerShift = 5;
constexpr int32_t kAdaptiveUpperShift = 6;
constexpr int32_t kAdaptiveMaxParameter = 24;

int32_t SignedMagnitude(uint32_t sign, uint32_t magnitude) {
  return int32_t(sign != 0 ? 0u - magnitude : magnitude);
}

// The adaptive parameter after residual v: the running sum follows |v| with a decay of 1/32, and k
// falls when the sum is below 2^(k+5) (never below -1) and rises when it reaches 2^(k+6). The branches
// are well predicted and keep the next residual's decode off the sum's dependency chain. False when k
// passes its table.
inline bool AdaptParameter(int32_t value, int32_t& k, int32_t& sum) {
  sum = WrapSub(WrapAdd(sum, WrapAbs(value)), sum >> kAdaptiveSumDecay);
  if (k >= 0 && sum < (int32_t(1) << (k + kAdaptiveLowerShift))) {
    --k;
  } else if (sum >= (int32_t(1) << (k + kAdaptiveUpperShift))) {
    if (++k > kAdaptiveMaxParameter) return false;
  }
  return true;
}

}  // namespace

ErrorCode ChannelBlockReader::ReadHeader(ChannelBlockHeader& header) {
  header.lpc = input_.ReadBits(1) == 1;
  if (header.lpc) {
    header.lpcOrder = input_.ReadBits(kLpcOrderBits) + 1;
    header.precision = input_.ReadBits(kPrecisionBits);
    if (header.precision < kMinPrecision || header.precision > kMaxPrecision) return ERR_BAD_DATA;
    for (uint32_t j = 0; j < header.lpcOrder; ++j) {
      const uint32_t sign = input_.ReadBits(1);
      header.coefficients[j] = SignedMagnitude(sign, input_.ReadBits(header.precision - 1));
    }
    header.shift = input_.ReadBits(kShiftBits);
    header.emphasis = input_.ReadBits(1) == 1;
  } else {
    header.fixedOrder = input_.ReadBits(kFixedOrderBits);
    if (header.fixedOrder > kFixedOrderSwitching) return ERR_BAD_DATA;
  }
  header.adaptiveRice = input_.ReadBits(1) == 1;
  if (!header.adaptiveRice) header.riceParameter = input_.ReadBits(kRiceParameterBits);
  return ERR_NONE;
}

// The count may run over many words; past the end of the packed data the bit input reports the
// damage, and counts whose magnitude would not fit 32 bits are refused, so the loop always ends.
bool ChannelBlockReader::ReadRiceSlow(uint32_t lowBits, int32_t& value) {
  const uint32_t sign = input_.ReadBits(1);
  const uint64_t maxCount = uint64_t(0xFFFFFFFFu) >> lowBits;
  uint64_t count = 0;
  for (;;) {
    const uint32_t window = input_.Window();
    if (window != 0) {
      const uint32_t zeros = uint32_t(std::countl_zero(window));
      count += zeros;
      input_.SkipBits(zeros + 1);
      break;
    }
    count += 32;
    input_.SkipBits(32);
    if (count > maxCount || host_.GetErrorCode() != ERR_NONE) return false;
  }
  if (count > maxCount) return false;
  const uint32_t low = input_.ReadBits(lowBits);
  value = SignedMagnitude(sign, uint32_t(count) << lowBits | low);
  return true;
}

template <bool kAdaptive>
ErrorCode ChannelBlockReader::ReadResidualsOf(int32_t k, int32_t* residuals, uint32_t n) {
  int32_t sum = kAdaptiveStartSum;
  uint32_t i = 0;
  while (i < n) {
    // A residual of the fast loop takes at most 32 bits, so `room` of them end before the refill word.
    BitCursor cursor(input_.Buffer(), input_.Position());
    const uint32_t position = cursor.Position();
    const uint32_t room = position < BitInput::kRefillBit ? (BitInput::kRefillBit - position) / 32 : 0;
    const uint32_t end = n - i > room ? i + room : n;
    for (; i < end; ++i) {
      const uint64_t bits = cursor.Bits();
      const uint32_t lowBits = k > 0 ? uint32_t(k) : 0;
      // The unary count starts after the sign bit; `| 1` bounds it where the window is all zeros.
      const uint32_t zeros = uint32_t(std::countl_zero((bits << 1) | 1));
      const uint32_t used = zeros + 2 + lowBits;
      if (used > 32) break;
      const uint64_t rest = bits << (zeros + 2);
      const uint32_t low = uint32_t((rest >> 1) >> (63 - lowBits));  // none when lowBits is 0
      cursor.SkipBits(used);
      const int32_t value = SignedMagnitude(uint32_t(bits >> 63), zeros << lowBits | low);
      residuals[i] = value;
      if (kAdaptive && !AdaptParameter(value, k, sum)) return ERR_BAD_DATA;
    }
    const bool longResidual = i < end;
    input_.Resume(cursor.Position());
    if (i == n) break;
    if (!longResidual && room != 0) continue;
    // A long residual, or one near the refill word: the bit input's own reads.
    const uint32_t lowBits = k > 0 ? uint32_t(k) : 0;
    if (!ReadRiceSlow(lowBits, residuals[i])) return ERR_BAD_DATA;
    if (kAdaptive && !AdaptParameter(residuals[i], k, sum)) return ERR_BAD_DATA;
    ++i;
  }
  return ERR_NONE;
}

ErrorCode ChannelBlockReader::ReadResiduals(const ChannelBlockHeader& header, int32_t* residuals, uint32_t n) {
  if (header.adaptiveRice) return ReadResidualsOf<true>(kAdaptiveStartParameter, residuals, n);
  return ReadResidualsOf<false>(int32_t(header.riceParameter), residuals, n);
}

}  // namespace kvr
