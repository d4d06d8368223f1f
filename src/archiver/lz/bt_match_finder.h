// Binary-tree match finder: every position is inserted, in order, into a tree of the suffixes that
// share its four-byte hash, and the walk that inserts it also yields its matches, so a search costs
// about the depth of the tree instead of the length of a hash chain. Memory is about nine bytes per
// byte of history plus the hash heads; short matches of two and three bytes come from small side tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/lz/match_finder.h"

namespace kvr::lzenc {

class BtMatchFinder {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  static constexpr unsigned kDefaultHashBits = 18;
  // Most matches Find reports at one position: one per length from 2 up to the largest nice length.
  static constexpr unsigned kMaxMatches = 272;

  struct Params {
    unsigned depth = 32;  // tree nodes visited per position
    uint32_t nice = 64;   // a match this long ends the walk
  };

  // Forgets everything; `maxDistance` is the farthest a match may reach back.
  void Reset(uint32_t maxDistance, const Params& params, unsigned hashBits = kDefaultHashBits);
  // Drops history beyond maxDistance and appends `bytes`; returns the buffer offset of the first of them.
  // With `more`, further data follows by another Append before the search goes past these bytes:
  // positions whose next nice-length bytes are not all known are then searched but put into the
  // trees by the next Append, where their place among the suffixes is known, so the trees stay exact.
  size_t Append(std::span<const uint8_t> bytes, bool more = false);
  // The same in two steps, for data read straight into the buffer: OpenAppend hands out `count` bytes
  // to fill, CloseAppend links what it can and returns the buffer offset of the first.
  std::span<uint8_t> OpenAppend(size_t count);
  size_t CloseAppend(bool more = false);
  // Room for `positions` (history plus one append) from the start, so the buffers are sized once.
  void Reserve(size_t positions);

  const uint8_t* Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  uint32_t MaxDistance() const { return maxDistance_; }
  uint32_t MatchLength(size_t pos, uint32_t distance, uint32_t limit) const {
    return MatchLengthAt(data_.get() + pos, data_.get() + pos - distance, limit);
  }

  // Inserts every position before `pos` not inserted yet, then `pos` itself, and stores in `out` the
  // matches of at most `limit` bytes that start there, each longer than the one before it (so at most
  // kMaxMatches of them, as lengths past the nice length are only reported for the last). Positions
  // must be asked for in increasing order; an earlier one yields nothing. Returns the count.
  unsigned Find(size_t pos, uint32_t limit, Match* out);
  // Inserts every position before `pos` without reporting matches.
  void Skip(size_t pos);
  // Leaves the positions from the next one up to `pos` out of the trees (they lie inside a long match,
  // whose earlier copy is in them already): cheaper than Skip, at the price of matches starting there.
  void PassOver(size_t pos);

 private:
  unsigned Insert(size_t pos, uint32_t limit, Match* out);
  unsigned ShortMatches(size_t pos, uint32_t limit, Match* out, uint32_t& best);
  unsigned Walk(size_t pos, uint32_t limit, Match* out, unsigned count);
  bool Linkable(size_t pos) const;
  void LinkPending(size_t upTo);
  void Slide();
  void Grow(size_t room);
  uint32_t Hash4(const uint8_t* p) const;

  Params params_;
  unsigned hashBits_ = kDefaultHashBits;
  uint32_t maxDistance_ = 0;
  // capacity_ positions each; size_ of them hold history and appended data, and the tree holds links
  // for the positions below treeEnd_ (the rest are written when those positions are linked).
  std::unique_ptr<uint8_t[]> data_;
  std::unique_ptr<uint32_t[]> tree_;  // two children per position: smaller suffixes, larger suffixes
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t reserved_ = 0;
  size_t appendStart_ = 0;
  std::vector<uint32_t> head_;       // newest position of each four-byte hash: the root of its tree
  std::vector<uint32_t> pairHead_;   // newest position of each two-byte pair
  std::vector<uint32_t> tripleHead_; // newest position of each three-byte hash
  size_t inserted_ = 0;              // positions below this were searched or passed over
  size_t treeEnd_ = 0;               // positions below this are in the trees
  bool more_ = false;
};

}  // namespace kvr::lzenc
