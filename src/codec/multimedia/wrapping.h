// Signed 32-bit sample arithmetic that wraps around as the format requires, written through unsigned
// values so that damaged data cannot cause signed overflow. Right shifts of negative values are
// arithmetic (guaranteed since C++20).
#pragma once

#include <cstdint>

namespace kvr {

inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
// |v| with |INT32_MIN| = INT32_MIN, as two's complement negation gives it.
inline int32_t WrapAbs(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }

}  // namespace kvr
