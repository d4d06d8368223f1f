// Pi by Machin's formula, pi = 16 atan(1/5) - 4 atan(1/239), in fixed point on 32-bit words (word 0 the
// integer part, the rest the fraction, most significant first). One pass per series term divides the
// power of 1/x both by x^2 (a constant, so a multiplication) and by the term's odd number, and adds the
// quotient into a sum whose carries wait until the end; leading zero words of the power are skipped.
#include "crypto/pi_digits.h"

#include <algorithm>

namespace kvr {
namespace {

// Truncation loses at most a unit of the last word per term, some 10,000 terms in all; two guard
// words keep that far below the last word returned.
constexpr size_t kGuardWords = 2;
constexpr size_t kTotalWords = 1 + kPiMaxFractionWords + kGuardWords;
constexpr unsigned kWordBits = 32;
constexpr uint64_t kWordMask = 0xFFFFFFFFu;

// Each word of the sum collects one quotient word (below 2^32) per term, about 10,000 terms: well
// within 64 bits either way.
struct Workspace {
  int64_t sum[kTotalWords];
  uint32_t power[kTotalWords];
};

// sum += sign * factor * atan(1 / x), summed until the power of 1/x vanishes.
template <uint32_t kX>
void AddArctangent(Workspace& w, uint32_t factor, bool negative) {
  constexpr uint64_t kXSquared = uint64_t(kX) * kX;
  std::fill(w.power, w.power + kTotalWords, 0u);
  w.power[0] = factor / kX;
  uint64_t remainder = factor % kX;
  for (size_t i = 1; i < kTotalWords; ++i) {
    const uint64_t part = remainder << kWordBits;
    w.power[i] = uint32_t(part / kX);
    remainder = part % kX;
  }
  size_t first = 0;
  bool subtract = negative;
  for (uint64_t odd = 1;; odd += 2, subtract = !subtract) {
    uint64_t termRest = 0;
    uint64_t powerRest = 0;
    bool powerLeft = false;
    for (size_t i = first; i < kTotalWords; ++i) {
      const uint64_t forTerm = termRest << kWordBits | w.power[i];
      const uint64_t forPower = powerRest << kWordBits | w.power[i];
      const int64_t quotient = int64_t(forTerm / odd);
      termRest = forTerm % odd;
      w.sum[i] += subtract ? -quotient : quotient;
      w.power[i] = uint32_t(forPower / kXSquared);
      powerRest = forPower % kXSquared;
      powerLeft |= w.power[i] != 0;
    }
    if (!powerLeft) break;
    while (w.power[first] == 0) ++first;
  }
}

}  // namespace

void PiFractionWords(uint32_t* words, size_t count) {
  Workspace w{};
  AddArctangent<5>(w, 16, false);
  AddArctangent<239>(w, 4, true);
  // Settle the carries, least significant word first (the shift floors negative words).
  for (size_t i = kTotalWords; i-- > 1;) {
    w.sum[i - 1] += w.sum[i] >> kWordBits;
    w.sum[i] &= int64_t(kWordMask);
  }
  for (size_t i = 0; i < std::min(count, kPiMaxFractionWords); ++i) words[i] = uint32_t(w.sum[i + 1]);
}

}  // namespace kvr
