// The hexadecimal digits of pi that seed the Blowfish key schedule, computed rather than carried: the
// 4 KiB table would cost the stub more than the few hundred bytes of arithmetic that produce it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// The largest count that PiFractionWords accepts (what Blowfish needs: 18 + 4 * 256 words).
inline constexpr size_t kPiMaxFractionWords = 1042;

// Writes the first `count` 32-bit words of pi's fractional part, most significant first (0x243F6A88,
// 0x85A308D3, ...). `count` above kPiMaxFractionWords is cut to it. Takes some milliseconds: callers
// compute it once and keep the result.
void PiFractionWords(uint32_t* words, size_t count);

}  // namespace kvr
