// Folding by carry-less multiplication. A 16-byte lane holds 128 message bits, the first byte's low
// bit the highest power of x; moving a lane D bits further down the message multiplies it by x^D,
// done as its two 64-bit halves times x^(D+32) and x^(D-32) mod P in the reflected 33-bit form that
// places each product back in lane order.
#include "util/crc32_folding.h"

#ifdef KVR_CRC_FOLDING
#include <immintrin.h>

namespace kvr {
namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;
constexpr uint32_t kLaneBits = 128;
constexpr uint32_t kLanes = 4;

constexpr uint32_t Reflect32(uint32_t v) {
  uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit) r |= ((v >> bit) & 1u) << (31 - bit);
  return r;
}

// x^n mod P, reflected into 33 bits (the low bit always 0).
constexpr uint64_t FoldConstant(uint32_t n) {
  constexpr uint64_t kPolynomial = uint64_t(1) << 32 | Reflect32(kReflectedPolynomial);
  uint64_t r = 1;
  for (uint32_t i = 0; i < n; ++i) {
    r <<= 1;
    if ((r >> 32) != 0) r ^= kPolynomial;
  }
  return uint64_t(Reflect32(uint32_t(r))) << 1;
}

// The multipliers of a lane's first and second half for a move of `distance` bits.
struct FoldPair {
  uint64_t first, second;
};
constexpr FoldPair Fold(uint32_t distance) { return {FoldConstant(distance + 32), FoldConstant(distance - 32)}; }

constexpr FoldPair kFoldFour = Fold(kLanes * kLaneBits);
constexpr FoldPair kFoldOne = Fold(kLaneBits);

[[gnu::target("pclmul,sse2")]] inline __m128i FoldLane(__m128i lane, __m128i multipliers, __m128i next) {
  const __m128i first = _mm_clmulepi64_si128(lane, multipliers, 0x00);
  const __m128i second = _mm_clmulepi64_si128(lane, multipliers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

[[gnu::target("pclmul,sse2")]] inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

bool CanFoldCrc32() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return can;
}

[[gnu::target("pclmul,sse2")]] size_t FoldCrc32(uint32_t crc, const uint8_t* data, size_t size, uint8_t* folded) {
  const uint8_t* p = data;
  __m128i lane[kLanes];
  for (uint32_t k = 0; k < kLanes; ++k) lane[k] = Load(p + k * kCrcFoldBytes);
  // The register enters as the first four message bytes XOR-ed with it.
  lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(int(crc)));
  p += kCrcFoldMinimum;
  const uint8_t* const end = data + size;
  const __m128i four = _mm_set_epi64x(int64_t(kFoldFour.second), int64_t(kFoldFour.first));
  while (end - p >= ptrdiff_t(kCrcFoldMinimum)) {
    for (uint32_t k = 0; k < kLanes; ++k) lane[k] = FoldLane(lane[k], four, Load(p + k * kCrcFoldBytes));
    p += kCrcFoldMinimum;
  }
  const __m128i one = _mm_set_epi64x(int64_t(kFoldOne.second), int64_t(kFoldOne.first));
  __m128i value = lane[0];
  for (uint32_t k = 1; k < kLanes; ++k) value = FoldLane(value, one, lane[k]);
  for (; end - p >= ptrdiff_t(kCrcFoldBytes); p += kCrcFoldBytes) value = FoldLane(value, one, Load(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), value);
  return size_t(p - data);
}

}  // namespace kvr
#endif
