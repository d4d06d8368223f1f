// Range coding for modelled blocks: 32-bit low and range, renormalised a byte at a time.
#include "archiver/lz/range_encoder.h"

#include <new>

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

AdaptiveModel::AdaptiveModel(uint32_t symbols, int32_t increment, uint32_t limit) {
  if (!frequencies_.Init(symbols, increment, limit)) throw std::bad_alloc();
}

}  // namespace kvr::lzenc
