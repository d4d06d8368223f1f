// The range decoder registers and the adaptive models of the range-coded LZ method, fused for speed:
// a model divides the range by its total once and then compares scaled cumulative counts with the code
// instead of dividing a second time, which selects exactly the symbol the count position names.
// Every decode returns false on invalid data; the caller stores the error once.
#pragma once

#include <cstdint>

#include "codec/bit_input.h"

namespace kvr::rangelz {

// Frequencies and totals never pass limit + increment (at most 1031), so 16 bits hold them.
template <uint32_t N>
struct FrequencyTable {
  uint16_t tree[N];  // tree[0] = freq[0]; tree[i] sums freq over (i - lowbit(i), i]
  uint16_t freq[N];
  uint16_t total;
  uint16_t increment;
  uint16_t limit;

  void Reset(uint32_t inc, uint32_t lim) {
    increment = uint16_t(inc);
    limit = uint16_t(lim);
    for (uint32_t i = 0; i < N; ++i) freq[i] = uint16_t(inc);
    Rebuild();
  }
  // Tree and total from freq; the sums are the same integers that adding the frequencies one by one gives.
  void Rebuild() {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < N; ++i) {
      tree[i] = freq[i];
      sum += freq[i];
    }
    for (uint32_t i = 1; i < N; ++i) {
      const uint32_t parent = i + (i & (0 - i));
      if (parent < N) tree[parent] = uint16_t(tree[parent] + tree[i]);
    }
    total = uint16_t(sum);
  }
  void Count(uint32_t symbol) {
    freq[symbol] = uint16_t(freq[symbol] + increment);
    if (symbol == 0) {
      tree[0] = uint16_t(tree[0] + increment);
    } else {
      for (uint32_t i = symbol; i < N; i += i & (0 - i)) tree[i] = uint16_t(tree[i] + increment);
    }
    total = uint16_t(total + increment);
    if (total > limit) {
      // Halving rounds up, so no frequency falls to 0.
      for (uint32_t i = 0; i < N; ++i) freq[i] = uint16_t(freq[i] - freq[i] / 2);
      Rebuild();
    }
  }
};

struct BinaryModel {
  static constexpr uint32_t kIncrement = 8;
  static constexpr uint32_t kLimit = 1023;
  uint32_t count0;
  uint32_t count1;
  void Reset() { count0 = count1 = kIncrement; }
};

// 17 tables of 16 symbols: the high nibble, then the low nibble in the context of the high one.
struct ByteModel {
  FrequencyTable<16> nibbles[17];
};

constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBottom = 1u << 16;

// Totals stay at or below the largest limit plus its increment; the initial totals of the widest
// extra length models (512) are below that too.
constexpr uint32_t kMaxTotal = 1031;

// ceil(2^64 / d) for every total d >= 2: floor(n / d) = floor(n * that / 2^64) for every 32-bit n,
// which turns the one division of each decode into two multiplications.
struct Reciprocals {
  uint64_t of[kMaxTotal + 1];
  void Fill() {
    of[0] = of[1] = 0;
    for (uint32_t d = 2; d <= kMaxTotal; ++d) of[d] = UINT64_MAX / d + 1;
  }
  uint32_t Divide(uint32_t n, uint32_t d) const {
    const uint64_t m = of[d];
    return uint32_t(((m >> 32) * n + (((m & 0xFFFFFFFFu) * n) >> 32)) >> 32);
  }
};

// The range decoder's registers over the bit reader. Method 7 only ever reads whole bytes.
class RangeCursor {
 public:
  explicit RangeCursor(BitInput& input) : input_(&input) {}
  void SetReciprocals(const Reciprocals& reciprocals) { reciprocals_ = &reciprocals; }

  void Start() {
    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) code_ = code_ << 8 | input_->ReadBits(8);
  }

  // The range never reaches 0 here: models narrow it to at least one unit of a non-zero quotient, the
  // cut keeps the distance to the next multiple of 2^16, which is non-zero whenever the top bytes
  // differ with so small a range, and every shift multiplies it by 256.
  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0 - low_) & (kBottom - 1);
      }
      code_ = code_ << 8 | input_->ReadBits(8);
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  // 0 or 1, or -1 on invalid data.
  int DecodeBit(BinaryModel& m) {
    uint32_t total = m.count0 + m.count1;
    const uint32_t r = reciprocals_->Divide(range_, total);
    if (r == 0) return -1;
    const uint32_t v = code_ - low_;
    const uint32_t split = m.count0 * r;
    int bit;
    if (v < split) {
      range_ = split;
      m.count0 += BinaryModel::kIncrement;
      bit = 0;
    } else {
      if (v >= total * r) return -1;
      low_ += split;
      range_ = m.count1 * r;
      m.count1 += BinaryModel::kIncrement;
      bit = 1;
    }
    total += BinaryModel::kIncrement;
    if (total > BinaryModel::kLimit) {
      m.count0 -= m.count0 / 2;
      m.count1 -= m.count1 / 2;
    }
    Normalize();
    return bit;
  }

  template <uint32_t N>
  bool DecodeSymbol(FrequencyTable<N>& m, uint32_t& symbol) {
    const uint32_t r = reciprocals_->Divide(range_, m.total);
    if (r == 0) return false;
    const uint32_t v = code_ - low_;
    if (v >= uint32_t(m.total) * r) return false;
    uint32_t cum = m.tree[0];
    uint32_t pos = 0;
    if (cum * r <= v) {
      // Largest pos whose cumulative start tree[0] + prefix(pos) the count position reaches.
      // Without branches on the data: the choices are what a branch predictor cannot guess.
      for (uint32_t step = SearchTop(N); step != 0; step >>= 1) {
        const uint32_t next = pos + step;
        if (next >= N) continue;
        const uint32_t t = m.tree[next];
        const uint32_t take = 0u - uint32_t((cum + t) * r <= v);
        pos += step & take;
        cum += t & take;
      }
      symbol = pos + 1;
    } else {
      symbol = 0;
      cum = 0;
    }
    low_ += cum * r;
    range_ = uint32_t(m.freq[symbol]) * r;
    m.Count(symbol);
    Normalize();
    return true;
  }

  // n equiprobable bits, the first in the most significant place.
  bool DecodeDirect(uint32_t n, uint32_t& value) {
    uint32_t result = 0;
    for (uint32_t i = 0; i < n; ++i) {
      range_ >>= 1;
      const uint32_t v = code_ - low_;
      // A bit above 1 comes from no encoder: damaged data.
      if (v >= 2 * range_) return false;
      const uint32_t bit = v >= range_ ? 1 : 0;
      low_ += bit * range_;
      Normalize();
      result = result << 1 | bit;
    }
    value = result;
    return true;
  }

  bool DecodeByte(ByteModel& m, uint32_t& byte) {
    uint32_t high, low;
    if (!DecodeSymbol(m.nibbles[0], high) || !DecodeSymbol(m.nibbles[1 + high], low)) return false;
    byte = high << 4 | low;
    return true;
  }

 private:
  static constexpr uint32_t SearchTop(uint32_t n) {
    uint32_t power = 1;
    while (power < n) power <<= 1;
    return power / 2;
  }

  BitInput* input_;
  const Reciprocals* reciprocals_ = nullptr;
  uint32_t low_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace kvr::rangelz
