// Hash-indexed history over a buffer of recent data followed by the data being packed. With chains,
// every position is chained before its stretch is parsed, so asking for the matches at a position is
// a pure function of the buffer and a stretch can be parsed twice. With heads only, the parser probes
// the newest position of each hash as it goes and puts its own position in its place: one lookup per
// position searched and nothing to build ahead, for the fastest level. History older than the longest
// distance is dropped when the buffer is full, which keeps memory near (history + chunk) * 5 bytes
// with chains and one byte per position with heads only.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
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

enum class FinderIndex : uint8_t {
  kChains,  // every position chained as it is appended, with the two-byte pair distances
  kHeads,   // the newest position per hash and per pair, probed and updated by the parser
  kPairs,   // the two-byte pair distances only (another finder supplies the longer matches)
};

class MatchFinder {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  static constexpr unsigned kDefaultHashBits = 17;
  static constexpr unsigned kDefaultHashBytes = 3;
  static constexpr unsigned kPairBits = 16;

  // Forgets everything; `maxDistance` is the farthest a match may reach back. Large windows over large
  // data want more hash bits, so that the chains hold fewer strangers. `hashBytes` (3 or 4) is how many
  // bytes the hash covers: with 4, candidates of exactly 3 bytes turn up only by hash collision.
  void Reset(uint32_t maxDistance, unsigned hashBits = kDefaultHashBits, unsigned hashBytes = kDefaultHashBytes,
             FinderIndex index = FinderIndex::kChains);
  // Changes the index and keeps the history; the positions before the change are not found again.
  void SetIndex(FinderIndex index);
  FinderIndex Index() const { return index_; }
  // Room for `positions` (history plus what is appended before history is dropped) from the start, so
  // that the buffers never grow by doubling past what they will hold. History is dropped only when the
  // buffer is full: room beyond the longest distance plus one append saves moving it at every append.
  void Reserve(size_t positions);
  // Drops history beyond maxDistance when the buffer is full, appends `bytes` and (with chains) chains
  // every position whose hashed bytes are now known. Returns the buffer offset of the first appended byte.
  size_t Append(std::span<const uint8_t> bytes);
  // The same in two steps, for data read straight into the buffer: OpenAppend hands out `count` bytes
  // to fill, CloseAppend indexes them and returns the buffer offset of the first.
  std::span<uint8_t> OpenAppend(size_t count);
  size_t CloseAppend();

  const uint8_t* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  uint32_t MaxDistance() const { return maxDistance_; }

  // Length of the match at `pos` with `distance`, at most `limit` bytes.
  uint32_t MatchLength(size_t pos, uint32_t distance, uint32_t limit) const {
    return MatchLengthAt(data_.get() + pos, data_.get() + pos - distance, limit);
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
  // the positions of the last Append only (the ones being parsed), with chains.
  uint32_t PairDistance(size_t pos) const {
    return pos >= pairBase_ && pos < paired_ ? pairDistance_[pos - pairBase_] : 0;
  }

  // Heads only: the distance back to the newest earlier position whose hashed bytes equal those at
  // `pos` (0 when there is none within reach), and `pos` becomes the newest. The head keeps the bytes
  // beside the position, so a stranger on the same hash costs no look into the history. `pos` must
  // have its hashed bytes in the buffer.
  uint32_t ProbeHash(size_t pos) {
    const uint32_t bytes = HashedBytes(pos);
    Head& head = heads_[HashOf(bytes)];
    const uint32_t distance = head.pos == kNone || head.bytes != bytes ? 0 : uint32_t(pos - head.pos);
    head = {uint32_t(pos), bytes};
    return distance <= maxDistance_ ? distance : 0;
  }
  // The same for the two bytes at `pos`, within 65535 bytes.
  uint32_t ProbePair(size_t pos) {
    uint32_t& head = pairHead_[Pair(&data_[pos])];
    const uint32_t distance = head == kNone ? 0 : uint32_t(pos - head);
    head = uint32_t(pos);
    return distance <= kMaxPairDistance && distance <= maxDistance_ ? distance : 0;
  }
  // Heads only: `pos` becomes the newest position of its hash, unless its hashed bytes are not all in
  // the buffer yet.
  void InsertHash(size_t pos) {
    if (pos + hashBytes_ > size_) return;
    const uint32_t bytes = HashedBytes(pos);
    heads_[HashOf(bytes)] = {uint32_t(pos), bytes};
  }
  // Heads only: starts loading the head that ProbeHash(pos) will need, if `pos` can be probed.
  // Forced inline: out of line, the compiler takes the call for one without effect and drops it.
  [[gnu::always_inline]] void Prefetch(size_t pos) const {
    if (pos + hashBytes_ <= size_) __builtin_prefetch(&heads_[HashOf(HashedBytes(pos))]);
  }
  unsigned HashBytes() const { return hashBytes_; }

 private:
  static constexpr uint32_t kMaxPairDistance = 0xFFFF;

  struct Head {
    uint32_t pos;
    uint32_t bytes;  // the hashed bytes at pos
  };

  void Slide();
  void Grow(size_t room);
  void Chain();
  void AllocateIndex();
  uint32_t Hash(const uint8_t* p) const {
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (hashBytes_ > kDefaultHashBytes) v = v << 8 | p[3];
    return (v * 2654435761u) >> (32 - hashBits_);
  }
  // Any fixed mapping of the bytes will do: it is only compared with itself.
  uint32_t HashedBytes(size_t pos) const {
    const uint8_t* p = &data_[pos];
    if (hashBytes_ == kDefaultHashBytes) return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  uint32_t HashOf(uint32_t bytes) const { return (bytes * 2654435761u) >> (32 - hashBits_); }
  static uint32_t Pair(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

  FinderIndex index_ = FinderIndex::kChains;
  unsigned hashBits_ = kDefaultHashBits;
  unsigned hashBytes_ = kDefaultHashBytes;

  uint32_t maxDistance_ = 0;
  std::unique_ptr<uint8_t[]> data_;      // capacity_ bytes, size_ of them history and appended data
  std::unique_ptr<uint32_t[]> prev_;     // with chains: previous position with the same hash
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t reserved_ = 0;                  // what Reserve asked for
  size_t appendStart_ = 0;               // first byte of the open append
  std::vector<uint16_t> pairDistance_;   // distance back to the same 2 bytes, from pairBase_ on
  std::vector<uint32_t> head_;   // with chains: the newest position of each hash
  std::vector<Head> heads_;      // heads only
  std::vector<uint32_t> pairHead_;
  size_t chained_ = 0;  // positions below this are in the chains
  size_t paired_ = 0;   // positions below this have had their pair distance worked out
  size_t pairBase_ = 0;
};

}  // namespace kvr::lzenc
