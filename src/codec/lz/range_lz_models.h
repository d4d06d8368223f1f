// The range decoder registers and the adaptive models of the range-coded LZ method, fused for speed:
// the range is divided by a model's total through a table of reciprocals, and the symbol is found by
// comparing the count position with all cumulative ends of the model at once.
// Every decode returns false on invalid data; the caller stores the error once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/bit_input.h"

namespace kvr::rangelz {

// The tool inlines the symbol decoders into the step loop so that the range registers stay in
// machine registers; the self-extractor keeps one out-of-line copy of each to stay small.
#ifdef KVR_COMPACT_CODE
#define KVR_RANGE_INLINE inline
#else
#define KVR_RANGE_INLINE [[gnu::always_inline]] inline
#endif

// How a table adapts: the increment added to a decoded symbol, and the total above which every
// frequency is halved.
struct Adaptation {
  uint32_t increment;
  uint32_t limit;
};

// Eight 16-bit lanes, compared and added all at once; frequencies and totals never pass the largest
// limit plus its increment (1031), so the signed lanes hold them.
typedef int16_t Lanes __attribute__((vector_size(16)));
constexpr uint32_t kLaneCount = 8;
constexpr int16_t kUnusedLane = INT16_MAX;  // above every count position, so never counted

KVR_RANGE_INLINE Lanes Broadcast(uint32_t value) {
  const int16_t v = int16_t(value);
  return Lanes{v, v, v, v, v, v, v, v};
}

// The sum of the lanes of `count`, each 0 to 16.
KVR_RANGE_INLINE uint32_t SumLanes(Lanes count) {
  uint64_t half[2];
  std::memcpy(half, &count, sizeof half);
  const uint64_t pairs = half[0] + half[1];  // no lane carries: each stays below 2^16
  return uint32_t((pairs * 0x0001000100010001u) >> 48);
}

// An adaptive model of N symbols kept as the cumulative ends of the symbol intervals, so the search
// is a count of the ends at or below the count position and the update an add to every end above it,
// each a few lane operations without branches on the data. Every frequency stays at least 1, so the
// ends rise strictly and "ends above the position" are exactly the decoded symbol's and the later ones.
template <uint32_t N>
struct FrequencyTable {
  static constexpr uint32_t kVectors = (N + kLaneCount - 1) / kLaneCount;
  Lanes ends[kVectors];  // lane k: freq[0] + ... + freq[k]; lanes from N on hold kUnusedLane

  KVR_RANGE_INLINE uint32_t End(uint32_t k) const { return uint32_t(ends[k / kLaneCount][k % kLaneCount]); }
  KVR_RANGE_INLINE uint32_t Start(uint32_t symbol) const { return symbol == 0 ? 0 : End(symbol - 1); }
  KVR_RANGE_INLINE uint32_t Total() const { return End(N - 1); }

  void Reset(uint32_t increment) {
    for (uint32_t k = 0; k < kVectors * kLaneCount; ++k)
      SetEnd(k, k < N ? int16_t((k + 1) * increment) : kUnusedLane);
  }
  // The symbol whose interval holds `position`, which is below the total.
  KVR_RANGE_INLINE uint32_t Find(uint32_t position) const {
    const Lanes at = Broadcast(position);
    Lanes count = {};
    for (uint32_t j = 0; j < kVectors; ++j) count -= (ends[j] <= at);  // a true lane is -1
    return SumLanes(count);
  }
  // Adds the increment to the symbol that `position` decoded, and halves every frequency, rounding
  // up so that none falls to 0, once the total passes the limit.
  KVR_RANGE_INLINE void Count(uint32_t position, Adaptation a) {
    const Lanes at = Broadcast(position);
    const Lanes step = Broadcast(a.increment);
    for (uint32_t j = 0; j < kVectors; ++j) ends[j] += (ends[j] > at) & step & Used(j);
    if (Total() > a.limit) Rescale();
  }

 private:
  void SetEnd(uint32_t k, int16_t value) { ends[k / kLaneCount][k % kLaneCount] = value; }
  static Lanes Used(uint32_t j) {
    const Lanes lane = {0, 1, 2, 3, 4, 5, 6, 7};
    return (lane + Broadcast(j * kLaneCount)) < Broadcast(N);
  }
  void Rescale() {
    uint32_t previous = 0;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < N; ++k) {
      const uint32_t end = End(k);
      const uint32_t freq = end - previous;
      previous = end;
      sum += freq - freq / 2;
      SetEnd(k, int16_t(sum));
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

  // Starts fetching the tables into the cache while other models decode; a bank is too large to
  // stay in the nearest cache.
  KVR_RANGE_INLINE void Prefetch() const {
    constexpr size_t kCacheLine = 64;
    const char* bytes = reinterpret_cast<const char*>(nibbles);
    for (size_t offset = 0; offset < sizeof nibbles; offset += kCacheLine) __builtin_prefetch(bytes + offset);
  }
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

// The range decoder's registers over the bit reader. Method 7 only ever reads whole bytes, so they
// come straight from the reader's buffer: the reader takes its 32-bit words from the most significant
// byte, which is the fourth of each little-endian word in the buffer.
class RangeCursor {
 public:
  explicit RangeCursor(BitInput& input) : input_(&input) {}
  void SetReciprocals(const Reciprocals& reciprocals) { reciprocals_ = &reciprocals; }

  // At a whole byte of the reader, after anything else it has read.
  void Start() {
    buffer_ = input_->Buffer();
    next_ = input_->Position() / kByteBits;
    low_ = 0;
    code_ = 0;
    range_ = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) code_ = code_ << 8 | NextByte();
  }

  // The range never reaches 0 here: models narrow it to at least one unit of a non-zero quotient, the
  // cut keeps the distance to the next multiple of 2^16, which is non-zero whenever the top bytes
  // differ with so small a range, and every shift multiplies it by 256.
  KVR_RANGE_INLINE void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0 - low_) & (kBottom - 1);
      }
      code_ = code_ << 8 | NextByte();
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  // 0 or 1, or -1 on invalid data.
  KVR_RANGE_INLINE int DecodeBit(BinaryModel& m) {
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
  KVR_RANGE_INLINE bool DecodeSymbol(FrequencyTable<N>& m, Adaptation a, uint32_t& symbol) {
    const uint32_t total = m.Total();
    const uint32_t r = reciprocals_->Divide(range_, total);
    if (r == 0) return false;
    const uint32_t position = (code_ - low_) / r;
    if (position >= total) return false;
    const uint32_t s = m.Find(position);
    const uint32_t start = m.Start(s);
    low_ += start * r;
    range_ = (m.End(s) - start) * r;
    m.Count(position, a);
    Normalize();
    symbol = s;
    return true;
  }

  // n equiprobable bits, the first in the most significant place.
  KVR_RANGE_INLINE bool DecodeDirect(uint32_t n, uint32_t& value) {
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

  KVR_RANGE_INLINE bool DecodeByte(ByteModel& m, Adaptation a, uint32_t& byte) {
    uint32_t high, low;
    if (!DecodeSymbol(m.nibbles[0], a, high) || !DecodeSymbol(m.nibbles[1 + high], a, low)) return false;
    byte = high << 4 | low;
    return true;
  }

 private:
  static constexpr uint32_t kByteBits = 8;
  static constexpr uint32_t kRefillByte = BitInput::kRefillBit / kByteBits;
  static constexpr uint32_t kWordByteOrder = 3;  // byte n of the stream is buffer byte n ^ 3

  KVR_RANGE_INLINE uint32_t NextByte() {
    const uint32_t byte = buffer_[next_ ^ kWordByteOrder];
    if (++next_ == kRefillByte) Refill();
    return byte;
  }
  // The reader refills at the same byte as if it had read them one by one, and so reports reads past
  // the packed data the same way.
  [[gnu::noinline]] void Refill() {
    input_->Resume(next_ * kByteBits);
    input_->SkipBits(0);
    next_ = input_->Position() / kByteBits;
  }

  BitInput* input_;
  const uint8_t* buffer_ = nullptr;
  uint32_t next_ = 0;  // the next byte of the buffer, in stream order
  const Reciprocals* reciprocals_ = nullptr;
  uint32_t low_ = 0;
  uint32_t code_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace kvr::rangelz
