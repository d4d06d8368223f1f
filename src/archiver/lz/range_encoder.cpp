// Range coding for modelled blocks: 32-bit low and range, renormalised a byte at a time.
#include "archiver/lz/range_encoder.h"

namespace kvr::lzenc {

namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBottom = 1u << 16;

}  // namespace

void RangeEncoder::Encode(uint32_t start, uint32_t size, uint32_t total) {
  range_ /= total;
  low_ += start * range_;
  range_ *= size;
  Normalize();
}

void RangeEncoder::Normalize() {
  for (;;) {
    if ((low_ ^ (low_ + range_)) >= kTop) {
      if (range_ >= kBottom) return;
      // The interval straddles a top-byte boundary with too little room: cut it back to end at the
      // next multiple of 2^16 so that its top byte is settled.
      range_ = (0 - low_) & (kBottom - 1);
    }
    out_.WriteByte(uint8_t(low_ >> 24));
    low_ <<= 8;
    range_ <<= 8;
  }
}

void RangeEncoder::Flush() {
  for (int i = 0; i < 4; ++i) {
    out_.WriteByte(uint8_t(low_ >> 24));
    low_ <<= 8;
  }
}

AdaptiveModel::AdaptiveModel(unsigned symbols, uint32_t increment, uint32_t limit)
    : symbols_(symbols), increment_(increment), limit_(limit), freq_(symbols), tree_(symbols + 1) {
  Reset();
}

void AdaptiveModel::Reset() {
  for (auto& value : tree_) value = 0;
  for (unsigned s = 0; s < symbols_; ++s) {
    freq_[s] = increment_;
    AddToTree(s, int32_t(increment_));
  }
  total_ = symbols_ * increment_;
}

void AdaptiveModel::AddToTree(unsigned symbol, int32_t delta) {
  for (unsigned i = symbol + 1; i <= symbols_; i += i & (0 - i)) tree_[i] += delta;
}

uint32_t AdaptiveModel::StartOf(unsigned symbol) const {
  int32_t sum = 0;
  for (unsigned i = symbol; i > 0; i &= i - 1) sum += tree_[i];
  return uint32_t(sum);
}

void AdaptiveModel::Encode(RangeEncoder& coder, unsigned symbol) {
  coder.Encode(StartOf(symbol), freq_[symbol], total_);
  freq_[symbol] += increment_;
  AddToTree(symbol, int32_t(increment_));
  total_ += increment_;
  if (total_ <= limit_) return;
  total_ = 0;
  for (unsigned s = 0; s < symbols_; ++s) {
    const uint32_t half = freq_[s] / 2;
    freq_[s] -= half;
    AddToTree(s, -int32_t(half));
    total_ += freq_[s];
  }
}

}  // namespace kvr::lzenc
