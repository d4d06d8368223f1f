// Stereo modes and plain interleaving of 16-bit blocks; each output value keeps its low 16 bits.
#include "codec/multimedia/sample_interleave.h"

#include "codec/multimedia/wrapping.h"

namespace kvr {
namespace {

enum StereoMode : uint32_t { kLeftRight = 0, kLeftSide = 1, kSideRight = 2, kMidSide = 3 };

inline void Store16(uint8_t* out, int32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(uint32_t(v) >> 8);
}

}  // namespace

void InterleaveStereo(uint32_t mode, const int32_t* c0, const int32_t* c1, uint32_t n, uint8_t* out) {
  for (uint32_t i = 0; i < n; ++i, out += 4) {
    const int32_t a = c0[i], b = c1[i];
    int32_t first = a, second = b;
    switch (mode) {
      case kLeftSide: second = WrapSub(a, b); break;
      case kSideRight: first = WrapAdd(a, b); second = a; break;
      case kMidSide: {
        const int32_t base = WrapAdd(WrapMul(a, 2), b & 1);
        first = WrapAdd(base, b) >> 1;
        second = WrapSub(base, b) >> 1;
        break;
      }
      default: break;
    }
    Store16(out, first);
    Store16(out + 2, second);
  }
}

void InterleaveChannels(const int32_t* const* channels, uint32_t channelCount, uint32_t n, uint8_t* out) {
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < channelCount; ++c, out += 2) Store16(out, channels[c][i]);
}

}  // namespace kvr
