// Costs and output of the Rice codes. The adaptive parameter starts at 9 with a running sum of
// 16384; it may not rise above 24, so residuals that would push it there are coded with a fixed one.
#include "archiver/multimedia/rice_coding.h"

#include <algorithm>
#include <bit>

namespace kvr::audio {
namespace {

constexpr uint32_t kMaxFixedParameter = 15;
constexpr uint32_t kFixedParameterBits = 4;
constexpr int32_t kAdaptiveStart = 9;
constexpr int32_t kAdaptiveSumStart = 16384;
constexpr int32_t kAdaptiveMax = 24;
constexpr uint32_t kWordBits = 32;

uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - uint32_t(v) : uint32_t(v); }

// The decoder's update of the adaptive parameter after a residual of magnitude `magnitude`.
void Adapt(int32_t& k, int32_t& sum, uint32_t magnitude) {
  // The sum loses a thirty-second of itself and gains the magnitude; the arithmetic is done
  // unsigned so that a large magnitude cannot overflow a signed value.
  sum = int32_t(uint32_t(sum) + magnitude - uint32_t(sum >> 5));
  // Example from the start values: k = 9, sum = 16384, magnitude 0 gives sum = 16384 - 512 =
  // 15872, which is below 1 << 14, so k drops to 8. Once k reaches -1 it can only rise again.
  if (k >= 0 && sum < (int32_t(1) << (k + 5)))
    --k;
  else if (sum >= (int32_t(1) << (k + 6)))
    ++k;
}

// Each residual costs a sign bit, a stop bit, k low bits and its quotient in unary zeros, matching
// WriteOne; the 4 bits are the parameter field.
uint64_t FixedBits(std::span<const int32_t> residuals, uint32_t k) {
  uint64_t bits = kFixedParameterBits + uint64_t(residuals.size()) * (2 + k);
  for (int32_t v : residuals) bits += Magnitude(v) >> k;
  return bits;
}

// Replays Adapt exactly as WriteRice will; a negative k writes no low bits. Past kAdaptiveMax the
// run is given up as unusable, so ChooseRice keeps a fixed parameter.
uint64_t AdaptiveBits(std::span<const int32_t> residuals) {
  int32_t k = kAdaptiveStart;
  int32_t sum = kAdaptiveSumStart;
  uint64_t bits = 0;
  for (int32_t v : residuals) {
    const uint32_t low = k > 0 ? uint32_t(k) : 0;
    bits += 2 + low + (Magnitude(v) >> low);
    Adapt(k, sum, Magnitude(v));
    if (k > kAdaptiveMax) return kUnusableBits;
  }
  return bits;
}

void WriteOne(lzenc::BitWriter& out, int32_t v, uint32_t low) {
  const uint32_t magnitude = Magnitude(v);
  out.Write(v < 0 ? 1 : 0, 1);
  // The unary quotient is written as zeros in runs of at most 32 bits per Write call.
  for (uint32_t q = magnitude >> low; q > 0;) {
    const uint32_t zeros = std::min(q, kWordBits);
    out.Write(0, zeros);
    q -= zeros;
  }
  out.Write(1, 1);
  out.Write(magnitude, low);
}

}  // namespace

RiceChoice ChooseRice(std::span<const int32_t> residuals) {
  uint64_t total = 0;
  for (int32_t v : residuals) total += Magnitude(v);
  const uint64_t mean = residuals.empty() ? 0 : total / residuals.size();
  // The guess is floor(log2(mean)). Example: mean 100 has bit width 7, so guess 6 and parameters 5
  // to 8 are tried.
  const uint32_t guess = mean == 0 ? 0 : uint32_t(std::bit_width(mean)) - 1;
  RiceChoice best;
  // Small guesses start the search at 0, and the top of the range is capped at 15 so it fits the
  // 4-bit field.
  for (uint32_t k = guess > 1 ? guess - 1 : 0; k <= std::min(guess + 2, kMaxFixedParameter); ++k) {
    const uint64_t bits = FixedBits(residuals, k);
    if (bits < best.bits) best = {false, k, bits};
  }
  const uint64_t adaptive = AdaptiveBits(residuals);
  // A tie keeps the fixed choice. With no residuals, adaptive costs 0 against 4 and wins. The
  // counts exclude the adaptive flag bit that WriteRice writes first.
  if (adaptive < best.bits) best = {true, 0, adaptive};
  return best;
}

void WriteRice(lzenc::BitWriter& out, const RiceChoice& choice, std::span<const int32_t> residuals) {
  out.Write(choice.adaptive ? 1 : 0, 1);
  if (!choice.adaptive) {
    out.Write(choice.parameter, kFixedParameterBits);
    for (int32_t v : residuals) WriteOne(out, v, choice.parameter);
    return;
  }
  int32_t k = kAdaptiveStart;
  int32_t sum = kAdaptiveSumStart;
  for (int32_t v : residuals) {
    WriteOne(out, v, k > 0 ? uint32_t(k) : 0);
    Adapt(k, sum, Magnitude(v));
  }
}

}  // namespace kvr::audio
