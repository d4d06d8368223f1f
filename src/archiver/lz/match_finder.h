// Hash chains over a buffer of recent history followed by the data being packed. Chains are built for
// a whole stretch before it is parsed, so asking for the matches at a position is a pure function of
// the buffer and a stretch can be parsed twice. History older than the longest distance is dropped
// when new data arrives, which keeps memory near (history + chunk) * 5 bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kvr::lzenc {

struct Match {
  uint32_t length = 0;
  uint32_t distance = 0;
};

// How many bytes from `a` equal those from `b`, at most `limit`; both must be readable that far.
inline uint32_t MatchLengthAt(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) {
      const uint64_t diff = x ^ y;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      return length + uint32_t(bit / 8);
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

class MatchFinder {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  static constexpr unsigned kDefaultHashBits = 17;
  static constexpr unsigned kDefaultHashBytes = 3;

  // Forgets everything; `maxDistance` is the farthest a match may reach back. Large windows over large
  // data want more hash bits, so that the chains hold fewer strangers. `hashBytes` (3 or 4) is how many
  // bytes the chains hash: with 4, candidates of exactly 3 bytes turn up only by hash collision.
  void Reset(uint32_t maxDistance, unsigned hashBits = kDefaultHashBits, unsigned hashBytes = kDefaultHashBytes);
  // Room for `positions` (history plus the largest stretch appended at once) from the start, so that
  // the buffers never grow by doubling past what they will hold.
  void Reserve(size_t positions);
  // Drops history beyond maxDistance, appends `bytes` and chains every position whose three bytes are
  // now known. Returns the buffer offset of the first appended byte.
  size_t Append(std::span<const uint8_t> bytes);

  const uint8_t* Data() const { return data_.data(); }
  size_t Size() const { return data_.size(); }
  uint32_t MaxDistance() const { return maxDistance_; }

  // Length of the match at `pos` with `distance`, at most `limit` bytes.
  uint32_t MatchLength(size_t pos, uint32_t distance, uint32_t limit) const {
    return MatchLengthAt(data_.data() + pos, data_.data() + pos - distance, limit);
  }

  // Walks the chain at `pos` (at most `depth` candidates) and calls visit(length, distance) for every
  // candidate of at least 3 bytes that is longer than all before it; stops at `nice` bytes.
  template <typename Visit>
  void ForEachLonger(size_t pos, uint32_t limit, unsigned depth, uint32_t nice, Visit visit) const {
    if (pos >= chained_ || limit < 3) return;
    uint32_t best = 2;
    uint32_t candidate = prev_[pos];
    for (unsigned step = 0; depth != 0 && candidate != kNone;) {
      const uint32_t distance = uint32_t(pos - candidate);
      if (distance > maxDistance_) break;
      if (data_[candidate + best] == data_[pos + best]) {
        const uint32_t length = MatchLength(pos, distance, limit);
        if (length > best) {
          best = length;
          visit(length, distance);
          if (length >= nice || length == limit) break;
        }
      }
      // The next link is another cache miss: only follow it when it will be looked at.
      if (++step == depth) break;
      candidate = prev_[candidate];
    }
  }

  // Distance to the previous occurrence of the two bytes at `pos`, 0 if none within 65535. Known for
  // the positions of the last Append only (the ones being parsed).
  uint32_t PairDistance(size_t pos) const {
    return pos >= pairBase_ && pos < paired_ ? pairDistance_[pos - pairBase_] : 0;
  }

 private:
  void Slide();
  uint32_t Hash(const uint8_t* p) const {
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (hashBytes_ > kDefaultHashBytes) v = v << 8 | p[3];
    return (v * 2654435761u) >> (32 - hashBits_);
  }

  unsigned hashBits_ = kDefaultHashBits;
  unsigned hashBytes_ = kDefaultHashBytes;

  uint32_t maxDistance_ = 0;
  std::vector<uint8_t> data_;
  std::vector<uint32_t> prev_;          // previous position with the same 3-byte hash
  std::vector<uint16_t> pairDistance_;  // distance back to the same 2 bytes, from pairBase_ on
  std::vector<uint32_t> head_;
  std::vector<uint32_t> pairHead_;
  size_t chained_ = 0;  // positions below this are in the 3-byte chains
  size_t paired_ = 0;   // positions below this have had their pair distance worked out
  size_t pairBase_ = 0;
};

}  // namespace kvr::lzenc
