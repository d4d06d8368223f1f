// History upkeep: appending, chaining and dropping old history.
#include "archiver/lz/match_finder.h"

#include <algorithm>

namespace kvr::lzenc {

namespace {

// Maps a position to where it lands once `shift` bytes are dropped from the front: kNone stays
// kNone, and positions that fall off become kNone. With shift 100, position 150 becomes 50 and
// position 40 becomes kNone.
uint32_t Rebased(uint32_t position, size_t shift) {
  return position == MatchFinder::kNone || position < shift ? MatchFinder::kNone : uint32_t(position - shift);
}

void Rebase(std::vector<uint32_t>& positions, size_t shift) {
  for (uint32_t& position : positions) position = Rebased(position, shift);
}

}  // namespace

// Keeps the buffers and capacity_. Because size_ is 0 when AllocateIndex runs, the chained, paired
// and pair-base marks all start at 0.
void MatchFinder::Reset(uint32_t maxDistance, unsigned hashBits, unsigned hashBytes, FinderIndex index) {
  maxDistance_ = maxDistance;
  hashBits_ = hashBits;
  hashBytes_ = hashBytes;
  index_ = index;
  size_ = 0;
  appendStart_ = 0;
  // The buffers stay for the next entry, which saves mapping them afresh.
  reserved_ = 0;
  AllocateIndex();
}

// Empty tables for the index in use; the other index's are given back.
void MatchFinder::AllocateIndex() {
  // One table entry per hash value: 17 bits gives 131072 heads.
  const size_t heads = size_t(1) << hashBits_;
  const bool chains = index_ == FinderIndex::kChains;
  const bool probed = index_ == FinderIndex::kHeads;
  // Only the table of the index in use gets entries. kPairs gets neither head_ nor heads_, and
  // every index keeps the pair table below.
  head_.assign(chains ? heads : 0, kNone);
  heads_.assign(probed ? heads : 0, Head{kNone, 0});
  if (!probed) heads_.shrink_to_fit();
  if (!chains) head_.shrink_to_fit();
  // prev_ exists only with chains; when nothing has been allocated yet, Grow creates it with the
  // data buffer.
  if (!chains)
    prev_.reset();
  else if (!prev_ && capacity_ != 0)
    prev_ = std::make_unique_for_overwrite<uint32_t[]>(capacity_);
  pairHead_.assign(size_t(1) << kPairBits, kNone);
  pairDistance_.clear();
  // Every mark starts at the current size, so bytes already in the buffer are never indexed by the
  // new index.
  chained_ = paired_ = pairBase_ = size_;
}

void MatchFinder::SetIndex(FinderIndex index) {
  if (index == index_) return;
  index_ = index;
  AllocateIndex();
}

// reserved_ is kept even when no growth is needed: OpenAppend grows to at least this much later.
void MatchFinder::Reserve(size_t positions) {
  reserved_ = positions;
  if (positions > capacity_) Grow(positions);
}

// Only the filled part is copied: size_ bytes of data and chained_ links.
void MatchFinder::Grow(size_t room) {
  auto data = std::make_unique_for_overwrite<uint8_t[]>(room);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  if (index_ == FinderIndex::kChains) {
    auto prev = std::make_unique_for_overwrite<uint32_t[]>(room);
    if (chained_ != 0) std::memcpy(prev.get(), prev_.get(), chained_ * sizeof(uint32_t));
    prev_ = std::move(prev);
  }
  capacity_ = room;
}

// Keeps only the newest maxDistance_ bytes. With size 1000000 and maxDistance 262144, 737856 bytes
// are dropped, and every stored position moves back by that much.
void MatchFinder::Slide() {
  const size_t keep = std::min<size_t>(size_, maxDistance_);
  const size_t shift = size_ - keep;
  if (shift == 0) return;
  std::memmove(data_.get(), data_.get() + shift, keep);
  size_ = keep;
  if (index_ == FinderIndex::kChains) {
    // Only chained positions hold links; the rest are written when they are chained.
    for (size_t i = 0; i + shift < chained_; ++i) prev_[i] = Rebased(prev_[i + shift], shift);
  }
  Rebase(head_, shift);
  for (Head& head : heads_) head.pos = Rebased(head.pos, shift);
  Rebase(pairHead_, shift);
  // Marks below the shift clamp to 0 and are not left to wrap.
  chained_ = chained_ > shift ? chained_ - shift : 0;
  paired_ = paired_ > shift ? paired_ - shift : 0;
}

std::span<uint8_t> MatchFinder::OpenAppend(size_t count) {
  // Slides only when the new bytes do not fit. If they still do not fit, it grows to the larger of
  // reserved_ and a full history plus the new bytes. For example, maxDistance 65536, a kept size
  // of 65536, count 100000 and no reservation give 165536.
  if (size_ + count > capacity_) {
    Slide();
    // Room for a full history and the new bytes at once: growing by doubling would copy the buffers
    // and map fresh memory again and again.
    if (size_ + count > capacity_) Grow(std::max(reserved_, std::max(size_, size_t(maxDistance_)) + count));
  }
  appendStart_ = size_;
  size_ += count;
  return {data_.get() + appendStart_, count};
}

size_t MatchFinder::CloseAppend() {
  // Heads-only skips Chain, because the parser inserts positions itself. Pairs-only still runs
  // Chain for the pair distances.
  if (index_ != FinderIndex::kHeads) Chain();
  return appendStart_;
}

size_t MatchFinder::Append(std::span<const uint8_t> bytes) {
  const std::span<uint8_t> into = OpenAppend(bytes.size());
  // Skipped for an empty span, whose data pointer may be null before any buffer exists.
  if (!bytes.empty()) std::memcpy(into.data(), bytes.data(), bytes.size());
  return CloseAppend();
}

void MatchFinder::Chain() {
  // A position is chained only once all hashBytes_ of its bytes are present. With size 10 and 3
  // hashed bytes, positions 0 to 7 are chained and 8 and 9 wait for the next append.
  for (; index_ == FinderIndex::kChains && chained_ + hashBytes_ <= size_; ++chained_) {
    uint32_t& head = head_[Hash(&data_[chained_])];
    // Links the position to the former newest position of its hash and then becomes the head, so a
    // chain runs from newest to oldest.
    prev_[chained_] = head;
    head = uint32_t(chained_);
  }
  pairBase_ = paired_;
  // Holds one entry per position from pairBase_ on; the last position gets its value once its
  // second byte arrives.
  pairDistance_.resize(size_ - pairBase_);
  for (; paired_ + 2 <= size_; ++paired_) {
    uint32_t& head = pairHead_[Pair(&data_[paired_])];
    const size_t distance = head == kNone ? 0 : paired_ - head;
    // 0 means either no earlier occurrence or one too far back for 16 bits.
    pairDistance_[paired_ - pairBase_] = uint16_t(distance <= kMaxPairDistance ? distance : 0);
    head = uint32_t(paired_);
  }
}

}  // namespace kvr::lzenc
