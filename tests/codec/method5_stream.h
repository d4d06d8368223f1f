// Builds method-5 packed data field by field for the decoder tests: the parameter header, raw bytes,
// 16-bit block and channel headers with Rice-coded residuals, and 8-bit range-coded residuals with
// models kept the plain way (an array of frequencies per nibble model).
#pragma once

#include <cstdint>
#include <vector>

#include "codec_test_support.h"

namespace kvr::test {

struct Method5Params {
  int32_t head = 0;
  int32_t tail = 0;
  uint32_t data = 0;
  uint32_t channels = 1;
  uint32_t bits = 16;
  uint32_t options = 0;
};

class Method5Stream {
 public:
  explicit Method5Stream(const Method5Params& p) {
    const uint32_t fields[3] = {uint32_t(p.head), uint32_t(p.tail), p.data};
    for (uint32_t f : fields) Le32(f);
    Byte(p.channels).Byte(p.bits).Byte(p.options).Byte(0).Byte(0).Byte(0);
  }
  Method5Stream& Byte(uint32_t b) {
    w.Put(b & 0xFF, 8);
    return *this;
  }
  Method5Stream& Le32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(v >> (8 * i));
    return *this;
  }
  Method5Stream& Raw(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) Byte(b);
    return *this;
  }
  // Block header: explicit flag, stereo mode, and the 13-bit length when explicit (n = 0: implicit).
  Method5Stream& Block(uint32_t mode, uint32_t n = 0) {
    w.Put(n != 0, 1).Put(mode, 2);
    if (n != 0) w.Put(n, 13);
    return *this;
  }
  // Fixed predictor, fixed Rice parameter k.
  Method5Stream& Fixed(uint32_t order, uint32_t k, const std::vector<int32_t>& residuals) {
    w.Put(0, 1).Put(order, 3).Put(0, 1).Put(k, 4);
    for (int32_t v : residuals) Rice(v, int32_t(k));
    return *this;
  }
  // Fixed predictor, adaptive Rice parameter.
  Method5Stream& FixedAdaptive(uint32_t order, const std::vector<int32_t>& residuals) {
    w.Put(0, 1).Put(order, 3).Put(1, 1);
    Adaptive(residuals);
    return *this;
  }
  // Linear predictor: order, precision, coefficients (sign and magnitude), shift, emphasis; fixed k.
  Method5Stream& Lpc(uint32_t precision, const std::vector<int32_t>& coefficients, uint32_t shift, bool emphasis,
                     uint32_t k, const std::vector<int32_t>& residuals) {
    w.Put(1, 1).Put(uint32_t(coefficients.size() - 1), 5).Put(precision, 6);
    for (int32_t c : coefficients) w.Put(c < 0, 1).Put(uint32_t(c < 0 ? -c : c), precision - 1);
    w.Put(shift, 4).Put(emphasis, 1).Put(0, 1).Put(k, 4);
    for (int32_t v : residuals) Rice(v, int32_t(k));
    return *this;
  }
  // Sign, unary count of magnitude >> k, then k low bits (none for k <= 0).
  Method5Stream& RiceMagnitude(bool negative, uint32_t magnitude, int32_t k) {
    const uint32_t low = k > 0 ? uint32_t(k) : 0;
    w.Put(negative, 1);
    for (uint32_t q = magnitude >> low; q > 0; q -= std::min<uint32_t>(q, 32)) w.Put(0, std::min<uint32_t>(q, 32));
    w.Put(1, 1);
    if (low > 0) w.Put(magnitude & ((1u << low) - 1), low);
    return *this;
  }
  Method5Stream& Rice(int32_t v, int32_t k) { return RiceMagnitude(v < 0, v < 0 ? 0u - uint32_t(v) : uint32_t(v), k); }
  // The adaptive parameter: 9 and a running sum of 16384 at the start; after each residual
  // m += |v| - (m >> 5), then k falls when k >= 0 and m < 2^(k+5), else rises when m >= 2^(k+6).
  Method5Stream& Adaptive(const std::vector<int32_t>& residuals) {
    int32_t k = 9;
    int64_t m = 16384;
    for (int32_t v : residuals) {
      Rice(v, k);
      m = m + (v < 0 ? -int64_t(v) : v) - (m >> 5);
      if (k >= 0 && m < (int64_t(1) << (k + 5)))
        --k;
      else if (m >= (int64_t(1) << (k + 6)))
        ++k;
      ks.push_back(k);
    }
    return *this;
  }
  std::vector<uint8_t> Finish() const { return w.Finish(); }

  BitWriter w;
  std::vector<int32_t> ks;  // the adaptive parameter after each residual
};

// 8-bit residual coder: per channel 256 contexts x 17 nibble models of 16 symbols, increment 4,
// limit 2048, frequencies halved rounding up when the total passes the limit.
class ByteResidualCoder {
 public:
  ByteResidualCoder(BitWriter& w, uint32_t channels)
      : enc_(w), freq_(size_t(channels) * 256 * 17, std::vector<uint32_t>(16, 4)) {}
  void Put(uint32_t channel, uint8_t context, uint8_t residual) {
    const size_t base = (size_t(channel) * 256 + context) * 17;
    PutNibble(freq_[base], residual >> 4);
    PutNibble(freq_[base + 1 + (residual >> 4)], residual & 15);
  }
  void Finish() { enc_.Finish(); }

 private:
  void PutNibble(std::vector<uint32_t>& f, uint32_t s) {
    const uint32_t start = std::accumulate(f.begin(), f.begin() + s, 0u);
    enc_.Encode(start, f[s], std::accumulate(f.begin(), f.end(), 0u));
    f[s] += 4;
    if (std::accumulate(f.begin(), f.end(), 0u) > 2048)
      for (uint32_t& x : f) x -= x / 2;
  }
  TestRangeEncoder enc_;
  std::vector<std::vector<uint32_t>> freq_;
};

}  // namespace kvr::test
