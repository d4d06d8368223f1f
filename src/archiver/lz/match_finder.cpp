// Chain upkeep: appending, chaining and dropping old history.
#include "archiver/lz/match_finder.h"

#include <algorithm>

namespace kvr::lzenc {

namespace {

constexpr uint32_t kMaxPairDistance = 0xFFFF;

uint32_t Rebased(uint32_t position, size_t shift) {
  return position == MatchFinder::kNone || position < shift ? MatchFinder::kNone : uint32_t(position - shift);
}

}  // namespace

void MatchFinder::Reset(uint32_t maxDistance, unsigned hashBits, unsigned hashBytes) {
  maxDistance_ = maxDistance;
  hashBits_ = hashBits;
  hashBytes_ = hashBytes;
  data_.clear();
  prev_.clear();
  pairDistance_.clear();
  head_.assign(size_t(1) << hashBits_, kNone);
  pairHead_.assign(size_t(1) << 16, kNone);
  chained_ = 0;
  paired_ = 0;
  pairBase_ = 0;
}

void MatchFinder::Reserve(size_t positions) {
  data_.reserve(positions);
  prev_.reserve(positions);
}

void MatchFinder::Slide() {
  const size_t keep = std::min<size_t>(data_.size(), maxDistance_);
  const size_t shift = data_.size() - keep;
  if (shift == 0) return;
  data_.erase(data_.begin(), data_.begin() + long(shift));
  for (size_t i = 0; i < keep; ++i) prev_[i] = Rebased(prev_[i + shift], shift);
  prev_.resize(keep);
  for (uint32_t& position : head_) position = Rebased(position, shift);
  for (uint32_t& position : pairHead_) position = Rebased(position, shift);
  chained_ = chained_ > shift ? chained_ - shift : 0;
  paired_ = paired_ > shift ? paired_ - shift : 0;
}

size_t MatchFinder::Append(std::span<const uint8_t> bytes) {
  Slide();
  const size_t start = data_.size();
  // Room for a full history and the new bytes at once: growing by doubling would copy the buffers and
  // map fresh memory again and again.
  if (start + bytes.size() > data_.capacity()) {
    const size_t room = std::max(start, size_t(maxDistance_)) + bytes.size();
    data_.reserve(room);
    prev_.reserve(room);
  }
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  prev_.resize(data_.size(), kNone);
  pairBase_ = paired_;
  pairDistance_.resize(data_.size() - pairBase_);
  for (; chained_ + hashBytes_ <= data_.size(); ++chained_) {
    uint32_t& head = head_[Hash(&data_[chained_])];
    prev_[chained_] = head;
    head = uint32_t(chained_);
  }
  for (; paired_ + 2 <= data_.size(); ++paired_) {
    uint32_t& head = pairHead_[uint32_t(data_[paired_]) << 8 | data_[paired_ + 1]];
    const size_t distance = head == kNone ? 0 : paired_ - head;
    pairDistance_[paired_ - pairBase_] = uint16_t(distance <= kMaxPairDistance ? distance : 0);
    head = uint32_t(paired_);
  }
  return start;
}

}  // namespace kvr::lzenc
