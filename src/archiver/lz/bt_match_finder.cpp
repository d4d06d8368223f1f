// Tree walk, side tables and history upkeep of the binary-tree match finder. The newest position is
// always the root of its tree; its smaller and larger subtrees are rebuilt from the nodes the walk
// passes, so every walk goes from newer to older positions and reported distances only grow.
#include "archiver/lz/bt_match_finder.h"

#include <algorithm>
#include <cstring>

namespace kvr::lzenc {

namespace {

constexpr unsigned kHashBytes = 4;
constexpr unsigned kPairBits = 16;
constexpr unsigned kTripleBits = 16;
constexpr uint32_t kMaxNice = BtMatchFinder::kMaxMatches + 1;
constexpr uint32_t kShortLength = 2;
constexpr uint32_t kTripleLength = 3;

uint32_t Rebased(uint32_t position, size_t shift) {
  return position == BtMatchFinder::kNone || position < shift ? BtMatchFinder::kNone : uint32_t(position - shift);
}

uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Pair(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t Triple(const uint8_t* p) {
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  return (v * 2654435761u) >> (32 - kTripleBits);
}

}  // namespace

uint32_t BtMatchFinder::Hash4(const uint8_t* p) const { return (Load32(p) * 2654435761u) >> (32 - hashBits_); }

void BtMatchFinder::Reset(uint32_t maxDistance, const Params& params, unsigned hashBits) {
  params_ = params;
  params_.nice = std::clamp<uint32_t>(params_.nice, kHashBytes, kMaxNice);
  params_.depth = std::max(params_.depth, 1u);
  maxDistance_ = maxDistance;
  hashBits_ = hashBits;
  // The buffers stay for the next entry, which saves mapping them afresh.
  size_ = 0;
  reserved_ = 0;
  head_.assign(size_t(1) << hashBits_, kNone);
  pairHead_.assign(size_t(1) << kPairBits, kNone);
  tripleHead_.assign(size_t(1) << kTripleBits, kNone);
  inserted_ = 0;
  treeEnd_ = 0;
}

void BtMatchFinder::Reserve(size_t positions) {
  reserved_ = positions;
  if (positions > capacity_) Grow(positions);
}

void BtMatchFinder::Grow(size_t room) {
  auto data = std::make_unique_for_overwrite<uint8_t[]>(room);
  auto tree = std::make_unique_for_overwrite<uint32_t[]>(2 * room);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  if (treeEnd_ != 0) std::memcpy(tree.get(), tree_.get(), 2 * treeEnd_ * sizeof(uint32_t));
  data_ = std::move(data);
  tree_ = std::move(tree);
  capacity_ = room;
}

void BtMatchFinder::Slide() {
  const size_t keep = std::min<size_t>(size_, maxDistance_);
  const size_t shift = size_ - keep;
  if (shift == 0) return;
  std::memmove(data_.get(), data_.get() + shift, keep);
  size_ = keep;
  for (size_t i = 0; i + 2 * shift < 2 * treeEnd_; ++i) tree_[i] = Rebased(tree_[i + 2 * shift], shift);
  for (std::vector<uint32_t>* table : {&head_, &pairHead_, &tripleHead_})
    for (uint32_t& position : *table) position = Rebased(position, shift);
  inserted_ = inserted_ > shift ? inserted_ - shift : 0;
  treeEnd_ = treeEnd_ > shift ? treeEnd_ - shift : 0;
}

std::span<uint8_t> BtMatchFinder::OpenAppend(size_t count) {
  if (size_ + count > capacity_) {
    Slide();
    // Grow to what the window can hold rather than doubling, which would waste up to half of it.
    if (size_ + count > capacity_) Grow(std::max(reserved_, std::max(size_, size_t(maxDistance_)) + count));
  }
  appendStart_ = size_;
  size_ += count;
  return {data_.get() + appendStart_, count};
}

size_t BtMatchFinder::CloseAppend(bool more) {
  more_ = more;
  LinkPending(inserted_);
  return appendStart_;
}

size_t BtMatchFinder::Append(std::span<const uint8_t> bytes, bool more) {
  const std::span<uint8_t> into = OpenAppend(bytes.size());
  if (!bytes.empty()) std::memcpy(into.data(), bytes.data(), bytes.size());
  return CloseAppend(more);
}

void BtMatchFinder::Skip(size_t pos) {
  for (; inserted_ < pos && inserted_ < size_; ++inserted_) Insert(inserted_, 0, nullptr);
}

void BtMatchFinder::PassOver(size_t pos) {
  if (pos <= inserted_) return;
  LinkPending(inserted_);
  if (treeEnd_ == inserted_) treeEnd_ = std::min(pos, size_);  // else the pending ones link in order later
  inserted_ = std::min(pos, size_);
}

unsigned BtMatchFinder::Find(size_t pos, uint32_t limit, Match* out) {
  if (pos < inserted_ || pos >= size_) return 0;
  Skip(pos);
  ++inserted_;
  return Insert(pos, std::min<size_t>(limit, size_ - pos), out);
}

// The newest earlier positions with the same two and three bytes, as matches of 2 and 3 bytes or more.
unsigned BtMatchFinder::ShortMatches(size_t pos, uint32_t limit, Match* out, uint32_t& best) {
  const uint8_t* p = data_.get() + pos;
  uint32_t candidates[2] = {kNone, kNone};
  std::swap(candidates[0], pairHead_[Pair(p)]);
  pairHead_[Pair(p)] = uint32_t(pos);
  if (pos + kTripleLength <= size_) {
    std::swap(candidates[1], tripleHead_[Triple(p)]);
    tripleHead_[Triple(p)] = uint32_t(pos);
  }
  if (out == nullptr) return 0;
  unsigned count = 0;
  for (const uint32_t candidate : candidates) {
    if (candidate == kNone || pos - candidate > maxDistance_) continue;
    const uint32_t distance = uint32_t(pos - candidate);
    const uint32_t length = MatchLength(pos, distance, std::min(limit, params_.nice));
    if (length <= best) continue;
    best = length;
    out[count++] = {length, distance};
  }
  return count;
}

bool BtMatchFinder::Linkable(size_t pos) const {
  return pos == treeEnd_ && pos + kHashBytes <= size_ && (pos + params_.nice <= size_ || !more_);
}

void BtMatchFinder::LinkPending(size_t upTo) {
  while (treeEnd_ < upTo && Linkable(treeEnd_)) Walk(treeEnd_, 0, nullptr, 0);
}

unsigned BtMatchFinder::Insert(size_t pos, uint32_t limit, Match* out) {
  if (pos + kShortLength > size_) return 0;
  uint32_t best = kShortLength - 1;
  const unsigned count = ShortMatches(pos, limit, out, best);
  if (pos + kHashBytes > size_) return count;
  LinkPending(pos);
  return Walk(pos, limit, out, count);
}

// Walks the tree of `pos` from the root, linking `pos` in as the new root when it may be linked now.
unsigned BtMatchFinder::Walk(size_t pos, uint32_t limit, Match* out, unsigned count) {
  const uint8_t* p = data_.get() + pos;
  const bool link = Linkable(pos);
  uint32_t& head = head_[Hash4(p)];
  uint32_t candidate = head;
  uint32_t unlinked[2];  // a search that does not link writes here instead of into the tree
  uint32_t* smallerSlot = link ? &tree_[2 * pos] : &unlinked[0];
  uint32_t* largerSlot = link ? &tree_[2 * pos + 1] : &unlinked[1];
  if (link) {
    head = uint32_t(pos);
    ++treeEnd_;
  }
  // Suffixes are compared up to the nice length; two that agree that far count as equal, and the older
  // one leaves the tree, its subtrees taking its place.
  const uint32_t compareLimit = uint32_t(std::min<size_t>(params_.nice, size_ - pos));
  uint32_t best = count != 0 ? out[count - 1].length : kShortLength - 1;
  uint32_t smallerLength = 0;
  uint32_t largerLength = 0;
  for (unsigned step = 0;; ++step) {
    if (candidate == kNone || pos - candidate > maxDistance_ || step == params_.depth) {
      *smallerSlot = *largerSlot = kNone;
      break;
    }
    const uint8_t* c = data_.get() + candidate;
    uint32_t length = std::min(smallerLength, largerLength);
    length += MatchLengthAt(p + length, c + length, compareLimit - length);
    if (out != nullptr && std::min(length, limit) > best) {
      best = std::min(length, limit);
      out[count++] = {best, uint32_t(pos - candidate)};
    }
    uint32_t* children = &tree_[2 * size_t(candidate)];
    if (length == params_.nice) {
      *smallerSlot = children[0];
      *largerSlot = children[1];
      break;
    }
    // At the end of the data the next byte is not known: the candidate is taken as the larger.
    if (length < compareLimit && c[length] < p[length]) {
      *smallerSlot = candidate;
      smallerSlot = link ? &children[1] : smallerSlot;
      candidate = children[1];
      smallerLength = length;
    } else {
      *largerSlot = candidate;
      largerSlot = link ? &children[0] : largerSlot;
      candidate = children[0];
      largerLength = length;
    }
  }
  // The longest match may go on past the nice length.
  if (count != 0 && out[count - 1].length == params_.nice && limit > params_.nice)
    out[count - 1].length = MatchLength(pos, out[count - 1].distance, limit);
  return count;
}

}  // namespace kvr::lzenc
