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

ErrorCode ChannelBlockReader::ReadResiduals(const ChannelBlockHeader& header, int32_t* residuals, uint32_t n) {
  int32_t k = header.adaptiveRice ? kAdaptiveStartParameter : int32_t(header.riceParameter);
  int32_t sum = kAdaptiveStartSum;
  BitCursor cursor(input_.Buffer(), input_.Position());
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t lowBits = k > 0 ? uint32_t(k) : 0;
    // Most residuals fit the window; those read by the cursor end before the refill word.
    const uint32_t window = cursor.Window();
    const uint32_t afterSign = window << 1;
    const uint32_t zeros = afterSign != 0 ? uint32_t(std::countl_zero(afterSign)) : 32;
    const uint32_t used = zeros + 2 + lowBits;
    if (used <= 32 && cursor.Position() + 32 <= BitInput::kRefillBit) {
      // With low bits present, zeros + 2 < 32, so both shifts stay in range.
      const uint32_t low = lowBits != 0 ? (window << (zeros + 2)) >> (32 - lowBits) : 0;
      cursor.SkipBits(used);
      residuals[i] = SignedMagnitude(window >> 31, zeros << lowBits | low);
    } else {
      input_.Resume(cursor.Position());
      if (!ReadRiceSlow(lowBits, residuals[i])) return ERR_BAD_DATA;
      cursor = BitCursor(input_.Buffer(), input_.Position());
    }
    if (!header.adaptiveRice) continue;
    sum = WrapSub(WrapAdd(sum, WrapAbs(residuals[i])), sum >> kAdaptiveSumDecay);
    if (k >= 0 && sum < (int32_t(1) << (k + kAdaptiveLowerShift))) {
      --k;
    } else if (sum >= (int32_t(1) << (k + kAdaptiveUpperShift))) {
      if (++k > kAdaptiveMaxParameter) return ERR_BAD_DATA;
    }
  }
  input_.Resume(cursor.Position());
  return ERR_NONE;
}

}  // namespace kvr
