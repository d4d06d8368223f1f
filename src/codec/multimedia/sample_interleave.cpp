// Stereo modes and plain interleaving of 16-bit blocks; each output value keeps its low 16 bits.
#include "codec/multimedia/sample_interleave.h"

#include <cstddef>

#include "codec/multimedia/wrapping.h"
#include "format/little_endian.h"

namespace kvr {
namespace {

// Values of a block's stereo mode; a mode of any other value takes the left-right path in both
// versions of InterleaveStereo.
enum StereoMode : uint32_t { kLeftRight = 0, kLeftSide = 1, kSideRight = 2, kMidSide = 3 };

// Writes the low 16 bits of v, low byte first; higher bits are dropped.
inline void Store16(uint8_t* out, int32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(uint32_t(v) >> 8);
}

}  // namespace

#ifndef KVR_COMPACT_CODE
// The tool has one loop per mode, free of branches, which the compiler can widen.
template <uint32_t kMode>
void InterleaveStereoMode(const int32_t* c0, const int32_t* c1, uint32_t n, uint8_t* out) {
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t a = c0[i], b = c1[i];
    int32_t first = a, second = b;
    if constexpr (kMode == kLeftSide) second = WrapSub(a, b);
    if constexpr (kMode == kSideRight) first = WrapAdd(a, b), second = a;
    if constexpr (kMode == kMidSide) {
      // Twice c0 plus the low bit of c1 restores the bit the halved sum lost. For example, a=5 and
      // b=3 give base=11, so first=(11+3)>>1=7 and second=(11-3)>>1=4; then 7-4 gives back 3, and
      // (7+4)>>1 gives back 5.
      const int32_t base = WrapAdd(WrapMul(a, 2), b & 1);
      first = WrapAdd(base, b) >> 1;
      second = WrapSub(base, b) >> 1;
    }
    // Packs both values into one little-endian 32-bit word, first in the low half, which yields
    // the same four bytes as two Store16 calls.
    StoreLe32(out + 4 * size_t(i), (uint32_t(first) & 0xFFFFu) | uint32_t(second) << 16);
  }
}

void InterleaveStereo(uint32_t mode, const int32_t* c0, const int32_t* c1, uint32_t n, uint8_t* out) {
  switch (mode) {
    case kLeftSide: return InterleaveStereoMode<kLeftSide>(c0, c1, n, out);
    case kSideRight: return InterleaveStereoMode<kSideRight>(c0, c1, n, out);
    case kMidSide: return InterleaveStereoMode<kMidSide>(c0, c1, n, out);
    default: return InterleaveStereoMode<kLeftRight>(c0, c1, n, out);
  }
}
#else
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
#endif

// Frame-major order: every channel of sample i goes out before sample i+1, so each channels[c]
// must hold at least n values.
void InterleaveChannels(const int32_t* const* channels, uint32_t channelCount, uint32_t n, uint8_t* out) {
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < channelCount; ++c, out += 2) Store16(out, channels[c][i]);
}

}  // namespace kvr
