// Start, renormalisation and equiprobable bits of the range decoder. Renormalisation takes exactly
// one byte per shift, so a consumer that follows the range-coded data continues where it stopped.
#include "codec/range_decoder.h"

namespace kvr {
namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBottom = 1u << 16;

}  // namespace

void RangeDecoder::Start() {
  low_ = 0;
  code_ = 0;
  range_ = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) code_ = code_ << 8 | input_.ReadBits(8);
}

void RangeDecoder::Normalize() {
  for (;;) {
    if ((low_ ^ (low_ + range_)) >= kTop) {
      if (range_ >= kBottom) return;
      range_ = (0 - low_) & (kBottom - 1);
    }
    // An empty interval can never be settled: every shift would keep it empty. Only damaged data
    // leads here.
    if (range_ == 0) {
      if (host_.GetErrorCode() == ERR_NONE) host_.SetErrorCode(ERR_BAD_DATA);
      return;
    }
    code_ = code_ << 8 | input_.ReadBits(8);
    low_ <<= 8;
    range_ <<= 8;
  }
}

uint32_t RangeDecoder::DecodeBits(int32_t n) {
  uint32_t result = 0;
  for (int32_t i = 0; i < n; ++i) {
    range_ >>= 1;
    if (range_ == 0) {  // left empty by damaged data before
      if (host_.GetErrorCode() == ERR_NONE) host_.SetErrorCode(ERR_BAD_DATA);
      return result;
    }
    const uint32_t bit = (code_ - low_) / range_;
    low_ += bit * range_;
    Normalize();
    result = result << 1 | bit;
  }
  return result;
}

}  // namespace kvr
